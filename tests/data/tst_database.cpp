#include "data/Database.h"
#include "data/PasswordScrambler.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kSignatureBytes = Hex("1A 5175696c6c6f6e2c20496e632e202d2d204d61696c6272616b65");

// Two accounts (an empty password, a time-out of 0) and a few list entries.
CUserDatabase SampleDatabase()
{
    const CPasswordScrambler scrambler;
    CUserDatabase db;
    CPop3Account first;
    first.m_strName = QStringLiteral("A");
    first.m_strServer = scrambler.Encode("ab");
    first.m_strUser = scrambler.Encode("u");
    first.m_strPassword = scrambler.Encode("");
    CPop3Account second;
    second.m_strName = QStringLiteral("信箱");
    second.m_strServer = scrambler.Encode("x");
    second.m_nTimeout = 0;
    second.m_strUser = scrambler.Encode("me");
    second.m_strPassword = scrambler.Encode("pw");
    second.m_nIcon = 1;
    db.m_arrAccounts = {first, second};
    db.m_arrBlockedSubjects = {QStringLiteral("賺錢")};
    db.m_arrBlacklist = {QStringLiteral("spam.example")};
    db.m_arrReserved1 = {QStringLiteral("r")};
    return db;
}

const QByteArray kSampleBytes = kSignatureBytes + Hex(R"(
    0200
    01 41   02 6464   3C000000   01 76   00   00000000
    04 ab48bd63   01 79   00000000   02 6770   02 7973   01000000
    0100 04 c1c8bffa
    0100 0C 7370616d2e6578616d706c65
    0000
    0100 01 72
    0000
    0000)");

class ScopedEnv
{
public:
    ScopedEnv(const char* name, const QByteArray& value) : m_name(name), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv() { m_old.isNull() ? qunsetenv(m_name) : qputenv(m_name, m_old); }

private:
    const char* m_name;
    QByteArray m_old;
};

} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT

