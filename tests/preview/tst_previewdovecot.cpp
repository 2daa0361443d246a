// The receive and delete flows end to end against a real Dovecot.
#include "data/AppSettings.h"
#include "pop3/Pop3Socket.h"
#include "preview/PreviewFlows.h"

#include "DovecotServer.h"
#include "PreviewFakes.h"
#include "SampleMailbox.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTest>

class TestPreviewDovecot : public QObject
{
    Q_OBJECT

    CDovecotServer m_server;
    // initTestCase points QSettings' user scope here, so settings written by the tests land in a
    // temporary directory.
    QTemporaryDir m_settingsDir;

    // Wires the flows to fake rows, host and scripted prompts and loads the sample blocked
    // subjects, blacklist and safe list. flows is declared last because members are built in
    // declaration order and its constructor takes the other three.
    struct Fixture
    {
        explicit Fixture(quint16 port) : flows(rows, host, prompts)
        {
            flows.SetPort(port);
            host.blocked = SampleBlockedSubjects();
            host.blacklist = SampleBlacklist();
            host.safe = SampleSafeList();
        }
        CFakeRows rows;
        CFakeHost host;
        CScriptedPrompts prompts;
        CPreviewFlows flows;
    };

    // Texts of the sample in mailbox order; with keepSpam false only the non-spam ones, which is
    // what the mailbox must hold once spam is removed.
    static QList<QByteArray> Texts(const QList<SampleMessage>& messages, bool keepSpam)
    {
        QList<QByteArray> texts;
        for (const SampleMessage& message : messages) {
            if (keepSpam || !message.spam)
                texts << message.text;
        }
        return texts;
    }

private slots:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        QString error;
        QVERIFY2(m_server.Start({{QStringLiteral("bob"), QStringLiteral("secret")}}, &error), qPrintable(error));
    }
    void init()
    {
        // Earlier tests delete from the mailbox and may turn auto-purge on, so each test starts
        // from the full sample with the setting off.
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), Texts(SampleMailbox(), true)));
        settings::WriteInt(settings::kAutoPurge, 0);
    }

    void previewTicksExactlyTheSpam()
    {
        Fixture f(m_server.Port());
        const CFlowResult result = f.flows.PreviewMail(QStringLiteral("127.0.0.1"), 10, QByteArray("bob"), QByteArray("secret"));
        QVERIFY2(!result.bFailed, qPrintable(result.strFailure));
        const QList<SampleMessage> sample = SampleMailbox();
        // nCount counts every listed message, not only the spam.
        QCOMPARE(result.nCount, int(sample.size()));
        for (int i = 0; i < sample.size(); ++i) {
            QCOMPARE(f.rows.At(i).subject, sample[i].subject);
            QCOMPARE(f.rows.At(i).ticked, sample[i].spam);
            QVERIFY(!f.rows.At(i).item.m_strUid.isEmpty());
        }
        // The first sample's Date is 02:00 UTC on 6 Nov 2007; the row shows it in local time in
        // the same format as FormatMailDate.
        QCOMPARE(f.rows.At(0).date, QDateTime(QDate(2007, 11, 6), QTime(2, 0), QTimeZone::utc())
                                          .toLocalTime().toString(QStringLiteral("MM/dd/yy HH:mm:ss")));
        QCOMPARE(m_server.Mailbox(QStringLiteral("bob")).size(), sample.size()); // nothing deleted
    }

    void autoPurgeRemovesExactlyTheSpam()
    {
        settings::WriteInt(settings::kAutoPurge, 1);
        Fixture f(m_server.Port());
        const CFlowResult result = f.flows.PreviewMail(QStringLiteral("127.0.0.1"), 10, QByteArray("bob"), QByteArray("secret"));
        QVERIFY2(!result.bFailed, qPrintable(result.strFailure));
        // With auto-purge on, the rows of purged spam are removed as well as the messages.
        QCOMPARE(f.rows.RowCount(), 4);
        QCOMPARE(m_server.Mailbox(QStringLiteral("bob")), Texts(SampleMailbox(), false));
    }

    void deletionFindsMessagesByIdAfterAnotherClient()
    {
        Fixture f(m_server.Port());
        QVERIFY(!f.flows.PreviewMail(QStringLiteral("127.0.0.1"), 10, QByteArray("bob"), QByteArray("secret")).bFailed);
        // Another mail program takes the first message meanwhile: every
        // number after it shifts by one.
        {
            CPop3Socket other;
            other.m_nTimeout = 10;
            QVERIFY(other.Login(QStringLiteral("127.0.0.1"), QByteArray("bob"), QByteArray("secret"), m_server.Port()));
            // Quit commits the deletion, so message 1 is gone before the flows connect again and
            // every later number has moved down by one.
            QVERIFY(other.Dele(1));
            QVERIFY(other.Quit());
        }
        f.prompts.answers = {true};
        const CFlowResult result = f.flows.DeleteChecked(QStringLiteral("127.0.0.1"), 10, QByteArray("bob"), QByteArray("secret"));
        QVERIFY2(!result.bFailed, qPrintable(result.strFailure));
        // The deletion matches rows to messages by UIDL id, so the moved numbers do not make it
        // hit the wrong messages.
        QCOMPARE(result.nCount, 3);
        QList<SampleMessage> expected = SampleMailbox();
        expected.removeFirst();
        QCOMPARE(m_server.Mailbox(QStringLiteral("bob")), Texts(expected, false));
    }

    void largeMailboxPipelinedGivesTheSameRowsAndDeletions()
    {
        // Dovecot offers PIPELINING: a few hundred headers come in batches.
        // The rows are those the sample gives one by one, in order, and the
        // deletion after another client took a message removes exactly the
        // spam that is still there.
        QList<SampleMessage> big;
        // Whole copies of the sample are added until there are at least 300, so the headers span
        // several pipelined batches.
        while (big.size() < 300)
            big += SampleMailbox();
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), Texts(big, true)));
        Fixture f(m_server.Port());
        const CFlowResult result = f.flows.PreviewMail(QStringLiteral("127.0.0.1"), 10, QByteArray("bob"), QByteArray("secret"));
        QVERIFY2(!result.bFailed, qPrintable(result.strFailure));
        // FetchedHeaders counts the headers fetched by the last preview.
        QCOMPARE(f.flows.FetchedHeaders(), int(big.size()));
        QCOMPARE(f.rows.RowCount(), int(big.size()));
        for (int i = 0; i < big.size(); ++i) {
            QCOMPARE(f.rows.At(i).subject, big[i].subject);
            QCOMPARE(f.rows.At(i).ticked, big[i].spam);
            // Message numbers stay 1-based and in mailbox order even though the headers came in
            // batches.
            QCOMPARE(f.rows.At(i).item.m_nMsgNum, i + 1);
        }
        // Another program takes the second message (spam or not) meanwhile.
        {
            CPop3Socket other;
            other.m_nTimeout = 10;
            QVERIFY(other.Login(QStringLiteral("127.0.0.1"), QByteArray("bob"), QByteArray("secret"), m_server.Port()));
            QVERIFY(other.Dele(2));
            QVERIFY(other.Quit());
        }
        f.prompts.answers = {true};
        const CFlowResult deleted = f.flows.DeleteChecked(QStringLiteral("127.0.0.1"), 10, QByteArray("bob"), QByteArray("secret"));
        QVERIFY2(!deleted.bFailed, qPrintable(deleted.strFailure));
        QList<SampleMessage> left = big;
        // The second message is the one Dele(2) took.
        left.removeAt(1);
        qsizetype spamLeft = 0;
        for (const SampleMessage& message : left)
            spamLeft += message.spam ? 1 : 0;
        QCOMPARE(deleted.nCount, int(spamLeft));
        QCOMPARE(m_server.Mailbox(QStringLiteral("bob")), Texts(left, false));

        // A second preview of what is left fetches no header again.
        QVERIFY(!f.flows.PreviewMail(QStringLiteral("127.0.0.1"), 10, QByteArray("bob"), QByteArray("secret")).bFailed);
        // Every message left was already fetched by the first preview, so this preview fetches
        // none.
        QCOMPARE(f.flows.FetchedHeaders(), 0);
        // The deletion removed the spam that was left, so only its non-spam rows remain.
        QCOMPARE(f.rows.RowCount(), int(left.size() - spamLeft));
    }

    void hostileAndSplitSubjectsPreviewRight()
    {
        // Subjects as mailers and spammers really write them, through a
        // real server: the rows show what the sender wrote and the lists
        // match it.
        const QByteArray hostile = QByteArray("=?utf-8?B?").repeated(1) + QByteArray("=?a?").repeated(256 * 1024);
        struct Case
        {
            QByteArray subject;
            QString shown;
            bool spam;
        };
        // The first case spreads the blocked word over three encoded words; the second folds onto
        // a second line; in the third =_ is no escape, so = stays and _ becomes a space; the
        // fourth keeps an unclosed encoded word as written; the fifth has a null shown text, so
        // only its tick and ends are checked.
        const QList<Case> cases = {
            {"=?utf-8?B?5YU=?= =?utf-8?B?jQ==?= =?utf-8?Q?=E8=B2=BB?=", QStringLiteral("免費"), true},
            {"=?big5?Q?=A4?=\n =?big5?Q?=A4=A4=E5?=", QStringLiteral("中文"), false},
            {"=?utf-8?Q?50=_off_today?=", QStringLiteral("50= off today"), false},
            {"=?utf-8?B?5ris =?utf-8?Q?=E5=85=8D=E8=B2=BB?= gift", QStringLiteral("=?utf-8?B?5ris 免費 gift"), true},
            {hostile + " =?utf-8?Q?=E5=85=8D=E8=B2=BB?=", QString(), true},
            {"Lunch on Friday", QStringLiteral("Lunch on Friday"), false},
        };
        QList<QByteArray> texts;
        for (const Case& c : cases)
            texts << "From: someone@example.org\nSubject: " + c.subject + "\nDate: Tue, 06 Nov 2007 10:00:00 +0800\n\nbody\n";
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), texts));
        Fixture f(m_server.Port());
        // The lists are emptied so that every tick here comes from the blocked subject alone.
        f.host.blocked = {QStringLiteral("免費")};
        f.host.blacklist.clear();
        f.host.safe.clear();
        const CFlowResult result = f.flows.PreviewMail(QStringLiteral("127.0.0.1"), 10, QByteArray("bob"), QByteArray("secret"));
        QVERIFY2(!result.bFailed, qPrintable(result.strFailure + m_server.LogText()));
        QCOMPARE(f.rows.RowCount(), int(cases.size()));
        for (int i = 0; i < cases.size(); ++i) {
            if (!cases[i].shown.isNull())
                QCOMPARE(f.rows.At(i).subject, cases[i].shown);
            QVERIFY2(f.rows.At(i).ticked == cases[i].spam, qPrintable(QString::number(i)));
        }
        // The hostile subject keeps its junk prefix as written and still decodes the final word,
        // which is what ticks it.
        QVERIFY(f.rows.At(4).subject.endsWith(QStringLiteral(" 免費")));
        QVERIFY(f.rows.At(4).subject.startsWith(QStringLiteral("=?utf-8?B?=?a?=?a?")));
    }

    void refusedLoginSaysSo()
    {
        Fixture f(m_server.Port());
        const CFlowResult result = f.flows.PreviewMail(QStringLiteral("127.0.0.1"), 10, QByteArray("bob"), QByteArray("wrong"));
        QVERIFY(result.bFailed);
        QCOMPARE(result.strFailure, QStringLiteral("登入失敗，請檢查帳號與密碼！"));
    }
};

QTEST_GUILESS_MAIN(TestPreviewDovecot)
#include "tst_previewdovecot.moc"
