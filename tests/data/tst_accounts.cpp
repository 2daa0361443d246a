/*
 * Checks the defaults of CPop3Account, the picture preset and the limit that accounts::NewAccount
 * and CanAdd apply, and the order in which Serialize writes fields through CArchiveWriter and
 * reads them back through CArchiveReader.
 */
#include "data/Archive.h"
#include "data/Pop3Account.h"

#include <QTest>

class TestAccounts : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        const CPop3Account account;
        QVERIFY(account.m_strName.isEmpty());
        QVERIFY(account.m_strServer.isEmpty());
        QVERIFY(account.m_strUser.isEmpty());
        QVERIFY(account.m_strPassword.isEmpty());
        QCOMPARE(account.m_nTimeout, 60);
        QCOMPARE(account.m_nIcon, 0);
    }

    void newAccountPicturePreset_data()
    {
        QTest::addColumn<int>("existing");
        QTest::addColumn<int>("picture");
        // The first six accounts get pictures 0 to 5 in order; from the seventh on, the preset
        // falls back to 0.
        for (int i = 0; i <= 5; ++i)
            QTest::addRow("%d existing", i) << i << i;
        QTest::newRow("6 existing") << 6 << 0;
        QTest::newRow("24 existing") << 24 << 0;
    }
    void newAccountPicturePreset()
    {
        QFETCH(int, existing);
        QFETCH(int, picture);
        const CPop3Account account = accounts::NewAccount(existing);
        QCOMPARE(account.m_nIcon, picture);
        QCOMPARE(account.m_nTimeout, 60);
    }

    void limitOfTwentyFive()
    {
        QList<CPop3Account> collection;
        // CanAdd takes the current count, so the loop stops at 25 accounts, and CommandId maps the
        // last index, 24, to 4024.
        while (accounts::CanAdd(collection.size()))
            collection.append(accounts::NewAccount(collection.size()));
        QCOMPARE(collection.size(), 25);
        QVERIFY(!accounts::CanAdd(25));
        QCOMPARE(accounts::CommandId(collection.size() - 1), 4024);
    }

    void serializeOrderAndRoundTrip()
    {
        CPop3Account account;
        account.m_strName = QStringLiteral("N");
        account.m_strServer = "S";
        account.m_nTimeout = 0;
        account.m_strUser = "U";
        // The password begins with a zero byte, which shows that byte fields are written by length
        // and not cut at a NUL.
        account.m_strPassword = QByteArray("\0P", 2);
        account.m_nIcon = 11;
        CArchiveWriter writer;
        // The expected 17 bytes add up as 2 for the name, 2 for the server, 4 for the
        // little-endian time-out, 2 for the user, 3 for the two-byte password and 4 for picture
        // 11.
        account.Serialize(writer);
        // name, server, time-out, user, password, picture
        QCOMPARE(writer.Data(), QByteArray("\x01N\x01S\0\0\0\0\x01U\x02\0P\x0B\0\0\0", 17));

        CArchiveReader reader(writer.Data());
        CPop3Account back;
        // Serialize on a reader returns success, and the copy it fills compares equal to the
        // original.
        QVERIFY(back.Serialize(reader));
        QCOMPARE(back, account);
    }
};

QTEST_APPLESS_MAIN(TestAccounts)
#include "tst_accounts.moc"
