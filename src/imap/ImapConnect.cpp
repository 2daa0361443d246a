/*
 * Opens and logs in an IMAP session under the program's TLS memory and certificate pinning, and
 * builds the failure text shown to the user. The open loop runs at most twice. After a failed open
 * with a certificate problem that has a fingerprint, the prompt is asked once, a yes is pinned in
 * CTlsMemory, and the open is retried with that fingerprint as trusted.
 */
#include "imap/ImapConnect.h"

#include "data/TlsMemory.h"
#include "imap/ImapSession.h"
#include "pop3/SessionTexts.h"

bool OpenImapAccount(CImapSession& session, const CServerAddress& address, const QByteArray& user,
                     const QByteArray& password, ICertificatePrompt* prompt, QString& failure, bool pipelined)
{
    const quint16 port = address.EffectivePort();
    CTlsMemory memory;
    // requireTls is set only for Auto addresses that have spoken TLS on this host and port before.
    const bool requireTls = address.security == Pop3Security::Auto && memory.HasSpokenTls(address.host, port);
    QByteArray trusted = memory.TrustedCertificate(address.host, port);
    const auto security = address.security == Pop3Security::Tls    ? CImapSession::Security::Tls
                        : address.security == Pop3Security::None ? CImapSession::Security::None
                                                                  : CImapSession::Security::Auto;
    for (bool asked = false;;) {
        if (session.Open(address.host, port, security, requireTls, trusted))
            break;
        const CCertificateProblem problem = session.CertificateProblem();
        if (asked || problem.IsEmpty() || !prompt || problem.Sha256().isEmpty()
            || !prompt->AskTrust(problem, !trusted.isEmpty())) {
            failure = session.Error();
            return false;
        }
        asked = true;
        trusted = problem.Sha256();
        // Pinned before the retry, so it stays trusted even if the retry then fails.
        memory.TrustCertificate(address.host, port, trusted);
    }
    if (session.IsEncrypted())
        memory.RememberTls(address.host, port);
    // When PipelineLogin returns false, the login that waits for its answer follows.
    if (pipelined && session.PipelineLogin(user, password))
        return true;
    if (!session.Login(user, password)) {
        failure = ImapFailure(session);
        return false;
    }
    return true;
}

QString ImapFailure(const CImapSession& session)
{
    QString text = session.Error();
    // Alerts are appended only to a refused login, directly after the fixed text.
    if (text == sessiontext::kLoginFailed && !session.Mailbox().Alerts().isEmpty())
        text += session.Mailbox().Alerts().join(u' ');
    return text;
}
