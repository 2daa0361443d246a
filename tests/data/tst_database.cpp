/*
 * Tests the user database format and how its file is handled. CUserDatabase turns accounts and
 * several string or byte lists into bytes after a fixed signature, and back. Save writes a file
 * only the owner may read and leaves the old file in place when it fails. Load reports Missing,
 * Foreign, Damaged or Loaded; on damage, the whole records read before the cut are kept.
 * CDatabaseFile copies a damaged file aside under a free name before any save may replace it.
 */
#include "data/Database.h"
#include "data/DatabaseFile.h"
#include "data/PasswordScrambler.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A length byte and its text, 27 bytes in all, which is why the offsets below start at 27.
const QByteArray kSignatureBytes = Hex("1A 5175696c6c6f6e2c20496e632e202d2d204d61696c6272616b65");

// Two accounts (an empty password, a time-out of 0) and a few list entries.
CUserDatabase SampleDatabase()
{
    // Server, user and password are stored scrambled, so the sample holds what CPasswordScrambler
    // returns rather than the plain values.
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
    db.m_arrReserved1 = {Hex("01 72")};
    return db;
}

// After the signature come the account count 2, then each account as name, server, time-out, user,
// password and picture, then each list as a count and its entries; an empty list is 0000.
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
    // Keeps the earlier value so the destructor can restore it; a null earlier value means the
    // variable was unset, so it is removed again.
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
        // A default database is the 27-byte signature plus seven empty 16-bit counts, one for the
        // accounts and one for each list: 27 + 14 = 41.
        QVERIFY(CUserDatabase().Save(path));
        const QByteArray bytes = ReadFileBytes(path);
        QCOMPARE(bytes.size(), 41);
        QCOMPARE(bytes, kSignatureBytes + QByteArray(14, '\0'));
        // Only the owner may read the scrambled passwords.
        struct stat info{};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // Only the permission bits are compared, against 0600, read and write for the owner.
        QCOMPARE(info.st_mode & 0777, 0600u);
    }

    void goldenSample()
    {
        // ToBytes must match the golden bytes exactly, and FromBytes must rebuild an equal
        // database from them.
        QCOMPARE(SampleDatabase().ToBytes(), kSampleBytes);
        CUserDatabase back;
        QCOMPARE(back.FromBytes(kSampleBytes), CUserDatabase::LoadResult::Loaded);
        QCOMPARE(back, SampleDatabase());
    }

    void roundTrips_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        // Lengths 254, 255, 65533 and 65534 sit on either side of the prefix escapes, and the last
        // row forces the wide form.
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
        // A zero byte and bytes above 0x7F show that byte fields keep any content, and a time-out
        // of -1 shows negative values survive.
        account.m_strUser = QByteArray("\0\xFF\x80", 3);
        account.m_strPassword = text.toUtf8();
        account.m_nTimeout = -1;
        account.m_nIcon = 11;
        // A default account second in the list checks that empty fields and the default time-out
        // come back.
        db.m_arrAccounts = {account, CPop3Account()};
        db.m_arrBlockedSubjects = {text, text};
        db.m_arrBlacklist = {text};
        db.m_arrSafeList = {QString(), text};
        db.m_arrReserved1 = {Hex("03 6162A4")}; // not valid Big5: kept as it is
        db.m_arrReserved2 = {Hex("01 78")};
        db.m_arrReserved3 = {Hex("FF FEFF 02 3D D8 00 DE"), Hex("01 79")};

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
        // From offset 27: three 16-bit zero counts, then 65535 written as FFFF and 32 bits, 2 + 2
        // + 2 + 2 + 4 = 12 bytes.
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
        // Every shorter prefix, the empty one included, must report Damaged and never Loaded.
        for (qsizetype cut = 0; cut < kSampleBytes.size(); ++cut) {
            CUserDatabase db;
            const auto result = db.FromBytes(kSampleBytes.left(cut));
            QVERIFY2(result == CUserDatabase::LoadResult::Damaged, qPrintable(QString::number(cut)));
            // Only whole records: each container holds a prefix of the full
            // one, and a container after the damage stays empty.
            auto isPrefix = [](const auto& got, const auto& want) {
                return got.size() <= want.size() && std::equal(got.begin(), got.end(), want.begin());
            };
            QVERIFY2(isPrefix(db.m_arrAccounts, full.m_arrAccounts), qPrintable(QString::number(cut)));
            QVERIFY(isPrefix(db.m_arrBlockedSubjects, full.m_arrBlockedSubjects));
            QVERIFY(isPrefix(db.m_arrBlacklist, full.m_arrBlacklist));
            QVERIFY(isPrefix(db.m_arrReserved1, full.m_arrReserved1));
            // Reading stops at the first incomplete record, so when an account is missing no later
            // list has been reached.
            if (db.m_arrAccounts.size() < full.m_arrAccounts.size())
                QVERIFY(db.m_arrBlockedSubjects.isEmpty());
        }
        // Cut just before the second account's last field: the first stays.
        CUserDatabase db;
        // The first account takes 16 bytes (2 + 3 + 4 + 2 + 1 + 4) and the second 17 up to its
        // picture, so the picture starts at 27 + 2 + 16 + 17 = 62, and cutting at 65 leaves it one
        // byte short.
        const qsizetype secondIconAt = 27 + 2 + (1 + 1 + 1 + 2 + 4 + 1 + 1 + 1 + 4) + (1 + 4 + 1 + 1 + 4 + 1 + 2 + 1 + 2);
        QCOMPARE(db.FromBytes(kSampleBytes.left(secondIconAt + 3)), CUserDatabase::LoadResult::Damaged);
        QCOMPARE(db.m_arrAccounts, QList<CPop3Account>{full.m_arrAccounts[0]});
        // The whole file, and the file with anything after it, load completely.
        CUserDatabase whole;
        // Bytes after the last list are ignored.
        QCOMPARE(whole.FromBytes(kSampleBytes + "trailing"), CUserDatabase::LoadResult::Loaded);
        QCOMPARE(whole, full);
    }

    void cutInTheThirdOf25Accounts()
    {
        // 25 accounts announced, two complete records, the third cut short:
        // the two are kept, whatever the count claims.
        CUserDatabase source;
        for (int i = 0; i < 25; ++i) {
            CPop3Account account = accounts::NewAccount(i);
            account.m_strName = QStringLiteral("account %1").arg(i);
            account.m_nTimeout = 10 + i;
            source.m_arrAccounts.append(account);
        }
        source.m_arrSafeList = {QStringLiteral("safe")};
        const QByteArray bytes = source.ToBytes();
        // Names "account 0" to "account 9" take 1 + 9 bytes, the empty server, user and password
        // take one byte each, and the time-out and picture four each: 21 bytes. The cut ends after
        // the third account's name and server, inside its time-out.
        const qsizetype accountBytes = 1 + 9 + 1 + 4 + 1 + 1 + 4;
        const qsizetype cut = 27 + 2 + 2 * accountBytes + 1 + 9 + 1;
        CUserDatabase db;
        QCOMPARE(db.FromBytes(bytes.left(cut)), CUserDatabase::LoadResult::Damaged);
        QCOMPARE(db.m_arrAccounts, source.m_arrAccounts.first(2));
        QVERIFY(db.m_arrSafeList.isEmpty());
    }

    void absurdCountsAreNotBelieved()
    {
        // 0x7FFFFFFF accounts announced in a 40-byte file: nothing is sized
        // for them, and nothing whole is there to keep.
        CUserDatabase db;
        // FFFF then FFFFFF7F claims 0x7FFFFFFF accounts; no whole account fits in the 12 bytes
        // left, and the capacity check shows no storage was reserved for the claim.
        QCOMPARE(db.FromBytes(kSignatureBytes + Hex("FFFF FFFFFF7F") + QByteArray(12, 'x')),
                 CUserDatabase::LoadResult::Damaged);
        QVERIFY(db.m_arrAccounts.isEmpty());
        QVERIFY(db.m_arrAccounts.capacity() <= 1);
        // A list that claims millions of entries keeps the ones it holds.
        CUserDatabase lists;
        // The blocked-subject list claims 0x000FFFFF entries but holds two one-byte ones; both are
        // kept and the load reports Damaged.
        QCOMPARE(lists.FromBytes(kSignatureBytes + Hex("0000 FFFF FFFF0F00 01 61 01 62")),
                 CUserDatabase::LoadResult::Damaged);
        QCOMPARE(lists.m_arrBlockedSubjects, (QStringList{"a", "b"}));
    }

    void reservedListsRoundTripByteForByte()
    {
        // Entries no reader interprets, including one code page 950 cannot
        // decode (a lone lead byte), come back exactly as they were read.
        const QByteArray bytes = kSignatureBytes + Hex("0000 0000 0000 0000 0200 02 61A4 01 FF 0100 FF FEFF 01 3D D8 0000");
        // Reserved1 holds an entry ending in a lone lead byte and a one-byte FF entry, and
        // Reserved2 holds a wide entry; all are kept raw, so ToBytes reproduces the input exactly.
        CUserDatabase db;
        QCOMPARE(db.FromBytes(bytes), CUserDatabase::LoadResult::Loaded);
        QCOMPARE(db.ToBytes(), bytes);
    }

    void damagedFileIsKeptAsideBeforeAnySave()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mb.db"));
        // Dropping the last five bytes cuts inside the first reserved list's entry, so the load
        // reports damage.
        const QByteArray damaged = kSampleBytes.left(kSampleBytes.size() - 5);
        QVERIFY(WriteFileBytes(path, damaged));
        CDatabaseFile file(path);
        CUserDatabase db;
        // Load returns a notice that names the copy; an empty string means the file was sound.
        const QString notice = file.Load(db);
        QVERIFY2(notice.contains(path + QStringLiteral(".damaged")), qPrintable(notice));
        QCOMPARE(ReadFileBytes(path + QStringLiteral(".damaged")), damaged);
        QVERIFY(file.Save(db));
        // A second damaged load keeps that original too, under the next name.
        QVERIFY(WriteFileBytes(path, "not ours"));
        CDatabaseFile again(path);
        CUserDatabase other;
        QVERIFY(again.Load(other).contains(path + QStringLiteral(".damaged.1")));
        QCOMPARE(ReadFileBytes(path + QStringLiteral(".damaged")), damaged);
        // A sound file says nothing.
        CDatabaseFile sound(path);
        QVERIFY(again.Save(other));
        CUserDatabase loaded;
        QCOMPARE(sound.Load(loaded), QString());
    }

    void originalThatCannotBeKeptIsNeverOverwritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mb.db"));
        QVERIFY(WriteFileBytes(path, "damaged"));
        // Every name the copy could take is taken.
        QVERIFY(WriteFileBytes(path + QStringLiteral(".damaged"), "x"));
        // With .damaged and .damaged.1 to .damaged.999 all taken, no copy can be kept, so Save
        // refuses with an error and the original stays unchanged.
        for (int n = 1; n <= 999; ++n)
            QVERIFY(WriteFileBytes(path + QStringLiteral(".damaged.%1").arg(n), "x"));
        CDatabaseFile file(path);
        CUserDatabase db;
        QVERIFY(!file.Load(db).isEmpty());
        QString error;
        QVERIFY(!file.Save(db, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(ReadFileBytes(path), QByteArray("damaged"));
    }

    void foreignSignatureLoadsNothing_data()
    {
        QTest::addColumn<QByteArray>("signature");
        // The rows differ from the expected signature in content, in letter case or in length, and
        // each must load as Foreign.
        QTest::newRow("other program") << QByteArray("\x0BOther, Inc.");
        QTest::newRow("letter case only") << Hex("1A") + QByteArray("quillon, Inc. -- Mailbrake");
        QTest::newRow("longer") << Hex("1B") + QByteArray("Quillon, Inc. -- Mailbrake!");
    }
    void foreignSignatureLoadsNothing()
    {
        QFETCH(QByteArray, signature);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mb.db"));
        // mid(27) keeps the sample body, so only the signature differs.
        QVERIFY(WriteFileBytes(path, signature + kSampleBytes.mid(27)));
        CUserDatabase db;
        // A foreign file leaves the database at its defaults and is not copied aside, so the next
        // Save writes over it.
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
        // Write permission comes back before the checks so QTemporaryDir can remove the folder.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!saved);
        QVERIFY(!error.isEmpty());
        // The failed save left the earlier file byte for byte as it was.
        QCOMPARE(ReadFileBytes(path), kSampleBytes);
    }

    void saveFailingHalfwayKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mb.db"));
        QVERIFY(SampleDatabase().Save(path));

        CUserDatabase big;
        // 500 entries of 200 characters is far beyond the 4096-byte file size limit set below.
        big.m_arrBlockedSubjects.fill(QString(200, u'x'), 500); // about 100 kB
        // Let the disk "fill up" after 4 kB: writes beyond fail with EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, going past RLIMIT_FSIZE makes the write fail instead of ending the
        // process; the old limit comes back right after the save.
        rlimit old{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
        rlimit small = old;
        small.rlim_cur = 4096;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        const bool saved = big.Save(path);
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &old) == 0);

        QVERIFY(!saved);
        QCOMPARE(ReadFileBytes(path), kSampleBytes);
        // Besides keeping the old file, the failed save leaves no other file in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("mb.db")});
    }

    void databasePathRule_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("database");
        // The last extension of the file name becomes .db, or .db is appended when there is none;
        // a dot in a folder name does not count, and of two dots only the last part is replaced.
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
        // ScopedEnv points the override variable at the temporary folder and restores it when the
        // test ends.
        ScopedEnv env("MAILBRAKE_DB", QFile::encodeName(path));
        QCOMPARE(DatabasePath(), path);

        CUserDatabase first;
        // A missing file is not an error when loading, and the database stays at its defaults.
        QVERIFY(first.LoadSaveDatabase(false)); // no file yet: nothing, but fine
        QCOMPARE(first, CUserDatabase());
        first = SampleDatabase();
        // true saves and false loads; the file written must equal the golden sample bytes.
        QVERIFY(first.LoadSaveDatabase(true));
        CUserDatabase second;
        QVERIFY(second.LoadSaveDatabase(false));
        QCOMPARE(second, first);
        QCOMPARE(ReadFileBytes(path), kSampleBytes);
    }
};

QTEST_APPLESS_MAIN(TestDatabase)
#include "tst_database.moc"
