/*
 * Checks how the text typed as a mail server becomes a CServerAddress and back: ParseServerText
 * fills host, protocol, security, optional port, APOP choice and IMAP spam action, and
 * FormatServerText writes the shortest text that reads back as an equal address. EffectivePort
 * supplies the port to connect to, from the one given, the scheme or the default. Malformed text
 * must fail with an error message and leave the address as it was.
 */
#include "pop3/ServerAddress.h"

#include <QTest>

// Registers the three enums as metatypes so they can be data columns.
Q_DECLARE_METATYPE(Pop3Security)
Q_DECLARE_METATYPE(MailProtocol)
Q_DECLARE_METATYPE(ImapSpamAction)

class TestServerAddress : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port"); // the port connected to
        QTest::addColumn<Pop3Security>("security");
        QTest::addColumn<QString>("written"); // what is written back
        QTest::addColumn<bool>("apop");
        const auto A = Pop3Security::Auto;
        const auto T = Pop3Security::Tls;
        const auto N = Pop3Security::None;
        // Each row is tagged with its own input text; apop defaults to false.
        auto row = [](const char* text, const char* host, int port, Pop3Security security, const char* written,
                      bool apop = false) {
            QTest::newRow(text) << QString::fromUtf8(text) << QString::fromUtf8(host) << port << security
                                << QString::fromUtf8(written) << apop;
        };
        row("pop.example.com", "pop.example.com", 110, A, "pop.example.com");
        row("  pop.example.com  ", "pop.example.com", 110, A, "pop.example.com");
        row("pop.example.com:1110", "pop.example.com", 1110, A, "pop.example.com:1110");
        // The default port 110 is dropped when written back.
        row("pop.example.com:110", "pop.example.com", 110, A, "pop.example.com");
        // A bare host on 995 means TLS and is written with the pop3s scheme and no port.
        row("pop.example.com:995", "pop.example.com", 995, T, "pop3s://pop.example.com");
        row("pop3://pop.example.com", "pop.example.com", 110, A, "pop.example.com");
        // The scheme matches in any letter case and a trailing "/" is dropped.
        row("POP3://pop.example.com:2110/", "pop.example.com", 2110, A, "pop.example.com:2110");
        // An explicit pop3 scheme keeps Auto even on 995, so both scheme and port are written
        // back.
        row("pop3://pop.example.com:995", "pop.example.com", 995, A, "pop3://pop.example.com:995");
        row("pop3s://pop.example.com", "pop.example.com", 995, T, "pop3s://pop.example.com");
        row("pop3s://pop.example.com:1995", "pop.example.com", 1995, T, "pop3s://pop.example.com:1995");
        row("pop3+plain://old.example.com", "old.example.com", 110, N, "pop3+plain://old.example.com");
        row("[::1]:1110", "::1", 1110, A, "[::1]:1110");
        row("[2001:db8::1]", "2001:db8::1", 110, A, "[2001:db8::1]");
        row("pop3s://[2001:db8::1]", "2001:db8::1", 995, T, "pop3s://[2001:db8::1]");
        // A bare "::1" is taken as an IPv6 host on port 110 and written in brackets.
        row("::1", "::1", 110, A, "[::1]");
        row("127.0.0.1", "127.0.0.1", 110, A, "127.0.0.1");
        // A non-ASCII host name is kept as typed.
        row("郵件.例子.台灣", "郵件.例子.台灣", 110, A, "郵件.例子.台灣");
        // ";auth=*" asks for nothing special and is not written back.
        row("pop3://;auth=*@pop.example.com", "pop.example.com", 110, A, "pop.example.com");
        row("pop3://;AUTH=+APOP@pop.example.com", "pop.example.com", 110, A, "pop3://;AUTH=+APOP@pop.example.com", true);
        row("pop3s://;auth=+apop@pop.example.com:1995", "pop.example.com", 1995, T,
            "pop3s://;AUTH=+APOP@pop.example.com:1995", true);
        row("pop3+plain://;AUTH=+APOP@[::1]", "::1", 110, N, "pop3+plain://;AUTH=+APOP@[::1]", true);
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(Pop3Security, security);
        QFETCH(QString, written);
        QFETCH(bool, apop);
        CServerAddress address;
        // Preset so that the check below proves a successful parse empties the error.
        QString error = QStringLiteral("unset");
        QVERIFY2(ParseServerText(text, address, &error), qPrintable(error));
        QVERIFY(error.isEmpty());
        QCOMPARE(address.host, host);
        QCOMPARE(int(address.EffectivePort()), port);
        QCOMPARE(address.security, security);
        QCOMPARE(address.apop, apop);
        QCOMPARE(FormatServerText(address), written);
        // What is written reads back as the same address.
        CServerAddress again;
        QVERIFY(ParseServerText(written, again));
        QCOMPARE(again, address);
    }

    // IMAP accounts: the scheme or the port says so, and written back the
    // scheme always stays (a bare host reads as POP3).
    void imap_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("port");
        QTest::addColumn<Pop3Security>("security");
        QTest::addColumn<QString>("written");
        QTest::addColumn<ImapSpamAction>("spam");
        auto row = [](const char* text, int port, Pop3Security security, const char* written,
                      ImapSpamAction spam = ImapSpamAction::Junk) {
            QTest::newRow(text) << QString::fromUtf8(text) << port << security << QString::fromUtf8(written) << spam;
        };
        row("imap://mail.example.com", 143, Pop3Security::Auto, "imap://mail.example.com");
        row("IMAPS://mail.example.com/", 993, Pop3Security::Tls, "imaps://mail.example.com");
        row("imaps://mail.example.com:1993", 1993, Pop3Security::Tls, "imaps://mail.example.com:1993");
        row("imap+plain://old.example.com", 143, Pop3Security::None, "imap+plain://old.example.com");
        // An explicit imap scheme keeps Auto on 993, as pop3 does on 995.
        row("imap://mail.example.com:993", 993, Pop3Security::Auto, "imap://mail.example.com:993");
        // A bare host on 993 reads as IMAP with TLS and is written as imaps with no port.
        row("mail.example.com:993", 993, Pop3Security::Tls, "imaps://mail.example.com");
        row("mail.example.com:143", 143, Pop3Security::Auto, "imap://mail.example.com");
        // ";auth=*" is accepted for IMAP too and not written back.
        row("imap://;auth=*@[::1]:1143", 1143, Pop3Security::Auto, "imap://[::1]:1143");
        // Where spam goes is said after the server; Junk needs no words.
        row("imaps://mail.example.com/;SPAM=JUNK", 993, Pop3Security::Tls, "imaps://mail.example.com");
        // The SPAM value matches in any letter case and is written upper-case after "/".
        row("imaps://mail.example.com/;spam=trash", 993, Pop3Security::Tls, "imaps://mail.example.com/;SPAM=TRASH",
            ImapSpamAction::Trash);
        row("imap://mail.example.com:1143/;SPAM=DELETE", 1143, Pop3Security::Auto,
            "imap://mail.example.com:1143/;SPAM=DELETE", ImapSpamAction::Delete);
    }
    void imap()
    {
        QFETCH(QString, text);
        QFETCH(int, port);
        QFETCH(Pop3Security, security);
        QFETCH(QString, written);
        QFETCH(ImapSpamAction, spam);
        CServerAddress address;
        QString error;
        QVERIFY2(ParseServerText(text, address, &error), qPrintable(error));
        QCOMPARE(address.protocol, MailProtocol::Imap);
        QCOMPARE(address.spamAction, spam);
        QCOMPARE(int(address.EffectivePort(2110)), port); // a moved POP3 port does not move IMAP
        QCOMPARE(address.security, security);
        QCOMPARE(FormatServerText(address), written);
        CServerAddress again;
        QVERIFY(ParseServerText(written, again));
        QCOMPARE(again, address);
    }

    void malformed_data()
    {
        QTest::addColumn<QString>("text");
        // Refused: empty or blank text, unknown schemes, APOP on IMAP, a missing host, ports
        // outside 1 to 65535 or not all digits, user names, paths, queries, broken or non-IPv6
        // brackets, blanks and control characters inside, and SPAM on POP3, unknown or repeated.
        for (const char* text : {"", "   ", "imapx://mail.example.com", "imap://;AUTH=+APOP@mail.example.com", "http://x", "pop3://", "pop3s://:995",
                                 ":110", "host:", "host:0", "host:65536", "host:99999999", "host:12a", "host:-1",
                                 "host name", "user@host", "host/path", "host?x", "[::1", "[not-v6]:110", "[::1]x",
                                 "1:2:3", "host\nUSER x", "ho\tst", "pop3://bob@host", "pop3://;auth=login@host",
                                 "pop3://;auth=+apop@", "pop3://;auth=+apop@a@b", ";auth=+apop@host",
                                 "pop3://host/;SPAM=TRASH", "imap://host/INBOX", "imap://host/;spam=bin",
                                 "imap://host/;SPAM=TRASH;SPAM=DELETE"}) {
            QTest::newRow(text) << QString::fromUtf8(text);
        }
    }
    void malformed()
    {
        QFETCH(QString, text);
        CServerAddress address;
        // A failing parse must not change any part of the address, which this preset host shows.
        address.host = QStringLiteral("kept");
        QString error;
        QVERIFY(!ParseServerText(text, address, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(address.host, QStringLiteral("kept")); // untouched
    }

    // EffectivePort's argument replaces 110 only when no port is given; a port of its own wins,
    // and pop3s still gives 995.
    void movedPlainPort()
    {
        CServerAddress address;
        QVERIFY(ParseServerText(QStringLiteral("127.0.0.1"), address));
        QCOMPARE(address.EffectivePort(2110), quint16(2110));
        QVERIFY(ParseServerText(QStringLiteral("127.0.0.1:3110"), address));
        QCOMPARE(address.EffectivePort(2110), quint16(3110)); // a port of its own wins
        QVERIFY(ParseServerText(QStringLiteral("pop3s://127.0.0.1"), address));
        QCOMPARE(address.EffectivePort(2110), quint16(995));
    }
};

// Parsing needs no event loop, so no application object is created.
QTEST_APPLESS_MAIN(TestServerAddress)
#include "tst_serveraddress.moc"
