#pragma once

#include "imap/ImapCapabilities.h"
#include "imap/ImapMailboxState.h"
#include "imap/ImapReplyReader.h"
#include "pop3/ServerAddress.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslSocket>
#include <QString>
#include <QTimer>

// One connection that idles on an IMAP account's INBOX (RFC 2177) and says
// when new mail arrives, so that it is screened at once rather than at the
// next timed run. Entirely driven by the event loop: it never waits, so it
// can run beside every other session of the program.
//
// It logs in under the rules of every other session (TLS as the account
// says, STARTTLS when offered, never in the clear to a server that spoke TLS
// before, only a verified or pinned certificate; it never asks anything),
// examines INBOX (nothing changes there), and idles. IDLE is ended and begun
// again well before servers drop an idle client (29 minutes); a lost or
// refused connection is tried again after a pause that doubles up to a
// limit. A server that cannot idle is left alone: timed runs cover it.
class CImapIdleWatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr int kReidleMs = 25 * 60 * 1000;
    static constexpr int kFirstRetryMs = 5 * 1000;
    static constexpr int kMaxRetryMs = 5 * 60 * 1000;
    static constexpr int kStepTimeoutMs = 60 * 1000; // for each answer before idling

    explicit CImapIdleWatcher(QObject* parent = nullptr);
    ~CImapIdleWatcher() override;

    // Starts watching; goes on (reconnecting) until Stop or destruction.
    void Start(const CServerAddress& address, const QByteArray& user, const QByteArray& password);
    void Stop();
    // Tests make the pauses short.
    void SetTimings(int reidleMs, int firstRetryMs, int maxRetryMs);

    bool IsIdling() const { return m_step == Step::Idling; }
    // The server offers no IDLE: nothing is watched, timed runs remain.
    bool CannotIdle() const { return m_bCannotIdle; }
    // Why the last connection ended, for the user; empty while all is well.
    const QString& Problem() const { return m_strProblem; }
    // Connections made so far (the first one and every retry).
    int Connections() const { return m_nConnections; }
    // Times the server accepted IDLE so far.
    int Idles() const { return m_nIdles; }

signals:
    // The server announced more messages in INBOX than before.
    void NewMail();
    // Idling began, or the watcher stopped or gave up.
    void StateChanged();

private:
    enum class Step {
        Stopped, Connecting, Greeting, Capability, StartTls, Handshake, Login, CapabilityAfterLogin, Examine,
        StartingIdle, Idling, EndingIdle, LoggingOut,
    };

    void Connect();
    void OnReadyRead();
    void OnResponse(const CImapResponse& response);
    void AfterCapabilities();
    void SendLogin();
    void AfterLogin();
    void DropSocket();
    // A tagged command, in parts that wait for the server's "+" between them.
    void Send(const QList<QByteArray>& parts);
    void Fail(const QString& why);
    void OnTimer();

    CServerAddress m_address;
    QByteArray m_user;
    QByteArray m_password;
    QSslSocket* m_pSocket = nullptr;
    CImapReplyReader m_reader;
    CImapCapabilities m_capabilities;
    CImapMailboxState m_mailbox;
    Step m_step = Step::Stopped;
    QByteArray m_tag;
    QList<QByteArray> m_pendingParts;
    int m_nTag = 0;
    qint64 m_nKnown = -1; // messages in INBOX as last seen; -1 before the first EXAMINE
    QTimer m_timer;      // the step's time-out, the re-IDLE, or the pause before a retry
    bool m_bRetrying = false;
    int m_nRetryMs = kFirstRetryMs;
    int m_nReidleMs = kReidleMs;
    int m_nFirstRetryMs = kFirstRetryMs;
    int m_nMaxRetryMs = kMaxRetryMs;
    bool m_bCannotIdle = false;
    bool m_bCertificateRefused = false; // in this connection
    QString m_strProblem;
    int m_nConnections = 0;
    int m_nIdles = 0;
};
