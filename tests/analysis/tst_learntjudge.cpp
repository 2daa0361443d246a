// The learnt judgement: when it may tick, what it learns, how accurate it
// says it was.
#include "analysis/LearntJudge.h"

#include "LearningSamples.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kAccount = QStringLiteral("127.0.0.1\nbob");

QList<CLearntJudge::Decision> Lessons(int spam, int wanted, int first = 0)
{
    QList<CLearntJudge::Decision> decisions;
    for (int i = first; i < first + spam; ++i)
        decisions.append({kAccount, "s" + QByteArray::number(i), HeaderBlockOf(SpamLikeMessage(i)), true});
    for (int i = first; i < first + wanted; ++i)
        decisions.append({kAccount, "w" + QByteArray::number(i), HeaderBlockOf(WantedLikeMessage(i)), false});
    return decisions;
}

} // namespace

class TestLearntJudge : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString Path() const
    {
        return m_dir.filePath(QStringLiteral("%1-%2.sqlite").arg(QTest::currentTestFunction(), QTest::currentDataTag()));
    }

private slots:
    // Nothing is ticked until at least 20 of each kind were learnt, however
    // clear the score already is.
    void ticksOnlyAfterTwentyOfEach_data()
    {
        QTest::addColumn<int>("spam");
        QTest::addColumn<int>("wanted");
        QTest::addColumn<bool>("ready");
        QTest::newRow("nothing") << 0 << 0 << false;
        QTest::newRow("19 + 20") << 19 << 20 << false;
        QTest::newRow("20 + 19") << 20 << 19 << false;
        QTest::newRow("40 spam only") << 40 << 0 << false;
        QTest::newRow("20 + 20") << 20 << 20 << true;
    }
    void ticksOnlyAfterTwentyOfEach()
    {
        QFETCH(int, spam);
        QFETCH(int, wanted);
        QFETCH(bool, ready);
        CLearntJudge judge(Path());
        QVERIFY(judge.Teach(Lessons(spam, wanted)));
        QCOMPARE(judge.IsReady(), ready);
        QCOMPARE(judge.AccuracyText().startsWith(QStringLiteral("學習中")), !ready);
        // Scores are given all along.
        const double score = judge.Score(kAccount, "new", HeaderBlockOf(SpamLikeMessage(500)));
        if (spam > 0 && wanted > 0)
            QVERIFY2(score >= CLearntJudge::kTickScore, qPrintable(QString::number(score)));
        const double wantedScore = judge.Score(kAccount, "new-w", HeaderBlockOf(WantedLikeMessage(500)));
        if (spam > 0 && wanted > 0)
            QVERIFY2(wantedScore < 0.2, qPrintable(QString::number(wantedScore)));
    }

    // Agreement is counted once per new or changed decision, only while the
    // judgement is ready, and shown as a share of the decisions kept.
    void accuracyAfterAKnownSequence()
    {
        CLearntJudge judge(Path());
        QCOMPARE(judge.AccuracyText(), QStringLiteral("學習中：已學 0 封垃圾郵件、0 封正常郵件（各滿 20 封後才會勾選）"));
        QVERIFY(judge.Teach(Lessons(20, 20)));
        QCOMPARE(judge.Accuracy().decisions, 0); // learnt before it was ready: no opinion to agree with
        QCOMPARE(judge.AccuracyText(), QStringLiteral("判斷準確度：尚無紀錄"));

        auto decide = [&](const QByteArray& uid, const QByteArray& message, bool spam) {
            QVERIFY(judge.Teach({{kAccount, uid, HeaderBlockOf(message), spam}}));
        };
        decide("n1", SpamLikeMessage(100), true);   // agreed
        decide("n2", WantedLikeMessage(100), false); // agreed
        decide("n3", SpamLikeMessage(101), false);   // the user kept what looked like spam
        decide("n1", SpamLikeMessage(100), true);   // the same decision again: not counted twice
        QCOMPARE(judge.Accuracy().decisions, 3);
        QCOMPARE(judge.Accuracy().agreed, 2);
        QCOMPARE(judge.AccuracyText(), QStringLiteral("判斷準確度：67%（最近 3 封）"));
        decide("n4", WantedLikeMessage(101), false); // agreed
        QCOMPARE(judge.AccuracyText(), QStringLiteral("判斷準確度：75%（最近 4 封）"));

        // What was learnt and measured is still there after a restart, and
        // judges exactly as before.
        CLearntJudge again(Path());
        QVERIFY(again.IsReady());
        const QByteArray spam = HeaderBlockOf(SpamLikeMessage(102));
        const QByteArray wanted = HeaderBlockOf(WantedLikeMessage(102));
        QCOMPARE(again.Score(kAccount, "probe-s", spam), judge.Score(kAccount, "probe-s", spam));
        QCOMPARE(again.Score(kAccount, "probe-w", wanted), judge.Score(kAccount, "probe-w", wanted));
        QCOMPARE(again.AccuracyText(), QStringLiteral("判斷準確度：75%（最近 4 封）"));
        QCOMPARE(again.LessonOf(kAccount, "n3"), std::optional<bool>(false));
    }

    // A changed decision replaces the old lesson; taking it back leaves the
    // counts as they were, and forgetting everything starts afresh.
    void unlearningAndForgetting()
    {
        CLearntJudge judge(Path());
        QVERIFY(judge.Teach(Lessons(20, 20)));
        const QByteArray header = HeaderBlockOf(SpamLikeMessage(200));
        const double before = judge.Score(kAccount, "x", header);
        QVERIFY(judge.Teach({{kAccount, "m", header, true}}));
        QVERIFY(judge.Teach({{kAccount, "m", header, false}}));
        QCOMPARE(judge.LearntSpam(), 20);
        QCOMPARE(judge.LearntWanted(), 21);
        QVERIFY(judge.Forget(kAccount, "m"));
        QCOMPARE(judge.LearntWanted(), 20);
        QCOMPARE(judge.Score(kAccount, "x", header), before);

        QVERIFY(judge.ForgetAll());
        QVERIFY(!judge.IsReady());
        QCOMPARE(judge.Score(kAccount, "x", header), 0.5);
        QCOMPARE(judge.Accuracy().decisions, 0);
        QCOMPARE(CLearntJudge(Path()).LearntSpam(), 0);
    }

    // The weights learn from the lessons taught last: past the limit the
    // oldest leave the training (not the store), the same after a restart.
    void weightsLearnFromTheLatestLessons()
    {
        const QString dir = m_dir.filePath(QStringLiteral("latest"));
        QDir().mkpath(dir);
        const QByteArray spam = HeaderBlockOf(SpamLikeMessage(400));
        const QByteArray wanted = HeaderBlockOf(WantedLikeMessage(400));
        CLearntJudge both(dir + QStringLiteral("/both.sqlite"), 40);
        QVERIFY(both.Teach(Lessons(20, 20)));
        QVERIFY(both.Teach(Lessons(20, 20, 100)));
        QCOMPARE(both.LearntSpam(), 40); // the store keeps every lesson
        CLearntJudge latest(dir + QStringLiteral("/latest.sqlite"), 40);
        QVERIFY(latest.Teach(Lessons(20, 20, 100)));
        QCOMPARE(both.Score(kAccount, "p-s", spam), latest.Score(kAccount, "p-s", spam));
        QCOMPARE(both.Score(kAccount, "p-w", wanted), latest.Score(kAccount, "p-w", wanted));
        CLearntJudge restarted(dir + QStringLiteral("/both.sqlite"), 40);
        QCOMPARE(restarted.Score(kAccount, "p-s", spam), latest.Score(kAccount, "p-s", spam));

        // A changed decision is taught last; one taught the same way again is not.
        QVERIFY(both.Teach({{kAccount, "s0", HeaderBlockOf(SpamLikeMessage(0)), true}}));
        CLearntJudge again(dir + QStringLiteral("/both.sqlite"), 40);
        QCOMPARE(again.Score(kAccount, "p-s", spam), latest.Score(kAccount, "p-s", spam));
        QVERIFY(both.Teach({{kAccount, "s100", HeaderBlockOf(SpamLikeMessage(100)), false}}));
        CLearntJudge changed(dir + QStringLiteral("/both.sqlite"), 40);
        QCOMPARE(changed.Score(kAccount, "p-s", spam), both.Score(kAccount, "p-s", spam));
        QVERIFY(changed.Score(kAccount, "p-s", spam) != latest.Score(kAccount, "p-s", spam));
    }

    // Without a unique id a message could not be told from others later:
    // it teaches nothing. An empty header teaches nothing either.
    void decisionsThatCannotBeKeptTeachNothing()
    {
        CLearntJudge judge(Path());
        QVERIFY(judge.Teach({{kAccount, QByteArray(), HeaderBlockOf(SpamLikeMessage(1)), true},
                             {kAccount, "id", QByteArray(), true}}));
        QCOMPARE(judge.LearntSpam(), 0);
    }

    // A message's features are found once and kept by account and id: a
    // second score of the same id is the first, whatever header comes along.
    void featuresAreFoundOncePerMessage()
    {
        CLearntJudge judge(Path());
        QVERIFY(judge.Teach(Lessons(20, 20)));
        const double spam = judge.Score(kAccount, "same", HeaderBlockOf(SpamLikeMessage(300)));
        QCOMPARE(judge.Score(kAccount, "same", HeaderBlockOf(WantedLikeMessage(300))), spam);
        QVERIFY(judge.Score(QStringLiteral("other account"), "same", HeaderBlockOf(WantedLikeMessage(300))) < 0.2);
        // Without an id nothing is kept.
        QVERIFY(judge.Score(kAccount, QByteArray(), HeaderBlockOf(WantedLikeMessage(300))) < 0.2);
    }

    // A damaged store is set aside and said; the judgement starts afresh.
    void damagedStoreIsSetAside()
    {
        const QString path = Path();
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("SQLite format 3").append('\0').append(QByteArray(4000, 'x')));
        }
        CLearntJudge judge(path);
        QVERIFY2(judge.Problem().contains(QStringLiteral("學習資料已損壞")), qPrintable(judge.Problem()));
        QVERIFY(!judge.IsReady());
        QVERIFY(judge.Teach(Lessons(1, 1)));
        QCOMPARE(judge.LearntSpam(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLearntJudge)
#include "tst_learntjudge.moc"
