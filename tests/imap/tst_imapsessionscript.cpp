// The IMAP session against scripted servers: what a real server would not
// do, or not on request. Commands are tagged A1, A2, ... in order.
#include "imap/ImapSession.h"

#include "FakePop3Server.h"
#include "TestCertificates.h"

#include <QFile>
#include <QTest>

namespace {

const QString kHost = QStringLiteral("127.0.0.1");
const FakeTurn kGreeting = Say("* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR] ready\r\n");

QByteArray Fetch(int number, quint32 uid, const QByteArray& header)
{
    return "* " + QByteArray::number(number) + " FETCH (UID " + QByteArray::number(uid) + " RFC822.SIZE 100 FLAGS () "
        + "BODY[HEADER]<0> {" + QByteArray::number(header.size()) + "}\r\n" + header + ")\r\n";
}

// Logged in (AUTHENTICATE PLAIN with its initial response, A1) and INBOX
// examined (A2) with `exists` messages.
QList<FakeTurn> Ready(int exists)
{
    return {kGreeting, Say("A1 OK [CAPABILITY IMAP4rev1] in\r\n"),
            Say("* " + QByteArray::number(exists) + " EXISTS\r\n* OK [UIDVALIDITY 7] v\r\nA2 OK [READ-ONLY] done\r\n")};
}

bool OpenReady(CImapSession& session, CFakePop3Server& server)
{
    session.m_nTimeout = 5;
    return session.Open(kHost, server.Port(), CImapSession::Security::Auto) && session.Login("bob", "pw")
        && session.Select("INBOX", true);
}

} // namespace

class TestImapSessionScript : public QObject
{
    Q_OBJECT

