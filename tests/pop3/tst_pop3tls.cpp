// TLS, capabilities and the login choices of a session, against scripted
// servers, some of which speak TLS with a throw-away authority's certificate.
#include "pop3/Pop3Socket.h"
#include "pop3/Pop3StatusSink.h"
#include "pop3/TlsConfiguration.h"

#include "FakePop3Server.h"
#include "TestCertificates.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// Registers Pop3Error as a Qt metatype so it can be a column type in the data-driven stlsRefused
// test.
Q_DECLARE_METATYPE(Pop3Error)

namespace {

// Sink handed to each socket under test: it keeps every status text and every encryption notice,
// so tests can check what reached the user and that no credential did.
class RecordingSink : public CPop3StatusSink
{
public:
    void ShowText(const QString& text) override { texts << text; }
    void OnEncrypted(const QString& protocol) override { encrypted << protocol; }
    QStringList texts;
    QStringList encrypted;
};

// Every scripted server listens on the loopback address, which is also one of the names the test
// certificates are issued for.
const QString kHost = QStringLiteral("127.0.0.1");
const FakeTurn kGreeting = Say("+OK ready\r\n");
const FakeTurn kOk = Say("+OK\r\n");
// Capability list before TLS: STLS and USER but no SASL mechanism, so outside TLS the socket has
// only USER/PASS to log in with.
const FakeTurn kCapaStls = Say("+OK\r\nTOP\r\nSTLS\r\nUSER\r\n.\r\n");
// What a server lists inside TLS.
const FakeTurn kCapaInside = Say("+OK\r\nTOP\r\nUSER\r\nSASL PLAIN LOGIN\r\n.\r\n");

// Builds the ordered list of command lines a scripted server is expected to have received,
// compared whole against server.Received().
QList<QByteArray> Lines(std::initializer_list<const char*> lines)
{
    QList<QByteArray> list;
    for (const char* line : lines)
        list << QByteArray(line);
    return list;
}

} // namespace

class TestPop3Tls : public QObject
{
    Q_OBJECT

    CTestCertificates m_ca;
    CTestCertificates::Pair m_good;       // issued by the authority for 127.0.0.1
    CTestCertificates::Pair m_selfSigned; // right name, nobody vouches for it

