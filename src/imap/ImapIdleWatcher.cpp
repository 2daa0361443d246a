/*
 * Keeps one background IMAP connection idling on INBOX and emits NewMail when the message count
 * grows. Connect opens a socket and arms a single-shot timer. OnReadyRead feeds the reader, and
 * OnResponse moves m_step through greeting, capabilities, optional STARTTLS, login, EXAMINE and
 * IDLE, with Send issuing one tagged command at a time. The one timer serves as step timeout,
 * re-IDLE interval and retry pause, told apart by m_step and m_bRetrying. Fail drops the link and
 * schedules a reconnect with a doubling pause, while a server without IDLE is logged out and left
 * stopped.
 */
#include "imap/ImapIdleWatcher.h"

#include "data/TlsMemory.h"
#include "imap/ImapSession.h"
#include "pop3/SessionTexts.h"
#include "pop3/SocketWait.h"
#include "pop3/TlsConfiguration.h"

using namespace sessiontext;

CImapIdleWatcher::CImapIdleWatcher(QObject* parent) : QObject(parent)
{
    // Single-shot: each step restarts it with its own interval, so only one deadline is ever
    // pending.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CImapIdleWatcher::OnTimer);
}

CImapIdleWatcher::~CImapIdleWatcher()
{
    Stop();
}

void CImapIdleWatcher::SetTimings(int reidleMs, int firstRetryMs, int maxRetryMs)
{
    m_nReidleMs = reidleMs;
    m_nFirstRetryMs = firstRetryMs;
    m_nMaxRetryMs = maxRetryMs;
    // The current pause is reset too, so the new timings apply from the next failure.
    m_nRetryMs = firstRetryMs;
}

void CImapIdleWatcher::Start(const CServerAddress& address, const QByteArray& user, const QByteArray& password)
{
    Stop();
    m_address = address;
    m_user = user;
    m_password = password;
    m_bCannotIdle = false;
    m_strProblem.clear();
    m_nRetryMs = m_nFirstRetryMs;
    // -1 means no count yet, so the first EXAMINE sets the count without announcing mail.
    m_nKnown = -1;
    Connect();
}

void CImapIdleWatcher::DropSocket()
{
    if (!m_pSocket)
        return;
    // Disconnected first so that abort() cannot reach Fail through the disconnected or error
    // handlers. deleteLater is used because this may run inside one of the socket's own signals.
    m_pSocket->disconnect(this);
    m_pSocket->abort();
    m_pSocket->deleteLater();
    m_pSocket = nullptr;
}

void CImapIdleWatcher::Stop()
{
    m_timer.stop();
    m_bRetrying = false;
    // A polite end when idling; the link goes either way.
    if (m_pSocket && m_step == Step::Idling) {
        m_pSocket->write("DONE\r\nZ LOGOUT\r\n");
        m_pSocket->flush();
    }
    DropSocket();
    // Only leaving the idling state is announced; stopping from any other step emits nothing.
    const bool wasIdling = m_step == Step::Idling;
    m_step = Step::Stopped;
    if (wasIdling)
        emit StateChanged();
}

