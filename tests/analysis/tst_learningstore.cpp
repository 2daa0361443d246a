// The learnt judgement's store on disk.
#include "analysis/LearningStore.h"
#include "analysis/TokenModel.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every stored count and the totals, for comparing whole stores.
QMap<quint64, QPair<int, int>> Snapshot(const CTokenModel& model)
{
    // The totals go under key 0 beside the per-key counts, so one map comparison covers both.
    QMap<quint64, QPair<int, int>> counts;
    for (auto it = model.All().begin(); it != model.All().end(); ++it)
        counts.insert(it.key(), {it->spam, it->ham});
    counts.insert(0, {model.SpamCount(), model.HamCount()}); // the totals
    return counts;
}

} // namespace

class TestLearningStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Each test function gets its own file, named after it, in the shared temporary directory, so
    // tests never see each other's stores.
    QString Path() const { return m_dir.filePath(QStringLiteral("%1.sqlite").arg(QTest::currentTestFunction())); }

private slots:
    void teachingOnceAndChangingTheDecision()
    {
        CLearningStore store(Path());
        QVERIFY2(store.IsOpen(), qPrintable(store.Problem()));
        CTokenModel model;
        QVERIFY(store.Teach("home", "id1", {"a", "b"}, true, model));
        // A second lesson for the same account and id, with the same verdict, changes no count.
        QVERIFY(store.Teach("home", "id1", {"a", "b"}, true, model)); // learnt once only
        QCOMPARE(model.SpamCount(), 1);
        QCOMPARE(model.Find(u"a").spam, 1);
        QCOMPARE(store.LessonOf("home", "id1"), std::optional<bool>(true));
        QCOMPARE(store.LessonOf("work", "id1"), std::nullopt); // another account's message

        // The user changes their mind: the old lesson is taken back.
        QVERIFY(store.Teach("home", "id1", {"a", "b"}, false, model));
        // The opposite verdict for the same id takes back the spam lesson before adding the ham
        // one: the spam total goes from 1 to 0, the ham total from 0 to 1, and a moves from spam
        // to ham.
        QCOMPARE(model.SpamCount(), 0);
        QCOMPARE(model.HamCount(), 1);
        QCOMPARE(model.Find(u"a").spam, 0);
        QCOMPARE(model.Find(u"a").ham, 1);

        // What is on disk is what is in memory.
        CTokenModel loaded;
        // Loading from the file must match the model in memory, so every Teach must already have
        // reached the disk.
        QVERIFY(store.Load(loaded));
        QCOMPARE(Snapshot(loaded), Snapshot(model));
    }

    void learningAndForgettingLeavesTheStoreAsBefore()
    {
        const QString path = Path();
        QMap<quint64, QPair<int, int>> before;
        {
            CLearningStore store(path);
            CTokenModel model;
            QVERIFY(store.Teach("home", "id1", {"a", "b"}, true, model));
            QVERIFY(store.Teach("home", "id2", {"b", "c"}, false, model));
            before = Snapshot(model);
            QVERIFY(store.Teach("home", "id3", {"b", "c", "new"}, true, model));
            QVERIFY(store.Forget("home", "id3", model));
            QCOMPARE(Snapshot(model), before);
            // Forgetting an id that was never taught still succeeds.
            QVERIFY(store.Forget("home", "never", model)); // nothing to take back
        }
        // The first store was destroyed at the closing brace, so this reads only what reached the
        // file.
        CLearningStore reopened(path);
        CTokenModel loaded;
        QVERIFY(reopened.Load(loaded));
        QCOMPARE(Snapshot(loaded), before);
        // Forgetting id3 drops the count for new to zero, and the row itself must be deleted, not
        // kept empty.
        QVERIFY(!loaded.All().contains(CTokenModel::Key(u"new"))); // no empty rows left behind
    }

    void forgettingEverything()
    {
        CLearningStore store(Path());
        CTokenModel model;
        QVERIFY(store.Teach("home", "id1", {"a"}, true, model));
        QVERIFY(store.RecordAgreement(true));
        // ForgetAll clears the counts, the totals, the agreement record and the lessons by id,
        // both in memory and on disk.
        QVERIFY(store.ForgetAll(model));
        QCOMPARE(model.All().size(), 0);
        QCOMPARE(model.SpamCount(), 0);
        QCOMPARE(store.RecentAccuracy().decisions, 0);
        QCOMPARE(store.LessonOf("home", "id1"), std::nullopt);
        CTokenModel loaded;
        QVERIFY(store.Load(loaded));
        QCOMPARE(loaded.All().size(), 0);
    }

    void accuracyCountsTheLastFiveHundred()
    {
        CLearningStore store(Path());
        // 100 disagreements, then 500 decisions of which 450 agreed.
        for (int i = 0; i < 100; ++i)
            QVERIFY(store.RecordAgreement(false));
        // i % 10 != 0 fails for 50 of the 500, leaving 450 agreements. The 100 earlier
        // disagreements must fall outside the window of the last 500.
        for (int i = 0; i < 500; ++i)
            QVERIFY(store.RecordAgreement(i % 10 != 0));
        const CLearningStore::Accuracy accuracy = store.RecentAccuracy();
        QCOMPARE(accuracy.decisions, 500);
        QCOMPARE(accuracy.agreed, 450);
    }

    void damagedStoreIsSetAside()
    {
        const QString path = Path();
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // These 8192 bytes are not a usable store. The store must move the file aside, name
            // that path in Problem, keep all its bytes in the moved copy, and open a fresh store
            // that still accepts lessons.
            file.write(QByteArray(8192, '\x13'));
        }
        CLearningStore store(path);
        QVERIFY(store.IsOpen());
        QVERIFY(!store.SetAsidePath().isEmpty());
        QVERIFY(store.Problem().contains(store.SetAsidePath()));
        QCOMPARE(QFileInfo(store.SetAsidePath()).size(), 8192);
        CTokenModel model;
        QVERIFY(store.Teach("home", "id1", {"a"}, true, model));
    }
};

QTEST_GUILESS_MAIN(TestLearningStore)
#include "tst_learningstore.moc"
