// The POP3 session against a real Dovecot on 127.0.0.1.
#include "analysis/HeaderParser.h"
#include "analysis/Pop3Message.h"
#include "pop3/Pop3Socket.h"

#include "DovecotServer.h"

#include <QTest>

namespace {

const QString kHost = QStringLiteral("127.0.0.1");

// Three messages with LF line ends: the second has encoded-word From and Subject headers and body
// lines made of dots, the third a header line starting with a dot and a 5000-byte body line. init
// loads them into the first account before each test, and deleteIsFinalOnlyAfterQuit compares the
// stored bytes with them.
QList<QByteArray> SampleMessages()
{
    return {
        "From: Alice <alice@example.org>\nTo: Bob <bob@example.org>\nSubject: Lunch?\n"
        "Date: Tue, 06 Nov 2007 10:00:00 +0800\n\nSee you at noon.\n",
        "From: =?big5?B?pKSk5Q==?= <promo@spam.example>\nTo: bob@example.org\n"
        "Subject: =?utf-8?B?5YWN6LK76LSI5ZOB?=\nDate: Wed, 07 Nov 2007 11:00:00 +0000\n\n"
        "Buy now.\n.\n..\nline after dots\n",
        "From: carol@example.net\nSubject: three\n.hidden: header starting with a dot\n\n"
        + QByteArray(5000, 'b') + "\n",
    };
}

} // namespace

class TestPop3Dovecot : public QObject
{
    Q_OBJECT

private:
    // One server serves the whole test case: started in initTestCase, stopped in cleanupTestCase,
    // with its mailboxes reset by init before each test function.
    CDovecotServer m_server;

    // The 10 s time-out is set before Login because the login itself waits under it; the defaults
    // are the credentials registered in initTestCase.
    bool Login(CPop3Socket& session, const QByteArray& user = "bob",
               const QByteArray& password = "secret")
    {
        session.m_nTimeout = 10;
        return session.Login(kHost, user, password, m_server.Port());
    }

private slots:
    void initTestCase()
    {
        QString error;
        // Registers two accounts; on failure error is filled and printed with the check.
        QVERIFY2(m_server.Start({{QStringLiteral("bob"), QStringLiteral("secret")},
                                 {QStringLiteral("empty"), QStringLiteral("nothing")}},
                                &error),
                 qPrintable(error));
    }