void CImapIdleWatcher::Connect()
{
    m_timer.stop();
    m_bRetrying = false;
    DropSocket();
    m_pSocket = new QSslSocket(this);
    // All per-connection state is reset, so only a capability code in this connection's greeting
    // can spare the CAPABILITY command.
    m_reader = CImapReplyReader();
    m_capabilities = CImapCapabilities();
    m_mailbox = CImapMailboxState();
    m_pendingParts.clear();
    m_tag.clear();
    m_bCertificateRefused = false;
    ++m_nConnections;
    const quint16 port = m_address.EffectivePort();
    // Read once per connection and captured by value for the sslErrors handler.
    const QByteArray trusted = CTlsMemory().TrustedCertificate(m_address.host, port);
    connect(m_pSocket, &QSslSocket::readyRead, this, &CImapIdleWatcher::OnReadyRead);
    // Every drop or socket error goes through Fail, which ignores it while stopped or already
    // waiting to retry.
    connect(m_pSocket, &QSslSocket::disconnected, this, [this]() { Fail(kNoAnswer); });
    connect(m_pSocket, &QSslSocket::errorOccurred, this, [this]() {
        Fail(m_step == Step::Connecting ? kCannotConnect : kNoAnswer);
    });
    // Only a certificate that verifies, or the one the user pinned; nobody
    // is asked from here.
    connect(m_pSocket, &QSslSocket::sslErrors, this, [this, trusted](const QList<QSslError>& errors) {
        // A refusal is only recorded here; the failure that follows reports it instead of its own
        // reason.
        if (!AcceptTrustedCertificate(*m_pSocket, trusted, errors))
            m_bCertificateRefused = true;
    });
    connect(m_pSocket, &QSslSocket::encrypted, this, [this]() {
        // Only the STARTTLS handshake leads on from here. With direct TLS the step is not
        // Handshake, and the greeting leads on.
        if (m_step == Step::Handshake) {
            // What the server can do now that the link is safe.
            m_step = Step::Capability;
            Send({"CAPABILITY"});
        }
    });
    connect(m_pSocket, &QSslSocket::connected, this, [this]() {
        if (m_step == Step::Connecting)
            m_step = Step::Greeting;
    });
    m_pSocket->setSslConfiguration(Pop3TlsConfiguration());
    m_step = Step::Connecting;
    // A Tls address is encrypted from the start, while Auto and None begin in plain text.
    if (m_address.security == Pop3Security::Tls)
        m_pSocket->connectToHostEncrypted(m_address.host, port);
    else
        m_pSocket->connectToHost(m_address.host, port);
    // This deadline covers connecting and the greeting.
    m_timer.start(kStepTimeoutMs);
}

void CImapIdleWatcher::Send(const QList<QByteArray>& parts)
{
    // Tags run W1, W2 and so on, and only the reply with the latest tag moves a step on.
    m_tag = 'W' + QByteArray::number(++m_nTag);
    // With one part, the command ends with CRLF at once. With more parts, each later part goes out
    // on a continuation, and only the last one ends the line.
    m_pendingParts = parts.mid(1);
    m_pSocket->write(m_tag + ' ' + parts.first() + (m_pendingParts.isEmpty() ? "\r\n" : ""));
    m_timer.start(kStepTimeoutMs);
}

void CImapIdleWatcher::Fail(const QString& why)
{
    // Ignored when stopped or already retrying, so an error followed by a disconnect schedules
    // only one retry.
    if (m_step == Step::Stopped || m_bRetrying)
        return;
    // After LOGOUT to a server without IDLE, the closing link is expected, so the watcher stops
    // instead of retrying.
    if (m_bCannotIdle) {
        Stop(); // gone after LOGOUT, as it should be
        return;
    }
    // A recorded certificate refusal takes precedence over the reason passed in.
    m_strProblem = m_bCertificateRefused ? kCertificateRefused : why;
    const bool wasIdling = m_step == Step::Idling;
    DropSocket();
    m_step = Step::Connecting;
    // Tried again after a pause that grows while it keeps failing.
    m_bRetrying = true;
    m_timer.start(m_nRetryMs);
    // The pause uses the current value, then doubles up to the maximum. With a first pause of 5000
    // and a maximum of 60000, the pauses run 5000, 10000, 20000, 40000, 60000, 60000. Reaching
    // Idling resets the pause.
    m_nRetryMs = qMin(m_nRetryMs * 2, m_nMaxRetryMs);
    if (wasIdling)
        emit StateChanged();
}

void CImapIdleWatcher::OnTimer()
{
    // While retrying, the timer's firing means reconnect, not a timeout.
    if (m_bRetrying) {
        Connect();
        return;
    }
    if (m_step == Step::Idling) {
        // Well before the server's limit: end IDLE, and begin it again.
        m_step = Step::EndingIdle;
        // Only DONE is sent here. The tagged reply to the IDLE then makes OnResponse send IDLE
        // again.
        m_pSocket->write("DONE\r\n");
        m_timer.start(kStepTimeoutMs);
        return;
    }
    // Any other step that passes its deadline fails and is retried.
    Fail(kNoAnswer); // no answer in time
}

