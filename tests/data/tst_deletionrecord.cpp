/*
 * Tests CDeletionRecord, an SQLite-backed log of deleted mail that can hold a copy of each
 * message, using files in one temporary directory. Every test builds its entries with Entry and
 * writes them with Begin, Add and Commit before it reads anything back. Most tests close the
 * record by ending a scope and then open the same path again, because opening is where pruning and
 * the setting aside of unusable files happen. The tests cover a round trip across a reopen,
 * literal search with an account filter, pruning by age, damaged or foreign files, and a folder
 * that cannot be used.
 */
#include "data/DeletionRecord.h"

#include "RecordSubjects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Only time, account, subject and sender vary between entries. The uid is built from the subject,
// so "free gift" gives "uid-free gift", as the reopen test checks. Server, date, size 1234 and the
// non-ASCII reason are fixed, so a reopened entry can be compared field by field.
CDeletionEntry Entry(const QString& account, const QString& subject, const QString& sender, const QDateTime& time)
{
    CDeletionEntry entry;
    entry.time = time;
    entry.account = account;
    entry.server = QStringLiteral("pop.example");
    entry.uid = "uid-" + subject.toUtf8();
    entry.subject = subject;
    entry.sender = sender;
    entry.date = QStringLiteral("26/12/01 10:00:00");
    entry.size = 1234;
    entry.reason = QStringLiteral("主旨含有封鎖字詞「free」");
    return entry;
}

} // namespace

class TestDeletionRecord : public QObject
{
    Q_OBJECT

private slots:
    // m_dir is created once with the test object and shared by every test function. That is why
    // each test uses a file name of its own.
    void init() { QVERIFY(m_dir.isValid()); }

    void writesReadsAndSurvivesReopening()
    {
        // The "sub" folder does not exist yet, so the record must create the parent folder itself.
        const QString path = m_dir.filePath(QStringLiteral("sub/record.sqlite"));
        const QDateTime now = QDateTime::currentDateTime();
        // The CRLF line ends and the line that starts with a dot must come back unchanged from
        // CopyOf.
        const QByteArray message = "Subject: free\r\n\r\n.dot line\r\nbody\r\n";
        qint64 firstId = 0;
        {
            // The scope closes this record before the permission check and the second open.
            CDeletionRecord record(path);
            QVERIFY2(record.IsOpen(), qPrintable(record.Problem()));
            QVERIFY(record.Problem().isEmpty());
            QVERIFY(record.Begin());
            CDeletionEntry first = Entry("home", "free gift", "Deals <d@spam.example>", now.addSecs(-60));
            CDeletionEntry second = Entry("work", "100% off_sale", "x@y", now);
            CDeletionEntry third = Entry("home", "hello", "Friend <f@x>", now.addSecs(-30));
            // Add writes the new id and the copy state back into the entry passed in. Only first
            // gets a message, so only first is Kept.
            QVERIFY(record.Add(first, message));
            QVERIFY(record.Add(second));
            QVERIFY(record.Add(third));
            QVERIFY(record.Commit());
            firstId = first.id;
            QCOMPARE(first.copy, CDeletionEntry::Copy::Kept);
            // SetState and Remove are called after Commit, outside any Begin, so each must work on
            // its own.
            QVERIFY(record.SetState({first.id, second.id}, CDeletionEntry::State::Confirmed));
            QVERIFY(record.Remove({third.id}));
        }
        // The copy holds the user's mail: nobody else may read the file.
        QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

        // third was removed, so two entries remain. second (now) sorts before first (now minus 60
        // s).
        CDeletionRecord record(path);
        QVERIFY(record.IsOpen());
        const QList<CDeletionEntry> entries = record.Entries();
        QCOMPARE(RecordSubjects(entries), (QStringList{"100% off_sale", "free gift"})); // newest first
        const CDeletionEntry& first = entries[1];
        QCOMPARE(first.id, firstId);
        QCOMPARE(first.account, QStringLiteral("home"));
        QCOMPARE(first.sender, QStringLiteral("Deals <d@spam.example>"));
        QCOMPARE(first.uid, QByteArray("uid-free gift"));
        QCOMPARE(first.size, 1234);
        QCOMPARE(first.state, CDeletionEntry::State::Confirmed);
        QCOMPARE(first.reason, QStringLiteral("主旨含有封鎖字詞「free」"));
        QCOMPARE(record.CopyOf(firstId), message);
        // entries[0] is second, which was added without a message, so it has no copy.
        QCOMPARE(record.CopyOf(entries[0].id), QByteArray());
        // "home" appears once although two home entries were added.
        QCOMPARE(record.Accounts(), (QStringList{"home", "work"}));
    }