    CTestCertificates m_ca;
    CTestCertificates::Pair m_good;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_ca.Make(&error), qPrintable(error));
        m_good = m_ca.Issue(QStringLiteral("good"), {QStringLiteral("IP:127.0.0.1")}, &error);
        QVERIFY2(!m_good.certificate.isEmpty(), qPrintable(error));
        qputenv("SSL_CERT_FILE", QFile::encodeName(m_ca.CaFile()));
    }

    // Whatever comes with the server's OK to STARTTLS is never read as an
    // answer: here a forged capability list and a forged OK for the next tag.
    void bytesInjectedAfterStartTlsAreNeverAnswers()
    {
        CFakePop3Server server({Say("* OK [CAPABILITY IMAP4rev1 STARTTLS AUTH=PLAIN SASL-IR] ready\r\n"),
                                SayAndStartTls("A1 OK begin TLS\r\n* CAPABILITY IMAP4rev1 AUTH=EVIL\r\nA2 OK forged\r\n"),
                                Say("* CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR\r\nA2 OK\r\n"),
                                Say("A3 OK [CAPABILITY IMAP4rev1] in\r\n")});
        QVERIFY(server.SetCertificate(m_good.certificate, m_good.key));
        CImapSession session;
        session.m_nTimeout = 5;
        QVERIFY2(session.Open(kHost, server.Port(), CImapSession::Security::Auto), qPrintable(session.Error()));
        QVERIFY(session.IsEncrypted());
        QVERIFY(session.Capabilities().bSaslPlain);
        QVERIFY(!session.Capabilities().all.contains("AUTH=EVIL"));
        QVERIFY(session.Login("bob", "pw"));
        QCOMPARE(server.Received().value(2), QByteArray("A3 AUTHENTICATE PLAIN AGJvYgBwdw=="));
    }

    // Without AUTH=PLAIN the session logs in with LOGIN; a password that is
    // no atom and cannot be quoted goes as a literal, after the server's "+".
    void loginWithALiteral()
    {
        CFakePop3Server server({Say("* OK [CAPABILITY IMAP4rev1] ready\r\n"), Say("+ go on\r\n"),
                                Say("A1 OK [CAPABILITY IMAP4rev1] in\r\n")});
        CImapSession session;
        session.m_nTimeout = 5;
        QVERIFY(session.Open(kHost, server.Port(), CImapSession::Security::None));
        QVERIFY2(session.Login("bob", "密碼"), qPrintable(session.Error()));
        QCOMPARE(server.Received(), (QList<QByteArray>{"A1 LOGIN bob {6}", "密碼"}));
    }

    // A refusal says so; the server's [ALERT] is kept for the user.
    void refusedLoginKeepsTheAlert()
    {
        CFakePop3Server server({kGreeting, Say("A1 NO [ALERT] Use an app password for this account\r\n")});
        CImapSession session;
        session.m_nTimeout = 5;
        QVERIFY(session.Open(kHost, server.Port(), CImapSession::Security::None));
        QVERIFY(!session.Login("bob", "pw"));
        QCOMPARE(session.Error(), QStringLiteral("登入失敗，請檢查帳號與密碼！"));
        QCOMPARE(session.Mailbox().Alerts(), QStringList{QStringLiteral("Use an app password for this account")});
    }

    void loginDisabledSendsNothing()
    {
        CFakePop3Server server({Say("* OK [CAPABILITY IMAP4rev1 LOGINDISABLED] ready\r\n")});
        CImapSession session;
        session.m_nTimeout = 5;
        QVERIFY(session.Open(kHost, server.Port(), CImapSession::Security::None));
        QVERIFY(!session.Login("bob", "pw"));
        QVERIFY(server.Received().isEmpty());
    }

    // Unsolicited answers inside a UID FETCH update the mailbox and make no
    // row; an escaped quote and "{5}" in a quoted string are text.
    void unsolicitedAnswersInsideAFetch()
    {
        const QByteArray header = "Subject: \"quoted\" {5}\r\n\r\n";
        QList<FakeTurn> script = Ready(3);
        script << Say("* 2 FETCH (FLAGS (\\Seen))\r\n* 3 EXPUNGE\r\n* 1 FETCH (ENVELOPE (NIL \"a \\\"b\\\" {5}\"))\r\n"
                      + Fetch(1, 5, header) + "A3 OK done\r\n");
        CFakePop3Server server(script);
        CImapSession session;
        QVERIFY(OpenReady(session, server));
        QList<CImapHeader> headers;
        QVERIFY2(session.FetchHeaders(headers), qPrintable(session.Error()));
        QCOMPARE(headers.size(), 1);
        QCOMPARE(headers.first().uid, 5u);
        QCOMPARE(headers.first().header, header);
        QCOMPARE(session.Mailbox().Exists(), 2);
    }

    // BYE in the middle of a fetch, then the server is gone: a failure,
    // never a short mailbox reported as whole.
    void byeInTheMiddleOfAFetch()
    {
        QList<FakeTurn> script = Ready(2);
        script << SayAndClose(Fetch(1, 5, "Subject: a\r\n\r\n") + "* BYE shutting down\r\n");
        CFakePop3Server server(script);
        CImapSession session;
        QVERIFY(OpenReady(session, server));
        QList<CImapHeader> headers;
        QVERIFY(!session.FetchHeaders(headers));
        QVERIFY(session.Mailbox().SaidBye());
        QCOMPARE(session.Error(), QStringLiteral("伺服器沒有回應！"));
    }

    // A header of 1 MiB where 256 KiB were asked for is cut short; absurd
    // literal sizes end the session.
    void oversizedAnswers()
    {
        {
            const QByteArray big = "Subject: " + QByteArray(1024 * 1024, 'x') + "\r\n\r\n";
            QList<FakeTurn> script = Ready(1);
            script << Say(Fetch(1, 9, big) + "A3 OK done\r\n");
            CFakePop3Server server(script);
            CImapSession session;
            QVERIFY(OpenReady(session, server));
            QList<CImapHeader> headers;
            QVERIFY(session.FetchHeaders(headers));
            QCOMPARE(headers.size(), 1);
            QCOMPARE(headers.first().header.size(), 256 * 1024);
        }
        for (const char* size : {"-5", "99999999999"}) {
            QList<FakeTurn> script = Ready(1);
            script << Say("* 1 FETCH (UID 9 BODY[HEADER]<0> {" + QByteArray(size) + "}\r\nabc)\r\nA3 OK done\r\n");
            CFakePop3Server server(script);
            CImapSession session;
            QVERIFY(OpenReady(session, server));
            QList<CImapHeader> headers;
            QVERIFY(!session.FetchHeaders(headers));
            QVERIFY2(session.Error().startsWith(QStringLiteral("伺服器沒有回應！（")), qPrintable(session.Error()));
        }
    }
};

QTEST_GUILESS_MAIN(TestImapSessionScript)
#include "tst_imapsessionscript.moc"