void CImapIdleWatcher::OnReadyRead()
{
    if (!m_pSocket)
        return;
    // New bytes are appended first, then each complete response is handled; a partial one waits
    // for more data.
    m_reader.Append(m_pSocket->readAll());
    CImapResponse response;
    // A step may end the link (m_pSocket gone) or start TLS.
    while (m_pSocket && m_step != Step::Handshake) {
        switch (m_reader.Next(response)) {
        case CImapReplyReader::Result::NeedMore:
            return;
        case CImapReplyReader::Result::Failed:
            Fail(kNoAnswer + QStringLiteral("（") + m_reader.Error() + QStringLiteral("）"));
            return;
        case CImapReplyReader::Result::Response:
            m_mailbox.Apply(response);
            // Every response updates the mailbox state and any capability list before the step
            // logic sees it, so OnResponse reads fresh counts and capabilities.
            m_capabilities.Read(response);
            OnResponse(response);
            break;
        }
    }
}

void CImapIdleWatcher::OnResponse(const CImapResponse& response)
{
    // An unexpected BYE fails with the server's text; during LOGOUT a BYE is the normal end.
    if (response.kind == CImapResponse::Kind::Untagged && response.keyword == "BYE" && m_step != Step::LoggingOut) {
        Fail(response.text.isEmpty() ? kNoAnswer : QString::fromUtf8(response.text));
        return;
    }
    if (m_step == Step::Greeting) {
        // Only an untagged OK greeting is accepted; any other greeting, PREAUTH included, fails.
        if (response.kind != CImapResponse::Kind::Untagged || response.keyword != "OK") {
            Fail(kNoAnswer);
        } else if (!m_capabilities.bKnown) {
            m_step = Step::Capability;
            Send({"CAPABILITY"});
        } else {
            AfterCapabilities();
        }
        return;
    }
    if (response.kind == CImapResponse::Kind::Continuation) {
        // A continuation first serves the pending parts of the last command.
        if (!m_pendingParts.isEmpty()) {
            const QByteArray part = m_pendingParts.takeFirst();
            m_pSocket->write(part + (m_pendingParts.isEmpty() ? "\r\n" : ""));
        } else if (m_step == Step::StartingIdle) {
            // Idling: from now on the server speaks when the mailbox changes.
            m_step = Step::Idling;
            ++m_nIdles;
            // Reaching IDLE counts as success, so the retry pause and the problem text are reset.
            m_nRetryMs = m_nFirstRetryMs;
            m_strProblem.clear();
            m_timer.start(m_nReidleMs);
            emit StateChanged();
        }
        return;
    }
    if (response.kind == CImapResponse::Kind::Untagged) {
        // Between two IDLEs too: a message that came meanwhile counts.
        const bool watching = m_step == Step::Idling || m_step == Step::EndingIdle || m_step == Step::StartingIdle;
        // Counts only while watching and once m_nKnown is set. For example, with a known count of
        // 10, EXISTS 12 emits NewMail once and stores 12.
        if (response.keyword == "EXISTS" && watching && m_nKnown >= 0) {
            if (m_mailbox.Exists() > m_nKnown)
                emit NewMail();
            m_nKnown = m_mailbox.Exists();
        } else if (response.keyword == "EXPUNGE" || response.keyword == "VANISHED") {
            // A removal lowers the known count so later growth is measured from it. For example,
            // known 12, now 11, then EXISTS 12 announces mail. An unset -1 stays -1.
            m_nKnown = qMin(m_nKnown, m_mailbox.Exists());
        }
        return;
    }
    // Tagged replies to anything but the latest command are ignored.
    if (response.tag != m_tag)
        return;
    const bool ok = response.keyword == "OK";
    switch (m_step) {
    case Step::Capability:
        // OK counts only if the server actually sent a capability list.
        if (ok && m_capabilities.bKnown)
            AfterCapabilities();
        else
            Fail(kNoAnswer);
        return;
    case Step::StartTls:
        if (!ok) {
            Fail(kTlsFailed);
            return;
        }
        // Whatever came with the OK, or after it, was not protected: it is
        // never read as an answer.
        m_reader = CImapReplyReader();
        // Capabilities are cleared, so the CAPABILITY sent once the link is encrypted decides
        // afresh.
        m_capabilities = CImapCapabilities();
        m_step = Step::Handshake;
        m_pSocket->readAll();
        m_pSocket->startClientEncryption();
        m_timer.start(kStepTimeoutMs);
        return;
    case Step::Login:
        if (!ok) {
            // The server's own words come along (an app password is needed...).
            QString why = kLoginFailed;
            if (!m_mailbox.Alerts().isEmpty())
                why += m_mailbox.Alerts().join(u' ');
            Fail(why);
        } else if (response.code == "CAPABILITY") {
            AfterLogin();
        } else {
            m_step = Step::CapabilityAfterLogin;
            Send({"CAPABILITY"});
        }
        return;
    case Step::CapabilityAfterLogin:
        if (ok)
            AfterLogin();
        else
            Fail(kNoAnswer);
        return;
    case Step::Examine:
        if (!ok) {
            Fail(QString::fromUtf8(response.text));
            return;
        }
        // After a lost link: mail that came while nobody watched counts.
        if (m_nKnown >= 0 && m_mailbox.Exists() > m_nKnown)
            emit NewMail();
        // From here, each EXISTS is compared with this count.
        m_nKnown = m_mailbox.Exists();
        m_step = Step::StartingIdle;
        Send({"IDLE"});
        return;
    case Step::StartingIdle: // IDLE refused
        // The refusal's keyword and text become the problem shown.
        Fail(QString::fromUtf8(response.keyword + ' ' + response.text));
        return;
    case Step::EndingIdle:
        // The tagged end of an IDLE starts the next IDLE, whatever its status.
        m_step = Step::StartingIdle;
        Send({"IDLE"});
        return;
    case Step::LoggingOut:
        // The reply to LOGOUT ends the watcher, and no retry is scheduled.
        Stop();
        return;
    default:
        return;
    }
}

