#pragma once

#include "pop3/CertificateProblem.h"
#include "pop3/Pop3Capabilities.h"
#include "pop3/Pop3LoginOptions.h"
#include "pop3/Pop3ReplyBuffer.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDeadlineTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QSslSocket>

class CPop3StatusSink;
class QEventLoop;

// Why the last operation of a session failed, for callers that must tell a
// refused login from a silent server.
enum class Pop3Error {
    None,
    SocketCreate,   // no socket could be made
    Connect,        // name not resolved, refused, unreachable
    ConnectionLost, // the peer closed, or a send failed
    Timeout,        // no complete reply before the deadline
    Negative,       // the server answered with something other than +OK
    BadReply,       // a reply we cannot use (STAT without a space, and the like)
    TooLarge,       // a reply, or its status line, beyond what CPop3ReplyBuffer takes
    BadCommand,     // an argument would have split the command line
    Aborted,        // Abort() ended the wait
    Tls,            // the TLS handshake failed or never completed
    Certificate,    // the server's certificate did not verify and is not trusted
    TlsRequired,    // the server no longer offers TLS, and this server had it
    NoApop,         // APOP was asked for, and the greeting offers none
};

// One POP3 session over one TCP connection, in the clear or inside TLS (from
// the first byte, or after STLS), on the interface thread. Every
// wait runs a nested event loop that wakes on socket activity or the
// deadline, so the interface stays live (and commands may arrive) meanwhile,
// and a silent server costs no CPU. Every operation answers true or false and
// throws nothing. Do not delete the object while one of its waits runs: call
// Abort() and let the caller unwind first.
class CPop3Socket : public QObject
{
    Q_OBJECT

public:
    explicit CPop3Socket(QObject* parent = nullptr);
    ~CPop3Socket() override;

    CPop3StatusSink* m_pSink = nullptr;
    qint32 m_nTimeout = 60; // seconds; a limit on each whole reply
    bool m_bConnected = false;

    // Connection and reply layer. With `tls`, the handshake follows the
    // connection at once (see WaitForEncryption).
    bool OpenConnection(const QString& host, quint16 port, bool tls = false);
    // Sends one command line; `shape` is the shape of the reply it awaits.
    // Several commands may be sent before their replies are read (RFC 2449
    // pipelining, when the server offers it): replies are read in order.
    bool SendCommand(const QByteArray& line, ReplyShape shape = ReplyShape::SingleLine);
    // Reads one reply; out holds it without its terminator. A multi-line read
    // fails as soon as a negative status line has arrived.
    bool ReadReply(QByteArray& out, ReplyShape shape);
    // Replies awaited for commands already sent.
    qsizetype AwaitedReplies() const { return m_awaited.size(); }
    // Reads a single-line reply and fails unless it is +OK; `reply` gets it.
    bool ReadStatus(QByteArray* reply = nullptr);
    bool IsConnectionClosed();

