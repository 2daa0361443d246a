// The learnt judgement in the receive and delete flows, against a real
// Dovecot: the lists keep their precedence, nothing is ticked before enough
// was learnt, and only the user's own deletions teach.
#include "analysis/LearntJudge.h"
#include "data/AppSettings.h"
#include "preview/PreviewFlows.h"

#include "DovecotServer.h"
#include "LearningSamples.h"
#include "PreviewFakes.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A spam-like message from a safe sender, a blacklisted one, one no list
// knows, and a wanted one.
QList<QByteArray> Mailbox()
{
    return {SpamLikeMessage(900, QStringLiteral("Old Friend <friend@home.example>")),
            SpamLikeMessage(901, QStringLiteral("Known Spammer <boss@listed.example>")), SpamLikeMessage(902),
            WantedLikeMessage(903)};
}

} // namespace

class TestLearningFlows : public QObject
{
    Q_OBJECT

    CDovecotServer m_server;
    QTemporaryDir m_dir;

    struct Fixture
    {
        Fixture(quint16 port, CLearntJudge& judge) : flows(rows, host, prompts)
        {
            flows.SetPort(port);
            flows.SetLearntJudge(&judge);
            host.safe = {QStringLiteral("friend@home.example")};
            host.blacklist = {QStringLiteral("listed.example")};
        }
        CFlowResult Preview() { return flows.PreviewMail(QStringLiteral("127.0.0.1"), 10, "bob", "secret"); }

        CFakeRows rows;
        CFakeHost host;
        CScriptedPrompts prompts;
        CPreviewFlows flows;
    };

    QString StorePath() const
    {
        return m_dir.filePath(QStringLiteral("%1-%2.sqlite").arg(QTest::currentTestFunction(), QTest::currentDataTag()));
    }

