// The IMAP session against a real Dovecot: in the clear, with STARTTLS and
// with TLS from the first byte; logging in, examining INBOX and fetching
// header blocks without changing a flag; and the refusals: a wrong
// password, a certificate nobody vouches for, a server without STARTTLS
// when TLS is required.
#include "imap/ImapSession.h"

#include "DovecotServer.h"
#include "PlainMessages.h"
#include "TestCertificates.h"

#include <QFile>
#include <QTest>

namespace {

const QString kHost = QStringLiteral("127.0.0.1");

} // namespace

Q_DECLARE_METATYPE(CImapSession::Security)

class TestImapSession : public QObject
{
    Q_OBJECT

    CTestCertificates m_ca;
    CTestCertificates::Pair m_good;
    CTestCertificates::Pair m_selfSigned;
    CDovecotServer m_clear; // no TLS at all
    CDovecotServer m_tls;   // STARTTLS on the IMAP port, TLS on the IMAPS port
    // A password that must be quoted.
    const QByteArray m_password = "p\"w d\\1";
    const QList<QByteArray> m_messages{NumberedMessage(1, "Hello"), NumberedMessage(2, "Offer {5}"),
                                       NumberedMessage(3, "Big " + QByteArray(300 * 1024, 'x'))};

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_ca.Make(&error), qPrintable(error));
        const QStringList names{QStringLiteral("DNS:localhost"), QStringLiteral("IP:127.0.0.1")};
        m_good = m_ca.Issue(QStringLiteral("good"), names, &error);
        QVERIFY2(!m_good.certificate.isEmpty(), qPrintable(error));
        m_selfSigned = m_ca.SelfSigned(QStringLiteral("self"), names, &error);
        QVERIFY2(!m_selfSigned.certificate.isEmpty(), qPrintable(error));
        qputenv("SSL_CERT_FILE", QFile::encodeName(m_ca.CaFile()));
        const QMap<QString, QString> users{{QStringLiteral("bob"), QString::fromLatin1(m_password)}};
        QVERIFY2(m_clear.Start(users, &error), qPrintable(error));
        QVERIFY2(m_tls.Start(users, &error, &m_good), qPrintable(error));
        QVERIFY(m_clear.SetMailbox(QStringLiteral("bob"), m_messages));
        QVERIFY(m_tls.SetMailbox(QStringLiteral("bob"), m_messages));
    }

    // Every way in reads the same headers, and none of them sets a flag.
    void screensEveryWayIn_data()
    {
        QTest::addColumn<bool>("tlsServer");
        QTest::addColumn<bool>("imaps");
        QTest::addColumn<CImapSession::Security>("security");
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("clear") << false << false << CImapSession::Security::Auto << false;
        QTest::newRow("STARTTLS") << true << false << CImapSession::Security::Auto << true;
        QTest::newRow("TLS from the first byte") << true << true << CImapSession::Security::Tls << true;
        QTest::newRow("no encryption asked") << true << false << CImapSession::Security::None << false;
    }
    void screensEveryWayIn()
    {
        QFETCH(bool, tlsServer);
        QFETCH(bool, imaps);
        QFETCH(CImapSession::Security, security);
        QFETCH(bool, encrypted);
        CDovecotServer& server = tlsServer ? m_tls : m_clear;
        CImapSession session;
        session.m_nTimeout = 10;
        QVERIFY2(session.Open(kHost, imaps ? server.ImapsPort() : server.ImapPort(), security), qPrintable(session.Error()));
        QCOMPARE(session.IsEncrypted(), encrypted);
        QVERIFY2(session.Login("bob", m_password), qPrintable(session.Error()));
        QVERIFY2(session.Select("INBOX", true), qPrintable(session.Error()));
        QCOMPARE(session.Mailbox().Exists(), 3);
        QVERIFY(session.Mailbox().IsReadOnly());
        QVERIFY(session.Mailbox().UidValidity() > 0);
        QList<CImapHeader> headers;
        QVERIFY2(session.FetchHeaders(headers), qPrintable(session.Error()));
        QCOMPARE(headers.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(headers[i].uid, session.Mailbox().UidOf(i + 1));
            QCOMPARE(headers[i].size, CDovecotServer::Pop3Size(m_messages[i]));
            QVERIFY(!headers[i].flags.contains("\\Seen"));
            if (i < 2)
                QCOMPARE(headers[i].header, HeaderBlockOf(m_messages[i]));
        }
        // The big header is cut at the partial fetch's bound.
        QCOMPARE(headers[2].header.size(), 256 * 1024);
        QVERIFY(HeaderBlockOf(m_messages[2]).startsWith(headers[2].header));

        // Fetching by UID gives just those.
        QList<CImapHeader> one;
        QVERIFY(session.FetchHeaders(one, {headers[1].uid}));
        QCOMPARE(one.size(), 1);
        QCOMPARE(one.first().header, headers[1].header);
        QVERIFY(session.Logout());

        // Still nothing \Seen, in a new session that looks at flags only.
        CImapSession again;
        QVERIFY(again.Open(kHost, imaps ? server.ImapsPort() : server.ImapPort(), security));
        QVERIFY(again.Login("bob", m_password));
        QVERIFY(again.Select("INBOX", true));
        QList<CImapHeader> after;
        QVERIFY(again.FetchHeaders(after));
        for (const CImapHeader& header : after)
            QVERIFY(!header.flags.contains("\\Seen"));
    }

    void refusals()
    {
        {
            CImapSession session;
            session.m_nTimeout = 10;
            QVERIFY(session.Open(kHost, m_clear.ImapPort(), CImapSession::Security::Auto));
            QVERIFY(!session.Login("bob", "wrong"));
            QCOMPARE(session.Error(), QStringLiteral("登入失敗，請檢查帳號與密碼！"));
        }
        {
            // This server spoke TLS before: without STARTTLS nothing is sent.
            CImapSession session;
            session.m_nTimeout = 10;
            QVERIFY(!session.Open(kHost, m_clear.ImapPort(), CImapSession::Security::Auto, true));
            QCOMPARE(session.Error(), QStringLiteral("伺服器不再提供加密連線，為保護密碼沒有登入！"));
        }
    }

    // A certificate nobody vouches for stops the session before anything
    // of the user's goes; pinned, it is let through.
    void untrustedCertificate()
    {
        CDovecotServer server;
        QString error;
        QVERIFY2(server.Start({{QStringLiteral("bob"), QStringLiteral("pw")}}, &error, &m_selfSigned), qPrintable(error));
        CImapSession session;
        session.m_nTimeout = 10;
        QVERIFY(!session.Open(kHost, server.ImapsPort(), CImapSession::Security::Tls));
        QCOMPARE(session.Error(), QStringLiteral("無法驗證伺服器的憑證，沒有登入！"));
        QVERIFY(!session.CertificateProblem().IsEmpty());
        const QByteArray pin = session.CertificateProblem().Sha256();

        CImapSession pinned;
        pinned.m_nTimeout = 10;
        QVERIFY2(pinned.Open(kHost, server.ImapPort(), CImapSession::Security::Auto, true, pin), qPrintable(pinned.Error()));
        QVERIFY(pinned.IsEncrypted());
        QVERIFY(pinned.Login("bob", "pw"));
    }
};

QTEST_GUILESS_MAIN(TestImapSession)
#include "tst_imapsession.moc"