    // Bundles a socket with its recording sink; sink is declared before socket, so it is built
    // first and destroyed last, and the pointer the constructor gives the socket stays valid for
    // the socket's whole life.
    struct Session
    {
        explicit Session(int timeout = 5)
        {
            socket.m_pSink = &sink;
            socket.m_nTimeout = timeout;
        }
        // Defaults bob/pw are what the expected "USER bob", "PASS pw" and AUTH PLAIN lines below
        // are built from.
        bool Login(quint16 port, const CPop3LoginOptions& options, const QByteArray& user = "bob",
                   const QByteArray& password = "pw")
        {
            return socket.Login(kHost, port, user, password, options);
        }
        RecordingSink sink;
        CPop3Socket socket;
    };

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
        // Trusted only through the variable, as OpenSSL tools do.
        qputenv("SSL_CERT_FILE", QFile::encodeName(m_ca.CaFile()));
    }

    void bytesInjectedAfterStlsAreNeverAReply()
    {
        // "+OK" to STLS and, in the same packet, a forged capability list
        // and answers: read as replies, they would shift every later one.
        const FakeTurn injected = SayAndStartTls("+OK begin TLS\r\n+OK\r\nSASL EVIL\r\n.\r\n+OK 99 999\r\n");
        // Turn order: greeting, CAPA, STLS (then the handshake), CAPA inside TLS, AUTH, STAT,
        // QUIT; one turn per expected command, so any extra reply read from the injected bytes
        // would leave later commands answered wrongly.
        CFakePop3Server server({kGreeting, kCapaStls, injected, kCapaInside, kOk, Say("+OK 2 20\r\n"), kOk});
        QVERIFY(server.SetCertificate(m_good.certificate, m_good.key));
        Session s;
        QVERIFY(s.Login(server.Port(), CPop3LoginOptions{}));
        QVERIFY(s.socket.IsEncrypted());
        // PLAIN comes from the capability list asked for inside TLS, and the injected "SASL EVIL"
        // must not appear, so the socket asked again after the handshake rather than reading the
        // injected list.
        QVERIFY(s.socket.Capabilities().HasSasl("PLAIN"));
        QVERIFY(!s.socket.Capabilities().HasSasl("EVIL"));
        int count = 0;
        int size = 0;
        QVERIFY(s.socket.Stat(count, size));
        // The real STAT reply gives 2; taking the injected "+OK 99 999" as this reply would have
        // given 99.
        QCOMPARE(count, 2);
        s.socket.Quit();
        // Inside TLS the password goes as SASL PLAIN: "\0bob\0pw".
        QCOMPARE(server.Received(), Lines({"CAPA", "STLS", "CAPA", "AUTH PLAIN AGJvYgBwdw==", "STAT", "QUIT"}));
        // Exactly one encryption notice, and it names a TLS 1.x protocol.
        QCOMPARE(s.sink.encrypted.size(), 1);
        QVERIFY(s.sink.encrypted[0].startsWith(QStringLiteral("TLS 1.")));
        // No status text may show the password or the base64 credentials that carry it.
        for (const QString& text : s.sink.texts) {
            QVERIFY2(!text.contains(QStringLiteral("AGJvYgBwdw")) && !text.contains(QStringLiteral("pw")),
                     qPrintable(text));
        }
    }

    void stlsRefused_data()
    {
        QTest::addColumn<bool>("required");
        QTest::addColumn<QList<QByteArray>>("sent");
        QTest::addColumn<Pop3Error>("error");
        // Never spoke TLS: the server is taken at its word, as before.
        QTest::newRow("first contact") << false << Lines({"CAPA", "STLS", "USER bob", "PASS pw", "QUIT"})
                                       << Pop3Error::None;
        QTest::newRow("spoke TLS before") << true << Lines({"CAPA", "STLS", "QUIT"}) << Pop3Error::TlsRequired;
    }
    void stlsRefused()
    {
        QFETCH(bool, required);
        QFETCH(QList<QByteArray>, sent);
        QFETCH(Pop3Error, error);
        // STLS is refused, then every later command gets "+OK", so only the list of sent lines
        // tells which path the socket took.
        CFakePop3Server server({kGreeting, kCapaStls, Say("-ERR not now\r\n"), kOk, kOk, kOk});
        Session s;
        CPop3LoginOptions options;
        options.bRequireTls = required;
        // Login succeeds exactly when TLS was not required; with it required the socket sends only
        // QUIT after the refusal.
        QCOMPARE(s.Login(server.Port(), options), !required);
        QCOMPARE(s.socket.LastError(), error);
        s.socket.Quit();
        QCOMPARE(server.Received(), sent);
        if (required)
            QVERIFY(s.sink.texts.contains(QStringLiteral("伺服器不再提供加密連線，為保護密碼已停止登入！")));
    }

    // CAPA offers no STLS while TLS is required: the socket gives up with TlsRequired and sends
    // QUIT without trying STLS or sending the user name.
    void requiredTlsNotOfferedSendsNothing()
    {
        CFakePop3Server server({kGreeting, Say("+OK\r\nUSER\r\n.\r\n"), kOk});
        Session s;
        CPop3LoginOptions options;
        options.bRequireTls = true;
        QVERIFY(!s.Login(server.Port(), options));
        QCOMPARE(s.socket.LastError(), Pop3Error::TlsRequired);
        QCOMPARE(server.Received(), Lines({"CAPA", "QUIT"}));
    }

    // With security None, STLS in the capability list is ignored and the credentials go as
    // USER/PASS on the plain connection.
    void noEncryptionNeverAsksForStls()
    {
        CFakePop3Server server({kGreeting, kCapaStls, kOk, kOk, kOk});
        Session s;
        CPop3LoginOptions options;
        options.security = Pop3Security::None;
        QVERIFY(s.Login(server.Port(), options));
        QVERIFY(!s.socket.IsEncrypted());
        s.socket.Quit();
        QCOMPARE(server.Received(), Lines({"CAPA", "USER bob", "PASS pw", "QUIT"}));
    }

    void handshakeThatNeverCompletesTimesOut()
    {
        // "+OK" to STLS, then nothing: no TLS server behind it.
        CFakePop3Server server({kGreeting, kCapaStls, kOk, Silence()});
        // Time-out of 1 instead of the default 5 keeps the wait short; the timer below only checks
        // the socket gives up within 30000 ms rather than hanging on the silent server.
        Session s(1);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!s.Login(server.Port(), CPop3LoginOptions{}));
        QCOMPARE(s.socket.LastError(), Pop3Error::Tls);
        // A failed handshake leaves the socket disconnected, so no QUIT reaches the server.
        QVERIFY(!s.socket.m_bConnected);
        QCOMPARE(server.Received(), Lines({"CAPA", "STLS"}));
        QVERIFY(s.sink.texts.contains(QStringLiteral("無法建立加密連線（SSL/TLS）！")));
        QVERIFY2(timer.elapsed() < 30000, "the session must give up at its time-out");
    }

    void untrustedCertificateStopsBeforeTheUserName()
    {
        const QList<FakeTurn> script{kGreeting, kCapaStls, SayAndStartTls("+OK\r\n"), kCapaInside, kOk, kOk};
        // Nine turns: the first three serve the first session, which stops in the handshake, and
        // the whole script then serves the second; Received() collects both sessions' lines in one
        // list.
        CFakePop3Server server(script.mid(0, 3) + script); // the first session ends in the handshake
        QVERIFY(server.SetCertificate(m_selfSigned.certificate, m_selfSigned.key));
        Session first;
        QVERIFY(!first.Login(server.Port(), CPop3LoginOptions{}));
        QCOMPARE(first.socket.LastError(), Pop3Error::Certificate);
        QCOMPARE(server.Received(), Lines({"CAPA", "STLS"}));
        // The refused certificate is reported with the host and port it came from, the certificate
        // itself, its 32-byte SHA-256 digest and a reason text checked for a fixed phrase.
        const CCertificateProblem& problem = first.socket.CertificateProblem();
        QCOMPARE(problem.strHost, kHost);
        QCOMPARE(problem.nPort, server.Port());
        QVERIFY(problem.certificate.subjectInfo(QSslCertificate::CommonName).contains(QStringLiteral("self")));
        QCOMPARE(problem.Sha256().size(), 32);
        QVERIFY2(problem.ReasonText().contains(QStringLiteral("自行簽署")), qPrintable(problem.ReasonText()));

        // Trusted by its digest, the same certificate goes through.
        Session second;
        CPop3LoginOptions options;
        // Trusting that exact digest lets the second session accept the same self-signed
        // certificate; mid(2) skips the first session's CAPA and STLS.
        options.trustedSha256 = problem.Sha256();
        QVERIFY(second.Login(server.Port(), options));
        QVERIFY(second.socket.IsEncrypted());
        QCOMPARE(server.Received().mid(2), Lines({"CAPA", "STLS", "CAPA", "AUTH PLAIN AGJvYgBwdw=="}));
    }

    // A 32-byte trusted digest that matches another certificate does not override the failed
    // check: nothing is sent after STLS.
    void anotherTrustedDigestDoesNotHelp()
    {
        CFakePop3Server server({kGreeting, kCapaStls, SayAndStartTls("+OK\r\n"), kCapaInside, kOk});
        QVERIFY(server.SetCertificate(m_selfSigned.certificate, m_selfSigned.key));
        Session s;
        CPop3LoginOptions options;
        options.trustedSha256 = QByteArray(32, 'x');
        QVERIFY(!s.Login(server.Port(), options));
        QCOMPARE(s.socket.LastError(), Pop3Error::Certificate);
        QCOMPARE(server.Received(), Lines({"CAPA", "STLS"}));
    }

    void utf8IsAskedForWhenOffered_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("accepted") << QByteArray("+OK UTF8 enabled\r\n") << true;
        QTest::newRow("refused") << QByteArray("-ERR not here\r\n") << false;
    }
    // When CAPA lists UTF8 the socket sends UTF8 before USER; a "-ERR" answer only leaves IsUtf8
    // false and the login goes on with USER/PASS.
    void utf8IsAskedForWhenOffered()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, utf8);
        CFakePop3Server server({kGreeting, Say("+OK\r\nUTF8\r\nUSER\r\n.\r\n"), Say(answer), kOk, kOk, kOk});
        Session s;
        QVERIFY(s.Login(server.Port(), CPop3LoginOptions{}));
        QCOMPARE(s.socket.IsUtf8(), utf8);
        s.socket.Quit();
        QCOMPARE(server.Received(), Lines({"CAPA", "UTF8", "USER bob", "PASS pw", "QUIT"}));
    }

    // The greeting carries a timestamp in angle brackets and CAPA is refused; with bApop set the
    // socket sends APOP with a digest instead of USER/PASS, and the sink shows the command with
    // the digest replaced by "****".
    void apopSendsTheDigestOfTheGreetingsTimestamp()
    {
        // The example of RFC 1939, section 7.
        CFakePop3Server server({Say("+OK POP3 server ready <1896.697170952@dbc.mtview.ca.us>\r\n"), Say("-ERR\r\n"),
                                kOk, kOk});
        Session s;
        CPop3LoginOptions options;
        options.bApop = true;
        QVERIFY(s.Login(server.Port(), options, "mrose", "tanstaaf"));
        s.socket.Quit();
        QCOMPARE(server.Received(), Lines({"CAPA", "APOP mrose c4c9334bac560ecc979e58001b3e22fb", "QUIT"}));
        QVERIFY(s.sink.texts.contains(QStringLiteral("APOP mrose ****")));
    }

    // APOP is asked for but the greeting has no timestamp: login fails with NoApop and the socket
    // quits rather than falling back to sending the password.
    void apopWithoutATimestampSendsNoPassword()
    {
        CFakePop3Server server({kGreeting, Say("-ERR\r\n"), kOk});
        Session s;
        CPop3LoginOptions options;
        options.bApop = true;
        QVERIFY(!s.Login(server.Port(), options));
        QCOMPARE(s.socket.LastError(), Pop3Error::NoApop);
        QCOMPARE(server.Received(), Lines({"CAPA", "QUIT"}));
    }

    // Worked size: "\0bob\0" plus 300 bytes is 305 bytes, 408 base64 characters, too long for
    // "AUTH PLAIN " within 255 bytes, so the socket sends "AUTH PLAIN" alone, waits for "+ " and
    // then sends the response on its own line.
    void longPlainCredentialsWaitForTheGoAhead()
    {
        // An AUTH line may hold 255 bytes; longer credentials follow "+ ".
        const QByteArray password(300, 'p');
        CFakePop3Server server({kGreeting, kCapaStls, SayAndStartTls("+OK\r\n"), kCapaInside, Say("+ \r\n"), kOk, kOk});
        QVERIFY(server.SetCertificate(m_good.certificate, m_good.key));
        Session s;
        QVERIFY(s.Login(server.Port(), CPop3LoginOptions{}, "bob", password));
        s.socket.Quit();
        const QByteArray response = (QByteArray(1, '\0') + "bob" + '\0' + password).toBase64();
        // mid(3) skips CAPA, STLS and the CAPA inside TLS.
        QCOMPARE(server.Received().mid(3), (QList<QByteArray>{"AUTH PLAIN", response, "QUIT"}));
    }

    void trustStoreTakesTheEnvironmentsAuthorities()
    {
        // Whatever way the test ends, the guard puts SSL_CERT_FILE back and clears SSL_CERT_DIR,
        // so later tests still trust the authority.
        const auto restore = qScopeGuard([this]() {
            qputenv("SSL_CERT_FILE", QFile::encodeName(m_ca.CaFile()));
            qunsetenv("SSL_CERT_DIR");
        });
        QFile file(m_ca.CaFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QSslCertificate authority(file.readAll());

        // The configuration asks for TLS 1.2 or later and verifies the peer.
        const QSslConfiguration byFile = Pop3TlsConfiguration();
        QCOMPARE(byFile.protocol(), QSsl::TlsV1_2OrLater);
        QCOMPARE(byFile.peerVerifyMode(), QSslSocket::VerifyPeer);
        QVERIFY(byFile.caCertificates().contains(authority));
        // The system's own authorities stay trusted beside it.
        QVERIFY(byFile.caCertificates().size() > 1 || QSslConfiguration::systemCaCertificates().isEmpty());

        // A folder named by SSL_CERT_DIR (one of a ':' list) counts the same.
        QTemporaryDir folder;
        QVERIFY(QFile::copy(m_ca.CaFile(), folder.filePath(QStringLiteral("test-ca.pem"))));
        qunsetenv("SSL_CERT_FILE");
        // The first entry names no folder, so the authority is found only if every entry of the
        // list is searched.
        qputenv("SSL_CERT_DIR", QFile::encodeName(QStringLiteral("/nonexistent:") + folder.path()));
        QVERIFY(Pop3TlsConfiguration().caCertificates().contains(authority));

        qunsetenv("SSL_CERT_DIR");
        // With neither variable set, the test authority is no longer trusted.
        QVERIFY(!Pop3TlsConfiguration().caCertificates().contains(authority));
    }

    // Rows feed CPop3Capabilities::Parse raw replies: names match in any letter case, with blanks
    // and tabs trimmed or used as separators, SASL mechanisms come back upper-cased, names only
    // count as whole words, and a reply without the terminating "." line is still parsed.
    void capabilities_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("stls");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QByteArrayList>("sasl");
        QTest::newRow("typical") << QByteArray("+OK\r\nTOP\r\nUIDL\r\nSTLS\r\nSASL PLAIN LOGIN\r\nUTF8 USER\r\n")
                                 << true << true << QByteArrayList{"PLAIN", "LOGIN"};
        QTest::newRow("letter case and blanks") << QByteArray("+OK list\r\n  stls \r\nsasl\tplain  xoauth2\r\n")
                                                << true << false << QByteArrayList{"PLAIN", "XOAUTH2"};
        QTest::newRow("empty") << QByteArray("+OK\r\n") << false << false << QByteArrayList{};
        QTest::newRow("names inside other words") << QByteArray("+OK\r\nXSTLS\r\nUTF8X\r\nSASLPLAIN\r\n")
                                                  << false << false << QByteArrayList{};
    }
    void capabilities()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, stls);
        QFETCH(bool, utf8);
        QFETCH(QByteArrayList, sasl);
        const CPop3Capabilities caps = CPop3Capabilities::Parse(reply);
        QCOMPARE(caps.bStls, stls);
        QCOMPARE(caps.bUtf8, utf8);
        QCOMPARE(caps.saslMechanisms, sasl);
    }
};

// Gives the tests a QCoreApplication without a GUI, which the sockets and scripted servers run in.
QTEST_GUILESS_MAIN(TestPop3Tls)
#include "tst_pop3tls.moc"