    // Commands.
    // Connects, protects the link as `options` say, and logs in: with APOP
    // when asked, with SASL PLAIN when the server offers it inside TLS, with
    // USER and PASS otherwise. Nothing of the user's goes out before the link
    // is as safe as the options demand.
    bool Login(const QString& host, quint16 port, const QByteArray& user, const QByteArray& password,
               const CPop3LoginOptions& options);
    // The same with the automatic security.
    bool Login(const QString& host, const QByteArray& user, const QByteArray& password, quint16 port);
    // Asks for the capabilities; a server that knows no CAPA has none.
    bool Capa(CPop3Capabilities& caps);
    // Upgrades the link with STLS (RFC 2595).
    bool StartTls();
    bool Stat(int& count, int& size);
    bool List(QList<quint32>& sizes, int message = -1);
    bool Top(QByteArray& out, int message, int lines);
    // Top in two halves, for pipelining: send the command now, read its
    // reply (the header lines) later, in the order the commands went.
    bool SendTop(int message, int lines);
    // Several TOP commands in one write; with `thenQuit`, QUIT follows
    // them and Quit() only reads its answer.
    bool SendTops(const QList<int>& messages, int lines, bool thenQuit);
    // STAT, LIST and UIDL in one write, for a server that pipelines; their
    // replies are read with ReadStat, ReadList and ReadUidl, in that order.
    bool SendListing();
    bool ReadStat(int& count, int& size);
    bool ReadList(QList<quint32>& sizes);
    bool ReadUidl(QMap<int, QByteArray>& ids);
    bool ReadTop(QByteArray& out);
    bool Uidl(QMap<int, QByteArray>& ids);
    bool Dele(int message);
    // Several RETR commands in one write. ReadRetr reads one message as the
    // server keeps it: the status line dropped, the doubled leading dots
    // undone, every line with its CR LF.
    bool SendRetrs(const QList<int>& messages);
    bool ReadRetr(QByteArray& out);
    // Several DELE commands in one write; each answer is read with ReadStatus.
    bool SendDeles(const QList<int>& messages);
    // Takes back every deletion of this session (RFC 1939, section 5).
    bool Rset();
    // Ends the session; true when the server confirmed QUIT with +OK, which
    // is when deletions become final (RFC 1939, section 6).
    bool Quit();

    // Ends the running wait at once and fails every later command except
    // Quit, which still says goodbye so that deletions already made are kept.
    void Abort();

    Pop3Error LastError() const { return m_lastError; }
    // The certificate that ended the last handshake, if one did.
    const CCertificateProblem& CertificateProblem() const { return m_certificateProblem; }
    // What the server said it can do, in the current state of the link.
    const CPop3Capabilities& Capabilities() const { return m_capabilities; }
    bool IsEncrypted() const { return m_socket.isEncrypted(); }
    // "TLS 1.3" and the like while encrypted, empty otherwise.
    QString TlsProtocolText() const;
    // True when the server acknowledged UTF8: its headers come as sent.
    bool IsUtf8() const { return m_bUtf8; }

private:
    void OnConnect();
    void OnClose();
    void OnSslErrors(const QList<QSslError>& errors);
    // Waits for the running TLS handshake; a certificate that does not
    // verify and is not the trusted one ends it.
    bool WaitForEncryption();
    bool Authenticate(const QByteArray& user, const QByteArray& password, bool apop);
    void Report(const QString& text);
    bool Fail(Pop3Error error);
    void CloseSocket();
    // Runs the event loop until the socket has news or the deadline passes.
    void WaitForActivity(const QDeadlineTimer& deadline);
    QDeadlineTimer ConnectDeadline() const;
    // After a reply was taken from the front of the buffer.
    void TookReply();
    bool SendLine(const QByteArray& line, const QString& shown, ReplyShape shape = ReplyShape::SingleLine);
    // Sends the lines in one write, each awaiting a reply of `shape`;
    // `shown` says what the observer sees of each.
    bool SendLines(const QByteArrayList& lines, const QStringList& shown, const QList<ReplyShape>& shapes);

    QSslSocket m_socket;
    CPop3ReplyBuffer m_replies;
    // The shapes of the replies still to come, oldest first.
    QList<ReplyShape> m_awaited;
    QString m_strHost;
    quint16 m_nPort = 0;
    QByteArray m_trustedSha256;
    CCertificateProblem m_certificateProblem;
    CPop3Capabilities m_capabilities;
    QByteArray m_apopTimestamp; // from the greeting
    bool m_bUtf8 = false;
    bool m_bQuitSent = false; // QUIT went out with the last batch
    QEventLoop* m_pWait = nullptr;
    Pop3Error m_lastError = Pop3Error::None;
    bool m_bClosing = false; // our own close, not the peer's
    bool m_bAborted = false;
    bool m_bQuitting = false;
};

// Decimal parsing as servers' numbers need it: leading white space skipped,
// an optional sign, digits up to the first non-digit, 0 when there are none.
int ParseLeadingInt(QByteArrayView text);