private slots:
    void emptyDatabaseIs41Bytes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mb.db"));
        QVERIFY(CUserDatabase().Save(path));
        const QByteArray bytes = ReadFileBytes(path);
        QCOMPARE(bytes.size(), 41);
        QCOMPARE(bytes, kSignatureBytes + QByteArray(14, '\0'));
        // Only the owner may read the scrambled passwords.
        struct stat info{};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);
    }

    void goldenSample()
    {
        QCOMPARE(SampleDatabase().ToBytes(), kSampleBytes);
        CUserDatabase back;
        QCOMPARE(back.FromBytes(kSampleBytes), CUserDatabase::LoadResult::Loaded);
        QCOMPARE(back, SampleDatabase());
    }

    void roundTrips_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("254 bytes") << QString(254, u'a');
        QTest::newRow("255 bytes") << QString(255, u'b');
        QTest::newRow("65533 bytes") << QString(65533, u'c');
        QTest::newRow("65534 bytes") << QString(65534, u'd');
        QTest::newRow("Chinese") << QStringLiteral("免費贈品，限時優惠");
        QTest::newRow("outside code page 950") << QStringLiteral("Grüße 😀 韓국어");
    }
    void roundTrips()
    {
        QFETCH(QString, text);
        CUserDatabase db;
        CPop3Account account;
        account.m_strName = text;
        account.m_strServer = text.toUtf8();
        account.m_strUser = QByteArray("\0\xFF\x80", 3);
        account.m_strPassword = text.toUtf8();
        account.m_nTimeout = -1;
        account.m_nIcon = 11;
        db.m_arrAccounts = {account, CPop3Account()};
        db.m_arrBlockedSubjects = {text, text};
        db.m_arrBlacklist = {text};
        db.m_arrSafeList = {QString(), text};
        db.m_arrReserved1 = {text};
        db.m_arrReserved2 = {QStringLiteral("x")};
        db.m_arrReserved3 = {text, QStringLiteral("y")};

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mb.db"));
        QVERIFY(db.Save(path));
        CUserDatabase back;
        QCOMPARE(back.Load(path), CUserDatabase::LoadResult::Loaded);
        QCOMPARE(back, db);
    }

    void listOf65535Entries()
    {
        CUserDatabase db;
        for (int i = 0; i < 65535; ++i)
            db.m_arrSafeList.append(QString::number(i % 10));
        const QByteArray bytes = db.ToBytes();
        // Accounts and the blocked and blacklists are empty; then the escape.
        QCOMPARE(bytes.mid(27, 12), Hex("0000 0000 0000 FFFF FFFF0000"));
        CUserDatabase back;
        QCOMPARE(back.FromBytes(bytes), CUserDatabase::LoadResult::Loaded);
        QCOMPARE(back, db);
    }

    void everyTruncationKeepsWhatWasRead()
    {
        const CUserDatabase full = SampleDatabase();
        const CPop3Account defaults;
        for (qsizetype cut = 0; cut < kSampleBytes.size(); ++cut) {
            CUserDatabase db;
            const auto result = db.FromBytes(kSampleBytes.left(cut));
            QVERIFY2(result == CUserDatabase::LoadResult::Damaged, qPrintable(QString::number(cut)));
            // Accounts are all there or none; each field is what was read or
            // the default, and fields are read in order.
            QVERIFY(db.m_arrAccounts.isEmpty() || db.m_arrAccounts.size() == 2);
            bool reachedDefaults = false;
            for (int i = 0; i < db.m_arrAccounts.size(); ++i) {
                const CPop3Account& got = db.m_arrAccounts[i];
                const CPop3Account& want = full.m_arrAccounts[i];
                const bool fields[] = {
                    got.m_strName == want.m_strName,     got.m_strServer == want.m_strServer,
                    got.m_nTimeout == want.m_nTimeout,   got.m_strUser == want.m_strUser,
                    got.m_strPassword == want.m_strPassword, got.m_nIcon == want.m_nIcon};
                const bool isDefault[] = {
                    got.m_strName == defaults.m_strName,     got.m_strServer == defaults.m_strServer,
                    got.m_nTimeout == defaults.m_nTimeout,   got.m_strUser == defaults.m_strUser,
                    got.m_strPassword == defaults.m_strPassword, got.m_nIcon == defaults.m_nIcon};
                for (int f = 0; f < 6; ++f) {
                    if (!fields[f])
                        reachedDefaults = true;
                    if (reachedDefaults)
                        QVERIFY2(isDefault[f], qPrintable(QStringLiteral("cut %1 account %2 field %3").arg(cut).arg(i).arg(f)));
                }
            }
            // Lists after the damage stay empty; a list being read holds a
            // prefix of its entries (those sized but unread are empty).
            const QList<QPair<const QStringList*, const QStringList*>> lists = {
                {&db.m_arrBlockedSubjects, &full.m_arrBlockedSubjects},
                {&db.m_arrBlacklist, &full.m_arrBlacklist},
                {&db.m_arrReserved1, &full.m_arrReserved1}};
            for (const auto& [got, want] : lists) {
                QVERIFY(got->size() <= want->size());
                for (int i = 0; i < got->size(); ++i)
                    QVERIFY(got->at(i) == want->at(i) || got->at(i).isEmpty());
            }
        }
        // The whole file, and the file with anything after it, load completely.
        CUserDatabase db;
        QCOMPARE(db.FromBytes(kSampleBytes + "trailing"), CUserDatabase::LoadResult::Loaded);
        QCOMPARE(db, full);
    }

    void cutInTheThirdAccount()
    {
        CUserDatabase source;
        // Long names, so that what follows the cut could still hold five
        // accounts: the count is believed and the collection sized.
        for (int i = 0; i < 5; ++i) {
            CPop3Account account;
            account.m_strName = QStringLiteral("account %1").arg(i).leftJustified(30, u'.');
            account.m_nTimeout = 10 + i;
            source.m_arrAccounts.append(account);
        }
        source.m_arrSafeList = {QStringLiteral("safe")};
        const QByteArray bytes = source.ToBytes();
        // Signature, count, two whole accounts, then the third's name only.
        const qsizetype accountBytes = 1 + 30 + 1 + 4 + 1 + 1 + 4;
        const qsizetype cut = 27 + 2 + 2 * accountBytes + 31 + 1;
        CUserDatabase db;
        QCOMPARE(db.FromBytes(bytes.left(cut)), CUserDatabase::LoadResult::Damaged);
        QCOMPARE(db.m_arrAccounts.size(), 5);
        QCOMPARE(db.m_arrAccounts[0], source.m_arrAccounts[0]);
        QCOMPARE(db.m_arrAccounts[1], source.m_arrAccounts[1]);
        QCOMPARE(db.m_arrAccounts[2].m_strName, source.m_arrAccounts[2].m_strName);
        QCOMPARE(db.m_arrAccounts[2].m_nTimeout, 60);
        QCOMPARE(db.m_arrAccounts[3], CPop3Account());
        QCOMPARE(db.m_arrAccounts[4], CPop3Account());
        QVERIFY(db.m_arrSafeList.isEmpty());
    }

    void absurdCountsAreRefused()
    {
        // 0x7FFFFFFF accounts announced in a 40-byte file: nothing is sized.
        CUserDatabase db;
        QCOMPARE(db.FromBytes(kSignatureBytes + Hex("FFFF FFFFFF7F") + QByteArray(12, 'x')),
                 CUserDatabase::LoadResult::Damaged);
        QVERIFY(db.m_arrAccounts.isEmpty());
    }

    void foreignSignatureLoadsNothing_data()
    {
        QTest::addColumn<QByteArray>("signature");
        QTest::newRow("other program") << QByteArray("\x0BOther, Inc.");
        QTest::newRow("letter case only") << Hex("1A") + QByteArray("quillon, Inc. -- Mailbrake");
        QTest::newRow("longer") << Hex("1B") + QByteArray("Quillon, Inc. -- Mailbrake!");
    }
    void foreignSignatureLoadsNothing()
    {
        QFETCH(QByteArray, signature);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mb.db"));
        QVERIFY(WriteFileBytes(path, signature + kSampleBytes.mid(27)));
        CUserDatabase db;
        QCOMPARE(db.Load(path), CUserDatabase::LoadResult::Foreign);
        QCOMPARE(db, CUserDatabase());
        // The next save replaces the foreign file.
        QVERIFY(SampleDatabase().Save(path));
        QCOMPARE(ReadFileBytes(path), kSampleBytes);
    }

    void missingFileLoadsNothing()
    {
        QTemporaryDir dir;
        CUserDatabase db;
        QCOMPARE(db.Load(dir.filePath(QStringLiteral("none.db"))), CUserDatabase::LoadResult::Missing);
        QCOMPARE(db, CUserDatabase());
    }

    void saveIntoReadOnlyFolderKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mb.db"));
        QVERIFY(SampleDatabase().Save(path));
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther
                                                      | QFile::ExeOther));
        // Root writes anywhere: act as an ordinary user for the save.
        const bool root = ::geteuid() == 0;
        if (root)
            QVERIFY(::seteuid(65534) == 0);
        QString error;
        const bool saved = CUserDatabase().Save(path, &error);
        if (root)
            QVERIFY(::seteuid(0) == 0);
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!saved);
        QVERIFY(!error.isEmpty());
        QCOMPARE(ReadFileBytes(path), kSampleBytes);
    }

    void saveFailingHalfwayKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mb.db"));
        QVERIFY(SampleDatabase().Save(path));

        CUserDatabase big;
        big.m_arrBlockedSubjects.fill(QString(200, u'x'), 500); // about 100 kB
        // Let the disk "fill up" after 4 kB: writes beyond fail with EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
        rlimit small = old;
        small.rlim_cur = 4096;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        const bool saved = big.Save(path);
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &old) == 0);

        QVERIFY(!saved);
        QCOMPARE(ReadFileBytes(path), kSampleBytes);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("mb.db")});
    }

    void databasePathRule_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("database");
        QTest::newRow("extension") << "C:/Tools/mb.exe" << "C:/Tools/mb.db";
        QTest::newRow("upper-case extension") << "C:/x/Mailbrake.EXE" << "C:/x/Mailbrake.db";
        QTest::newRow("no extension") << "/usr/bin/mailbrake" << "/usr/bin/mailbrake.db";
        QTest::newRow("dot in a folder only") << "/home/a.b/mailbrake" << "/home/a.b/mailbrake.db";
        QTest::newRow("two dots") << "/opt/mail.brake.bin" << "/opt/mail.brake.db";
    }
    void databasePathRule()
    {
        QFETCH(QString, executable);
        QFETCH(QString, database);
        QCOMPARE(DatabasePathFor(executable), database);
    }

    void loadSaveDatabaseUsesTheOverride()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("elsewhere.db"));
        ScopedEnv env("MAILBRAKE_DB", QFile::encodeName(path));
        QCOMPARE(DatabasePath(), path);

        CUserDatabase first;
        QVERIFY(first.LoadSaveDatabase(false)); // no file yet: nothing, but fine
        QCOMPARE(first, CUserDatabase());
        first = SampleDatabase();
        QVERIFY(first.LoadSaveDatabase(true));
        CUserDatabase second;
        QVERIFY(second.LoadSaveDatabase(false));
        QCOMPARE(second, first);
        QCOMPARE(ReadFileBytes(path), kSampleBytes);
    }
};

QTEST_APPLESS_MAIN(TestDatabase)
#include "tst_database.moc"
