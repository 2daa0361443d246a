// The receive flow over TLS against a real Dovecot that holds a certificate
// from a throw-away authority, trusted through SSL_CERT_FILE only.
#include "data/AppSettings.h"
#include "data/TlsMemory.h"
#include "pop3/CertificateProblem.h"
#include "imap/ImapIdleWatcher.h"
#include "preview/PreviewFlows.h"

#include "DovecotServer.h"
#include "FakePop3Server.h"
#include "PreviewFakes.h"
#include "TestCertificates.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Bare LF line ends; init stores this message twice, so every session sees two messages and nCount
// is 2.
const QByteArray kMessage = "From: alice@example.org\nSubject: hello\nDate: Tue, 06 Nov 2007 10:00:00 +0800\n\nHi.\n";

// Answers certificate questions from a queue and records them, and what the
// server had seen of the user when each was asked.
class CScriptedTrust : public ICertificatePrompt
{
public:
    explicit CScriptedTrust(const CDovecotServer& server) : m_server(server) {}
    bool AskTrust(const CCertificateProblem& problem, bool changed) override
    {
        // userSent tells whether Dovecot had logged bob's login, in the log text from logFrom on,
        // by the time the question came, i.e. whether credentials reached the server before trust
        // was given.
        asked << Asked{problem, changed, m_server.LogText().mid(logFrom).contains(QStringLiteral("user=<bob>"))};
        // Answers are used in order; once the queue is empty every further question is refused.
        return !answers.isEmpty() && answers.takeFirst();
    }
    struct Asked
    {
        CCertificateProblem problem;
        bool changed;
        bool userSent;
    };
    QList<Asked> asked;
    QList<bool> answers;
    qsizetype logFrom = 0; // the server's log before the session

private:
    // Held by reference, so the trust object must not outlive the server it reads the log of.
    const CDovecotServer& m_server;
};

} // namespace

// All tests share one Dovecot started in initTestCase; QtTest runs slots in declaration order,
// which stlsUpgradesThePlainPortAndIsRemembered and the final test depend on.
class TestPreviewTls : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    CTestCertificates m_ca;
    CTestCertificates::Pair m_good;
    CTestCertificates::Pair m_wrongName;
    CTestCertificates::Pair m_otherWrongName;
    CDovecotServer m_server;

    struct Fixture
    {
        explicit Fixture(const CDovecotServer& server) : flows(rows, host, prompts), trust(server)
        {
            flows.SetPort(server.Port());
            // Set in the body, after every member, trust included, has been constructed.
            flows.SetCertificatePrompt(&trust);
        }
        CFlowResult Preview(const QString& server)
        {
            // No port in the server text here, so the one from SetPort is used.
            return flows.PreviewMail(server, 10, QByteArray("bob"), QByteArray("secret"));
        }
        CFakeRows rows;
        CFakeHost host;
        CScriptedPrompts prompts;
        CPreviewFlows flows;
        CScriptedTrust trust;
    };

    // The pop3s scheme with the TLS port asks for TLS from the first byte.
    QString Pop3s() const { return QStringLiteral("pop3s://127.0.0.1:%1").arg(m_server.TlsPort()); }