    // A judgement that learnt `spam` spam-like and `wanted` wanted messages
    // of another mailbox.
    void Teach(CLearntJudge& judge, int spam, int wanted)
    {
        QList<CLearntJudge::Decision> decisions;
        for (int i = 0; i < spam; ++i)
            decisions.append({QStringLiteral("elsewhere"), "s" + QByteArray::number(i), HeaderBlockOf(SpamLikeMessage(i)), true});
        for (int i = 0; i < wanted; ++i)
            decisions.append({QStringLiteral("elsewhere"), "w" + QByteArray::number(i), HeaderBlockOf(WantedLikeMessage(i)), false});
        QVERIFY(judge.Teach(decisions));
    }

private slots:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QString error;
        QVERIFY2(m_server.Start({{QStringLiteral("bob"), QStringLiteral("secret")}}, &error), qPrintable(error));
    }
    void init()
    {
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), Mailbox()));
        settings::WriteInt(settings::kAutoPurge, 0);
        settings::WriteInt(settings::kKeepCopies, 0);
    }

    // The safe list saves, the blacklist ticks, learning ticks only what no
    // list decided, and only once it learnt 20 of each; every row is scored.
    void listsComeFirstAndLearningTicksOnlyWhenReady_data()
    {
        QTest::addColumn<int>("learntSpam");
        QTest::addColumn<QList<bool>>("ticks");
        QTest::addColumn<QList<SpamList>>("lists");
        QTest::newRow("ready") << 20 << QList<bool>{false, true, true, false}
                               << QList<SpamList>{SpamList::SafeList, SpamList::Blacklist, SpamList::Learnt, SpamList::None};
        QTest::newRow("one short") << 19 << QList<bool>{false, true, false, false}
                                   << QList<SpamList>{SpamList::SafeList, SpamList::Blacklist, SpamList::None, SpamList::None};
    }
    void listsComeFirstAndLearningTicksOnlyWhenReady()
    {
        QFETCH(int, learntSpam);
        QFETCH(QList<bool>, ticks);
        QFETCH(QList<SpamList>, lists);
        CLearntJudge judge(StorePath());
        Teach(judge, learntSpam, 20);
        Fixture f(m_server.Port(), judge);
        const CFlowResult result = f.Preview();
        QVERIFY2(!result.bFailed, qPrintable(result.strFailure));
        QCOMPARE(f.rows.Ticks(), ticks);
        for (int row = 0; row < 4; ++row) {
            const CSpamVerdict verdict = f.rows.At(row).item.m_verdict;
            QCOMPARE(verdict.list, lists[row]);
            QVERIFY2(verdict.HasScore(), qPrintable(QString::number(row)));
            // Spam-like rows score high whether or not a list decided.
            QCOMPARE(verdict.score >= CLearntJudge::kTickScore, row < 3);
        }
        QCOMPARE(result.nSpam, int(ticks.count(true)));
        if (lists[2] == SpamList::Learnt) {
            const QString reason = VerdictText(f.rows.At(2).item.m_verdict);
            static const QRegularExpression said(QStringLiteral("^學習判斷為垃圾郵件（分數 (0\\.9\\d|1\\.00)）$"));
            QVERIFY2(said.match(reason).hasMatch(), qPrintable(reason));
        }
    }

    // Switched off, the learnt judgement neither scores nor ticks.
    void switchedOffItDoesNothing()
    {
        CLearntJudge judge(StorePath());
        Teach(judge, 20, 20);
        judge.SetEnabled(false);
        Fixture f(m_server.Port(), judge);
        QVERIFY(!f.Preview().bFailed);
        QCOMPARE(f.rows.Ticks(), (QList<bool>{false, true, false, false}));
        for (int row = 0; row < 4; ++row)
            QVERIFY(!f.rows.At(row).item.m_verdict.HasScore());
    }

    // The user's Del teaches: the deleted rows as spam, the rows left
    // unticked as wanted mail; rows ticked but not deleted teach nothing.
    // A purge the user did not ask for (AutoPurge) teaches nothing.
    void onlyTheUsersDeletionTeaches()
    {
        CLearntJudge judge(StorePath());
        {
            Fixture f(m_server.Port(), judge);
            settings::WriteInt(settings::kAutoPurge, 1);
            QVERIFY(!f.Preview().bFailed);
            settings::WriteInt(settings::kAutoPurge, 0);
            QCOMPARE(m_server.Mailbox(QStringLiteral("bob")).size(), 3); // the blacklisted one went
            QCOMPARE(judge.LearntSpam() + judge.LearntWanted(), 0);
        }
        Fixture f(m_server.Port(), judge);
        QVERIFY(!f.Preview().bFailed);
        QCOMPARE(f.rows.RowCount(), 3);
        const QString account = f.flows.RowsAccount();
        QList<QByteArray> uids;
        for (int row = 0; row < 3; ++row)
            uids << f.rows.At(row).item.m_strUid;
        f.rows.TickRow(1); // the unlisted spam, by hand
        f.prompts.answers = {true};
        const CFlowResult deleted =
            f.flows.DeleteChecked(QStringLiteral("127.0.0.1"), 10, "bob", "secret");
        QVERIFY2(!deleted.bFailed, qPrintable(deleted.strFailure));
        QCOMPARE(deleted.nCount, 1);
        QCOMPARE(judge.LessonOf(account, uids[1]), std::optional<bool>(true));
        QCOMPARE(judge.LessonOf(account, uids[0]), std::optional<bool>(false));
        QCOMPARE(judge.LessonOf(account, uids[2]), std::optional<bool>(false));
        QCOMPARE(judge.LearntSpam(), 1);
        QCOMPARE(judge.LearntWanted(), 2);
    }

    // A deletion the server never confirmed teaches nothing: the user's
    // decision did not take effect.
    void unconfirmedDeletionTeachesNothing()
    {
        CLearntJudge judge(StorePath());
        Fixture f(m_server.Port(), judge);
        QVERIFY(!f.Preview().bFailed);
        m_server.Stop();
        f.prompts.answers = {true};
        const CFlowResult deleted = f.flows.DeleteChecked(QStringLiteral("127.0.0.1"), 2, "bob", "secret");
        QString error;
        QVERIFY2(m_server.Start({{QStringLiteral("bob"), QStringLiteral("secret")}}, &error), qPrintable(error));
        f.flows.SetPort(m_server.Port());
        QVERIFY(deleted.bFailed);
        QCOMPARE(judge.LearntSpam() + judge.LearntWanted(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLearningFlows)
#include "tst_learningflows.moc"
