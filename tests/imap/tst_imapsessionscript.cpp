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

// Logged in (AUTHENTICATE PLAIN with its initial response, A1) to a server
// that can do `capabilities` and INBOX examined (A2) with `exists` messages.
QList<FakeTurn> Ready(int exists, const QByteArray& capabilities = "IMAP4rev1")
{
    return {kGreeting, Say("A1 OK [CAPABILITY " + capabilities + "] in\r\n"),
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

    // Spam leaves the inbox by UID MOVE where the server has it; without,
    // by UID COPY, \Deleted and UID EXPUNGE of exactly those UIDs; without
    // UIDPLUS they are only flagged. Never a plain EXPUNGE, which would
    // also remove what another client flagged. COPYUID says where they went,
    // and a server's absurd COPYUID is not believed.
    void takingMessagesOut_data()
    {
        QTest::addColumn<QByteArray>("capabilities");
        QTest::addColumn<bool>("deleteForGood");
        QTest::addColumn<QList<QByteArray>>("replies"); // to A3, A4, ...
        QTest::addColumn<QList<QByteArray>>("commands");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("expunged");
        QTest::addColumn<int>("done");
        QTest::addColumn<quint32>("newUidOf9"); // 0: not said
        const QByteArray moved = "* OK [COPYUID 77 5:6,9 101:103] moved\r\n* 1 EXPUNGE\r\n* 1 EXPUNGE\r\n"
                                 "* 1 EXPUNGE\r\nA3 OK done\r\n";
        QTest::newRow("MOVE") << QByteArray("IMAP4rev1 MOVE UIDPLUS") << false << QList<QByteArray>{moved}
                              << QList<QByteArray>{"A3 UID MOVE 5:6,9 Junk"} << true << true << 3 << 103u;
        QTest::newRow("COPY, UID EXPUNGE")
            << QByteArray("IMAP4rev1 UIDPLUS") << false
            << QList<QByteArray>{"A3 OK [COPYUID 77 5:6,9 101:103] copied\r\n", "A4 OK\r\n",
                                 "* 1 EXPUNGE\r\n* 1 EXPUNGE\r\n* 1 EXPUNGE\r\nA5 OK\r\n"}
            << QList<QByteArray>{"A3 UID COPY 5:6,9 Junk", "A4 UID STORE 5:6,9 +FLAGS.SILENT (\\Deleted)",
                                 "A5 UID EXPUNGE 5:6,9"}
            << true << true << 3 << 103u;
        QTest::newRow("COPY, only flagged")
            << QByteArray("IMAP4rev1") << false << QList<QByteArray>{"A3 OK copied\r\n", "A4 OK\r\n"}
            << QList<QByteArray>{"A3 UID COPY 5:6,9 Junk", "A4 UID STORE 5:6,9 +FLAGS.SILENT (\\Deleted)"} << true
            << false << 3 << 0u;
        QTest::newRow("delete for good")
            << QByteArray("IMAP4rev1 UIDPLUS") << true << QList<QByteArray>{"A3 OK\r\n", "A4 OK\r\n"}
            << QList<QByteArray>{"A3 UID STORE 5:6,9 +FLAGS.SILENT (\\Deleted)", "A4 UID EXPUNGE 5:6,9"} << true
            << true << 3 << 0u;
        QTest::newRow("delete, only flagged")
            << QByteArray("IMAP4rev1") << true << QList<QByteArray>{"A3 OK\r\n"}
            << QList<QByteArray>{"A3 UID STORE 5:6,9 +FLAGS.SILENT (\\Deleted)"} << true << false << 3 << 0u;
        QTest::newRow("absurd COPYUID")
            << QByteArray("IMAP4rev1 MOVE UIDPLUS") << false
            << QList<QByteArray>{"* OK [COPYUID 77 1:4294967295 1:4294967295] moved\r\nA3 OK done\r\n"}
            << QList<QByteArray>{"A3 UID MOVE 5:6,9 Junk"} << true << true << 3 << 0u;
        QTest::newRow("refused") << QByteArray("IMAP4rev1 MOVE") << false
                                 << QList<QByteArray>{"A3 NO [TRYCREATE] no such folder\r\n"}
                                 << QList<QByteArray>{"A3 UID MOVE 5:6,9 Junk"} << false << true << 0 << 0u;
    }
    void takingMessagesOut()
    {
        QFETCH(QByteArray, capabilities);
        QFETCH(bool, deleteForGood);
        QFETCH(QList<QByteArray>, replies);
        QFETCH(QList<QByteArray>, commands);
        QFETCH(bool, ok);
        QFETCH(bool, expunged);
        QFETCH(int, done);
        QFETCH(quint32, newUidOf9);
        QList<FakeTurn> script = Ready(3, capabilities);
        for (const QByteArray& reply : replies)
            script << Say(reply);
        CFakePop3Server server(script);
        CImapSession session;
        QVERIFY(OpenReady(session, server));
        QList<quint32> taken;
        bool wasExpunged = !expunged;
        CImapCopied copied;
        const bool result = deleteForGood ? session.DeleteMessages({9, 5, 6}, taken, wasExpunged)
                                          : session.MoveMessages({9, 5, 6}, "Junk", taken, copied, wasExpunged);
        QCOMPARE(result, ok);
        QCOMPARE(server.Received().mid(2), commands);
        QCOMPARE(int(taken.size()), done);
        if (ok)
            QCOMPARE(wasExpunged, expunged);
        QCOMPARE(copied.uidOf.value(9), newUidOf9);
        QCOMPARE(copied.validity, newUidOf9 ? 77u : 0u);
    }

    // The folders: LIST asks for the special-use attributes where the server
    // can; a folder made for spam is marked as such where the server takes it.
    void findingAndMakingFolders()
    {
        {
            QList<FakeTurn> script = Ready(0, "IMAP4rev1 LIST-EXTENDED SPECIAL-USE");
            script << Say("* LIST (\\HasNoChildren) \"/\" INBOX\r\n* LIST (\\Junk) \"/\" \"Bulk\"\r\n"
                          "* LIST (\\Trash) \"/\" {7}\r\nDeleted\r\nA3 OK\r\n");
            CFakePop3Server server(script);
            CImapSession session;
            QVERIFY(OpenReady(session, server));
            CImapFolders folders;
            QVERIFY(session.FindFolders(folders));
            QCOMPARE(server.Received().value(2), QByteArray("A3 LIST \"\" \"*\" RETURN (SPECIAL-USE)"));
            QCOMPARE(folders.junk.name, QByteArray("Bulk"));
            QCOMPARE(folders.trash.name, QByteArray("Deleted"));
        }
        for (const QByteArray& capabilities : {QByteArray("IMAP4rev1 CREATE-SPECIAL-USE"), QByteArray("IMAP4rev1")}) {
            QList<FakeTurn> script = Ready(0, capabilities);
            script << Say("A3 OK\r\n");
            CFakePop3Server server(script);
            CImapSession session;
            QVERIFY(OpenReady(session, server));
            QVERIFY(session.CreateFolder("Junk", "\\Junk"));
            QCOMPARE(server.Received().value(2), capabilities.contains("CREATE-SPECIAL-USE")
                                                     ? QByteArray("A3 CREATE Junk (USE (\\Junk))")
                                                     : QByteArray("A3 CREATE Junk"));
        }
    }

    // Whole messages for the copies, peeked; a message the server does not
    // send is simply missing.
    void fetchingWholeMessages()
    {
        const QByteArray message = "Subject: x\r\n\r\nbody\r\n";
        QList<FakeTurn> script = Ready(2);
        script << Say("* 1 FETCH (UID 5 BODY[] {" + QByteArray::number(message.size()) + "}\r\n" + message
                      + ")\r\n* 2 FETCH (UID 99 BODY[] \"not asked\")\r\nA3 OK\r\n");
        CFakePop3Server server(script);
        CImapSession session;
        QVERIFY(OpenReady(session, server));
        QHash<quint32, QByteArray> messages;
        QVERIFY(session.FetchMessages({5, 6}, messages));
        QCOMPARE(server.Received().value(2), QByteArray("A3 UID FETCH 5:6 (UID BODY.PEEK[])"));
        QCOMPARE(messages.keys(), QList<quint32>{5});
        QCOMPARE(messages.value(5), message);
    }
};

QTEST_GUILESS_MAIN(TestImapSessionScript)
#include "tst_imapsessionscript.moc"
