// What an IMAP server says it can do, from either form it says it in.
#include "imap/ImapCapabilities.h"

#include "ImapResponses.h"

#include <QTest>

class TestImapCapabilities : public QObject
{
    Q_OBJECT

private slots:
    void bothForms_data()
    {
        QTest::addColumn<QByteArray>("line");
        // Names are matched regardless of case: the lowercase "starttls" must still set bStartTls.
        QTest::newRow("untagged") << QByteArray("* CAPABILITY IMAP4rev1 starttls LOGINDISABLED AUTH=PLAIN SASL-IR "
                                                "LITERAL+ UIDPLUS MOVE QRESYNC IDLE SPECIAL-USE UTF8=ACCEPT ENABLE\r\n");
        // The same list as a response code in the greeting, followed by text after the closing
        // bracket.
        QTest::newRow("greeting code") << QByteArray("* OK [CAPABILITY IMAP4rev1 STARTTLS LOGINDISABLED AUTH=PLAIN "
                                                     "SASL-IR LITERAL+ UIDPLUS MOVE QRESYNC IDLE SPECIAL-USE "
                                                     "UTF8=ACCEPT ENABLE] Dovecot ready.\r\n");
    }
    void bothForms()
    {
        QFETCH(QByteArray, line);
        CImapCapabilities caps;
        QVERIFY(caps.Read(ImapResponses(line).first()));
        QVERIFY(caps.bKnown && caps.bStartTls && caps.bLoginDisabled && caps.bSaslPlain && caps.bSaslIr);
        QVERIFY(caps.bLiteralPlus && caps.bUidPlus && caps.bMove && caps.bQresync && caps.bIdle);
        QVERIFY(caps.bCondStore); // QRESYNC implies it
        QVERIFY(caps.bSpecialUse && caps.bUtf8Accept && caps.bEnable);
        // all counts the 13 names as sent; the CONDSTORE implied by QRESYNC sets a flag but adds
        // no entry.
        QCOMPARE(caps.all.size(), 13);
    }

    // A new list replaces the old one (after STARTTLS or login the server
    // may say other things); other responses say nothing of capabilities.
    void replacedNotMerged()
    {
        CImapCapabilities caps;
        QVERIFY(caps.Read(ImapResponses("* CAPABILITY IMAP4rev1 STARTTLS LOGINDISABLED\r\n").first()));
        // A response without a capability list returns false and keeps what was read before.
        QVERIFY(!caps.Read(ImapResponses("* OK [UIDVALIDITY 5] x\r\n").first()));
        QVERIFY(caps.bStartTls);
        QVERIFY(caps.Read(ImapResponses("A1 OK [CAPABILITY IMAP4rev1 AUTH=PLAIN] Logged in\r\n").first()));
        QVERIFY(!caps.bStartTls && !caps.bLoginDisabled && caps.bSaslPlain);
        // all holds the names upper-cased and in the server's order; the first list is replaced,
        // not merged.
        QCOMPARE(caps.all, (QByteArrayList{"IMAP4REV1", "AUTH=PLAIN"}));
    }

    void boundedList()
    {
        QByteArray line = "* CAPABILITY";
        for (int i = 0; i < 1000; ++i)
            line += " X" + QByteArray::number(i);
        CImapCapabilities caps;
        QVERIFY(caps.Read(ImapResponses(line + "\r\n").first()));
        // Of 1000 names sent, Read keeps only the first 256.
        QCOMPARE(caps.all.size(), 256);
    }
};

QTEST_APPLESS_MAIN(TestImapCapabilities)
#include "tst_imapcapabilities.moc"