    void init()
    {
        // Refilling both mailboxes before every test keeps one test's deletions from reaching the
        // next.
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), SampleMessages()));
        QVERIFY(m_server.SetMailbox(QStringLiteral("empty"), {}));
    }

    void cleanupTestCase() { m_server.Stop(); }

    void loginAcceptedAndRefused()
    {
        CPop3Socket good;
        // On failure the server's log text is printed to show why the login was refused.
        QVERIFY2(Login(good), qPrintable(m_server.LogText()));
        good.Quit();

        CPop3Socket bad;
        QVERIFY(!Login(bad, QByteArray("bob"), QByteArray("wrong")));
        QCOMPARE(bad.LastError(), Pop3Error::Negative);
        QVERIFY(!bad.m_bConnected);

        CPop3Socket unknown;
        // An unknown user also fails as Negative, just like a wrong password.
        QVERIFY(!Login(unknown, QByteArray("nobody-here"), QByteArray("x")));
        QCOMPARE(unknown.LastError(), Pop3Error::Negative);
    }

    void statListTopUidl()
    {
        const QList<QByteArray> messages = SampleMessages();
        CPop3Socket session;
        QVERIFY(Login(session));

        int count = 0;
        int size = 0;
        QVERIFY(session.Stat(count, size));
        QCOMPARE(count, 3);
        qint64 total = 0;
        for (const QByteArray& message : messages)
            total += CDovecotServer::Pop3Size(message);
        // Pop3Size gives each message's size as the server counts it, which STAT and LIST must
        // both report.
        QCOMPARE(qint64(size), total);

        QList<quint32> sizes;
        QVERIFY(session.List(sizes));
        QCOMPARE(sizes.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(qint64(sizes[i]), CDovecotServer::Pop3Size(messages[i]));

        QMap<int, QByteArray> ids;
        QVERIFY(session.Uidl(ids));
        // UIDL must list messages 1 to 3, each with its own identifier.
        QCOMPARE(ids.keys(), (QList<int>{1, 2, 3}));
        QCOMPARE(QSet<QByteArray>(ids.begin(), ids.end()).size(), 3);

        QByteArray header;
        // TOP n 0 returns header lines only, with CRLF line ends, without the status line, the
        // blank separator or the body.
        QVERIFY(session.Top(header, 1, 0));
        QCOMPARE(header, QByteArray("From: Alice <alice@example.org>\r\nTo: Bob <bob@example.org>\r\n"
                                    "Subject: Lunch?\r\nDate: Tue, 06 Nov 2007 10:00:00 +0800\r\n"));

        CPop3Message second;
        // GetMessageHeader must decode the encoded words and keep the body out of the raw header
        // text.
        QVERIFY(GetMessageHeader(session, 2, second));
        QCOMPARE(second.m_strSubject, QStringLiteral("免費贈品"));
        QCOMPARE(second.m_strFrom, QStringLiteral("中文 <promo@spam.example>"));
        QVERIFY(!second.m_strRaw.contains("Buy now"));

        // The server doubles a leading dot; it reaches us doubled.
        QVERIFY(session.Top(header, 3, 0));
        QVERIFY(header.contains("\r\n..hidden: header starting with a dot\r\n"));

        QByteArray missing;
        // Message 9 does not exist, so the server's -ERR sets Negative, and the session stays
        // usable for Quit.
        QVERIFY(!session.Top(missing, 9, 0));
        QCOMPARE(session.LastError(), Pop3Error::Negative);
        session.Quit();
    }

    void emptyMailbox()
    {
        CPop3Socket session;
        QVERIFY(Login(session, QByteArray("empty"), QByteArray("nothing")));
        // The -1 starting values show that Stat writes 0 for an empty mailbox.
        int count = -1;
        int size = -1;
        QVERIFY(session.Stat(count, size));
        QCOMPARE(count, 0);
        QCOMPARE(size, 0);
        // The list starts with one entry so the check proves List clears it.
        QList<quint32> sizes{1};
        QVERIFY(session.List(sizes));
        QVERIFY(sizes.isEmpty());
        session.Quit();
    }

    void deleteIsFinalOnlyAfterQuit()
    {
        const QList<QByteArray> messages = SampleMessages();
        {
            // Dropped without QUIT: the mark is forgotten.
            auto* session = new CPop3Socket;
            QVERIFY(Login(*session));
            QVERIFY(session->Dele(2));
            delete session;
        }
        // The wait gives the server time to notice the dropped link and forget the DELE mark.
        QTest::qWait(200);
        QCOMPARE(m_server.Mailbox(QStringLiteral("bob")).size(), 3);

        CPop3Socket session;
        QVERIFY(Login(session));
        QVERIFY(session.Dele(2));
        // A second DELE of a message already marked is refused by the server.
        QVERIFY(!session.Dele(2)); // already marked: -ERR
        session.Quit();
        // QTRY_COMPARE polls until the server has applied the deletion that QUIT committed.
        QTRY_COMPARE(m_server.Mailbox(QStringLiteral("bob")).size(), 2);
        const QList<QByteArray> left = m_server.Mailbox(QStringLiteral("bob"));
        // The first and third messages remain, in their order and byte for byte.
        QCOMPARE(left[0], messages[0]);
        QCOMPARE(left[1], messages[2]);
    }

    void nothingListens()
    {
        CPop3Socket session;
        session.m_nTimeout = 5;
        // Port 1 is expected to have no listener, so the login must fail as Connect.
        QVERIFY(!session.Login(kHost, QByteArray("bob"), QByteArray("secret"), 1));
        QCOMPARE(session.LastError(), Pop3Error::Connect);
    }
};

QTEST_GUILESS_MAIN(TestPop3Dovecot)
#include "tst_pop3dovecot.moc"