private slots:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        QString error;
        // An empty key from Issue means it failed, with the reason in error.
        QVERIFY2(m_ca.Make(&error), qPrintable(error));
        m_good = m_ca.Issue(QStringLiteral("good"), {QStringLiteral("DNS:localhost"), QStringLiteral("IP:127.0.0.1")},
                            &error);
        QVERIFY2(!m_good.key.isEmpty(), qPrintable(error));
        m_wrongName = m_ca.Issue(QStringLiteral("wrong"), {QStringLiteral("DNS:wrong.example")}, &error);
        QVERIFY2(!m_wrongName.key.isEmpty(), qPrintable(error));
        m_otherWrongName = m_ca.Issue(QStringLiteral("other"), {QStringLiteral("DNS:other.example")}, &error);
        QVERIFY2(!m_otherWrongName.key.isEmpty(), qPrintable(error));
        // Set before Dovecot starts and before any TLS session in this process.
        qputenv("SSL_CERT_FILE", QFile::encodeName(m_ca.CaFile()));
        QVERIFY2(m_server.Start({{QStringLiteral("bob"), QStringLiteral("secret")}}, &error, &m_good),
                 qPrintable(error));
    }
    void init()
    {
        settings::WriteInt(settings::kAutoPurge, 0);
        // Resets bob's mailbox to two messages, because imapBothForms deletes one.
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), {kMessage, kMessage}));
    }

    void implicitTls()
    {
        Fixture f(m_server);
        const CFlowResult result = f.Preview(Pop3s());
        QVERIFY2(!result.bFailed, qPrintable(result.strFailure));
        QCOMPARE(result.nCount, 2);
        QVERIFY2(result.strSecurity.startsWith(QStringLiteral("TLS 1.")), qPrintable(result.strSecurity));
        QVERIFY(f.host.statusTexts.contains(previewtext::kConnected + previewtext::EncryptedSuffix(result.strSecurity)));
        // A verifying certificate never reaches the prompt.
        QVERIFY(f.trust.asked.isEmpty());
    }

    void stlsUpgradesThePlainPortAndIsRemembered()
    {
        Fixture f(m_server);
        // Earlier tests used only the TLS port, so the plain port is not yet marked; the later
        // test relies on this one marking it.
        QVERIFY(!CTlsMemory().HasSpokenTls(QStringLiteral("127.0.0.1"), m_server.Port()));
        const CFlowResult result = f.Preview(QStringLiteral("127.0.0.1"));
        QVERIFY2(!result.bFailed, qPrintable(result.strFailure));
        QCOMPARE(result.nCount, 2);
        QVERIFY(result.strSecurity.startsWith(QStringLiteral("TLS 1.")));
        QVERIFY(CTlsMemory().HasSpokenTls(QStringLiteral("127.0.0.1"), m_server.Port()));
    }

    // IMAP accounts under the same rules: TLS from the first byte on the
    // imaps port, STARTTLS on the plain one, both verified against the test
    // authority; a deletion (moving to Junk) goes the same way.
    void imapBothForms_data()
    {
        QTest::addColumn<bool>("implicit");
        QTest::newRow("imaps") << true;
        QTest::newRow("imap with STARTTLS") << false;
    }
    void imapBothForms()
    {
        QFETCH(bool, implicit);
        Fixture f(m_server);
        const QString server = implicit ? QStringLiteral("imaps://127.0.0.1:%1").arg(m_server.ImapsPort())
                                        : QStringLiteral("imap://127.0.0.1:%1").arg(m_server.ImapPort());
        const CFlowResult result = f.Preview(server);
        QVERIFY2(!result.bFailed, qPrintable(result.strFailure));
        QCOMPARE(result.nCount, 2);
        QVERIFY2(result.strSecurity.startsWith(QStringLiteral("TLS 1.")), qPrintable(result.strSecurity));
        QVERIFY(f.trust.asked.isEmpty());
        // Ticking row 0 and answering yes deletes one message; the mailbox check afterwards shows
        // it left INBOX on the server.
        f.rows.TickRow(0);
        f.prompts.answers = {true};
        const CFlowResult deleted = f.flows.DeleteChecked(server, 10, "bob", "secret");
        QVERIFY2(!deleted.bFailed, qPrintable(deleted.strFailure));
        QCOMPARE(deleted.nCount, 1);
        QVERIFY(deleted.strSecurity.startsWith(QStringLiteral("TLS 1.")));
        QCOMPARE(m_server.Mailbox(QStringLiteral("bob")).size(), 1);
    }

    // The connection that idles on INBOX speaks TLS the same two ways, and
    // sends the login only inside it.
    void idleWatcherBothForms()
    {
        QFETCH(bool, implicit);
        CServerAddress address;
        QVERIFY(ParseServerText(implicit ? QStringLiteral("imaps://127.0.0.1:%1").arg(m_server.ImapsPort())
                                         : QStringLiteral("imap://127.0.0.1:%1").arg(m_server.ImapPort()),
                                address));
        CImapIdleWatcher watcher;
        // Short timings keep the retry loop within the 10-second wait.
        watcher.SetTimings(CImapIdleWatcher::kReidleMs, 100, 400);
        watcher.Start(address, "bob", "secret");
        QTRY_VERIFY_WITH_TIMEOUT(watcher.IsIdling(), 10000);
        // One connection means it reached IDLE without retrying.
        QCOMPARE(watcher.Connections(), 1);
        QVERIFY(watcher.Problem().isEmpty());
    }
    // Reuses the imaps and STARTTLS rows of imapBothForms.
    void idleWatcherBothForms_data() { imapBothForms_data(); }

    // A certificate that does not verify is never idled with and never
    // asked about from there: it says why and tries again later.
    void idleWatcherRefusesAnUnverifiedCertificate()
    {
        QString error;
        QVERIFY2(m_server.SetCertificate(m_wrongName, &error), qPrintable(error));
        // The guard puts the good certificate back even when a QVERIFY returns early, so later
        // tests see a verifying server.
        auto restore = qScopeGuard([this]() { m_server.SetCertificate(m_good, nullptr); });
        CServerAddress address;
        QVERIFY(ParseServerText(QStringLiteral("imaps://127.0.0.1:%1").arg(m_server.ImapsPort()), address));
        CImapIdleWatcher watcher;
        watcher.SetTimings(CImapIdleWatcher::kReidleMs, 100, 400);
        watcher.Start(address, "bob", "secret");
        // Two or more connections show that it retried after the refusal instead of stopping or
        // prompting.
        QTRY_VERIFY_WITH_TIMEOUT(watcher.Connections() >= 2, 10000);
        QVERIFY(!watcher.IsIdling());
        QCOMPARE(watcher.Problem(), previewtext::kCertificateRefused);
    }

    void noEncryptionStaysPlain()
    {
        Fixture f(m_server);
        // This scheme forbids any TLS upgrade, so strSecurity stays empty.
        const CFlowResult result = f.Preview(QStringLiteral("pop3+plain://127.0.0.1"));
        QVERIFY2(!result.bFailed, qPrintable(result.strFailure));
        QCOMPARE(result.nCount, 2);
        QVERIFY(result.strSecurity.isEmpty());
    }

    // The four sessions share the pin kept by CTlsMemory, so their order matters: refuse, trust,
    // reuse, then a changed certificate.
    void certificateWithTheWrongNameIsAskedAboutAndPinned()
    {
        QString error;
        QVERIFY2(m_server.SetCertificate(m_wrongName, &error), qPrintable(error));
        auto restore = qScopeGuard([this]() { m_server.SetCertificate(m_good, nullptr); });

        // Cancel: the session fails, nothing is pinned.
        {
            Fixture f(m_server);
            f.trust.answers = {false};
            const CFlowResult result = f.Preview(Pop3s());
            QVERIFY(result.bFailed);
            QCOMPARE(result.strFailure, previewtext::kCertificateRefused);
            QCOMPARE(f.trust.asked.size(), 1);
            // Nothing is stored for this host and TLS port after a refusal.
            QVERIFY(CTlsMemory().TrustedCertificate(QStringLiteral("127.0.0.1"), m_server.TlsPort()).isEmpty());
        }
        // Trust: asked once, nothing of the user sent before the answer.
        {
            Fixture f(m_server);
            f.trust.answers = {true};
            // Only log lines written after this point count toward userSent.
            f.trust.logFrom = m_server.LogText().size();
            const CFlowResult result = f.Preview(Pop3s());
            QVERIFY2(!result.bFailed, qPrintable(result.strFailure));
            QCOMPARE(result.nCount, 2);
            QCOMPARE(f.trust.asked.size(), 1);
            const CScriptedTrust::Asked& asked = f.trust.asked[0];
            QVERIFY(!asked.changed);
            QVERIFY(!asked.userSent);
            QCOMPARE(asked.problem.nPort, m_server.TlsPort());
            // The reason is checked in the program's own Chinese wording for a name problem.
            QVERIFY2(asked.problem.ReasonText().contains(QStringLiteral("名稱")), qPrintable(asked.problem.ReasonText()));
            QVERIFY(asked.problem.certificate.subjectInfo(QSslCertificate::CommonName).contains(QStringLiteral("wrong")));
        }
        // The pin holds in a later session: no question.
        {
            Fixture f(m_server);
            QVERIFY(!f.Preview(Pop3s()).bFailed);
            // The pinned certificate matches, so no question is asked in this session.
            QVERIFY(f.trust.asked.isEmpty());
        }
        // Another certificate asks again, and says it changed.
        QVERIFY2(m_server.SetCertificate(m_otherWrongName, &error), qPrintable(error));
        {
            Fixture f(m_server);
            f.trust.answers = {false};
            QVERIFY(f.Preview(Pop3s()).bFailed);
            QCOMPARE(f.trust.asked.size(), 1);
            // changed is set because a different certificate is already pinned for this host and
            // port.
            QVERIFY(f.trust.asked[0].changed);
            QVERIFY(f.trust.asked[0].problem.certificate.subjectInfo(QSslCertificate::CommonName)
                        .contains(QStringLiteral("other")));
        }
        // With nobody to ask (deleting spam of every account), it just fails.
        {
            Fixture f(m_server);
            // Without a prompt, an unverified certificate fails the session with no question
            // asked.
            f.flows.SetCertificatePrompt(nullptr);
            const CFlowResult result = f.Preview(Pop3s());
            QVERIFY(result.bFailed);
            QCOMPARE(result.strFailure, previewtext::kCertificateRefused);
        }
    }

    // Last: it stops the server.
    void serverThatStopsOfferingTlsGetsNoPassword()
    {
        {
            Fixture f(m_server);
            // A plain-port session that upgrades with STLS marks the port as having spoken TLS.
            QVERIFY(!f.Preview(QStringLiteral("127.0.0.1")).bFailed);
        }
        QVERIFY(CTlsMemory().HasSpokenTls(QStringLiteral("127.0.0.1"), m_server.Port()));
        // Someone else now answers on the server's port, offering no STLS.
        m_server.Stop();
        // The fake takes the stopped server's port and lists no STLS; its third turn answers QUIT.
        CFakePop3Server stripped({Say("+OK ready\r\n"), Say("+OK\r\nUSER\r\nTOP\r\n.\r\n"), Say("+OK\r\n")},
                                 m_server.Port());
        QCOMPARE(stripped.Port(), m_server.Port());
        // m_server still supplies the port number and the log for the trust object, though it no
        // longer runs.
        Fixture f(m_server);
        const CFlowResult result = f.Preview(QStringLiteral("127.0.0.1"));
        QVERIFY(result.bFailed);
        QCOMPARE(result.strFailure, previewtext::kTlsGone);
        // Only CAPA and QUIT reach the fake, so neither USER nor PASS is sent to a server that
        // dropped TLS.
        QCOMPARE(stripped.Received(), (QList<QByteArray>{"CAPA", "QUIT"}));
    }
};

// The moc include is needed because Q_OBJECT classes live in this .cpp file.
QTEST_GUILESS_MAIN(TestPreviewTls)
#include "tst_previewtls.moc"