    void searchesSubjectAndSenderLiterally_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QStringList>("expected");
        // The expected lists are newest first: "50% off" (-1 s), "50 of them" (-2 s), "Hello" (-3
        // s).
        QTest::newRow("everything") << "" << "" << QStringList{"50% off", "50 of them", "Hello"};
        QTest::newRow("subject, any case") << "HELLO" << "" << QStringList{"Hello"};
        QTest::newRow("sender") << "spam.example" << "" << QStringList{"50% off", "50 of them"};
        // As a LIKE pattern, "50%" would also match "50 of them". Read literally, it matches only
        // the subject that holds a percent sign.
        QTest::newRow("percent is a letter") << "50%" << "" << QStringList{"50% off"};
        QTest::newRow("underscore is a letter") << "a_b" << "" << QStringList{};
        QTest::newRow("account filter") << "" << "work" << QStringList{"50 of them"};
        // Search and account filter combine. "50" matches both "50" subjects, and "home" keeps
        // only one of them.
        QTest::newRow("both") << "50" << "home" << QStringList{"50% off"};
    }
    void searchesSubjectAndSenderLiterally()
    {
        QFETCH(QString, search);
        QFETCH(QString, account);
        QFETCH(QStringList, expected);
        // One file per data tag, so the rows never see each other's entries.
        CDeletionRecord record(m_dir.filePath(QStringLiteral("search-%1.sqlite").arg(QTest::currentDataTag())));
        const QDateTime now = QDateTime::currentDateTime();
        QVERIFY(record.Begin());
        // The loop takes each entry by value, so Add can write the id into the copy.
        for (CDeletionEntry entry : {Entry("home", "Hello", "Friend <f@x>", now.addSecs(-3)),
                                     Entry("work", "50 of them", "aXb@spam.example", now.addSecs(-2)),
                                     Entry("home", "50% off", "d@spam.example", now.addSecs(-1))})
            QVERIFY(record.Add(entry));
        QVERIFY(record.Commit());
        QCOMPARE(RecordSubjects(record.Entries(search, account)), expected);
    }

    void prunesOldEntriesAndCopies()
    {
        const QString path = m_dir.filePath(QStringLiteral("prune.sqlite"));
        const QDateTime now = QDateTime::currentDateTime();
        {
            CDeletionRecord record(path);
            QVERIFY(record.Begin());
            // The ages sit on either side of two limits: copies end somewhere between 29 and 31
            // days, and entries between 89 and 91 days. Traced: 91 days is gone, 89 and 31 days
            // stay without copies, and 29 days keeps its copy.
            for (auto [subject, days] : {std::pair{"91 days", 91}, {"89 days", 89}, {"31 days", 31}, {"29 days", 29}}) {
                CDeletionEntry entry = Entry("home", subject, "a@b", now.addDays(-days));
                QVERIFY(record.Add(entry, QByteArray("copy of ") + subject));
            }
            QVERIFY(record.Commit());
        }
        // Opening prunes (so does every deletion, for a program that runs for weeks).
        CDeletionRecord record(path);
        const QList<CDeletionEntry> entries = record.Entries();
        QCOMPARE(RecordSubjects(entries), (QStringList{"29 days", "31 days", "89 days"}));
        QCOMPARE(entries[0].copy, CDeletionEntry::Copy::Kept);
        QCOMPARE(record.CopyOf(entries[0].id), QByteArray("copy of 29 days"));
        for (int i : {1, 2}) {
            QCOMPARE(entries[i].copy, CDeletionEntry::Copy::Expired);
            QCOMPARE(record.CopyOf(entries[i].id), QByteArray());
        }
        // The check reads the copies table through the record's own connection. An expired copy
        // must have its row deleted, not only be marked, so exactly one row is left.
        QSqlQuery count(QSqlDatabase::database(record.ConnectionName()));
        QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM copies")) && count.next());
        QCOMPARE(count.value(0).toInt(), 1);
    }

    // What is in the way of the record: each is set aside whole, reported,
    // and a fresh record works.
    void damagedRecordIsSetAsideAndReported_data()
    {
        QTest::addColumn<QByteArray>("content");
        // About 5 KB of plain text with no database header.
        QTest::newRow("not a database") << QByteArray("this is not SQLite at all\n").repeated(200);
        // Starts with the SQLite header text and a NUL, so the file looks like a database, then
        // 8192 filler bytes.
        QByteArray header("SQLite format 3");
        header.append('\0');
        QTest::newRow("header then garbage") << header + QByteArray(8192, '\xA5');
    }
    void damagedRecordIsSetAsideAndReported()
    {
        QFETCH(QByteArray, content);
        const QString path = m_dir.filePath(QStringLiteral("damaged.sqlite"));
        // Both data rows use the same file name, so anything left from the previous row is removed
        // first.
        QFile::remove(path);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // Opening still succeeds. The problem text names the set-aside path, and that file holds
        // the original bytes unchanged.
        CDeletionRecord record(path);
        QVERIFY(record.IsOpen());
        QVERIFY(!record.SetAsidePath().isEmpty());
        QVERIFY(record.Problem().contains(record.SetAsidePath()));
        QFile aside(record.SetAsidePath());
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), content);
        CDeletionEntry entry = Entry("home", "after", "a@b", QDateTime::currentDateTime());
        QVERIFY(record.Add(entry));
        QCOMPARE(RecordSubjects(record.Entries()), QStringList{"after"});
        aside.close();
        // The set-aside file is removed so the next data row starts clean.
        QFile::remove(record.SetAsidePath());
    }

    void foreignTableIsNotWritten()
    {
        // A table of the same name and another shape is not ours: set aside.
        const QString path = m_dir.filePath(QStringLiteral("foreign.sqlite"));
        {
            // The file is built through a separately named connection. That connection is closed
            // and removed before the record opens the same path.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE deletions (name TEXT)")));
            QVERIFY(query.exec(QStringLiteral("INSERT INTO deletions VALUES ('keep me')")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
        CDeletionRecord record(path);
        QVERIFY(record.IsOpen());
        QVERIFY(!record.SetAsidePath().isEmpty());
        // A size above zero shows the foreign data was moved aside intact rather than replaced by
        // an empty file.
        QVERIFY(QFileInfo(record.SetAsidePath()).size() > 0);
    }

    void unusableFolderRefusesEveryWrite()
    {
        // A file where the data folder should be.
        const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
        // A plain file at the folder's path means the record's folder can never be created.
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        CDeletionRecord record(blocker + QStringLiteral("/record.sqlite"));
        QVERIFY(!record.IsOpen());
        QVERIFY(!record.Problem().isEmpty());
        // Each call reports failure by returning false or an empty result, and LastError gets set.
        QVERIFY(!record.Begin());
        CDeletionEntry entry = Entry("home", "x", "a@b", QDateTime::currentDateTime());
        QVERIFY(!record.Add(entry));
        QVERIFY(!record.LastError().isEmpty());
        QVERIFY(record.Entries().isEmpty());
    }

private:
    QTemporaryDir m_dir;
};

// A core application object, with no GUI, runs the tests, which is enough for the SQL driver.
QTEST_GUILESS_MAIN(TestDeletionRecord)
#include "tst_deletionrecord.moc"