void CImapIdleWatcher::AfterLogin()
{
    if (!m_capabilities.bIdle) {
        // Nothing to watch with: the timed runs cover this server.
        m_bCannotIdle = true;
        m_step = Step::LoggingOut;
        Send({"LOGOUT"});
        emit StateChanged();
        return;
    }
    m_step = Step::Examine;
    // Reset so that only the EXAMINE response sets the count compared with m_nKnown.
    m_mailbox = CImapMailboxState();
    Send({"EXAMINE INBOX"});
}

void CImapIdleWatcher::AfterCapabilities()
{
    const bool encrypted = m_pSocket->isEncrypted();
    // Only Auto tries STARTTLS. A Tls link is encrypted from the start, and None logs in over
    // plain text.
    if (!encrypted && m_address.security == Pop3Security::Auto) {
        if (m_capabilities.bStartTls) {
            m_step = Step::StartTls;
            Send({"STARTTLS"});
            return;
        }
        if (CTlsMemory().HasSpokenTls(m_address.host, m_address.EffectivePort())) {
            Fail(kTlsGone); // never a password in the clear where TLS was before
            return;
        }
    }
    SendLogin();
}
void CImapIdleWatcher::SendLogin()
{
    // A server that announces LOGINDISABLED gets no credentials; the failure schedules a retry.
    if (m_capabilities.bLoginDisabled) {
        Fail(kLoginFailed);
        return;
    }
    // A Tls address never logs in over a link that is not encrypted.
    if (!m_pSocket->isEncrypted() && m_address.security == Pop3Security::Tls) {
        Fail(kTlsFailed);
        return;
    }
    m_step = Step::Login;
    // The session's own login command; a part after the first goes on "+".
    Send(CImapSession::LoginCommand(m_capabilities, m_user, m_password));
}
