#pragma once

#include "pop3/Pop3ReplyBuffer.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpSocket>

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
};

// One POP3 session over one TCP connection, on the interface thread. Every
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

    // Connection and reply layer.
    bool OpenConnection(const QString& host, quint16 port);
    bool SendCommand(const QByteArray& line);
    // Reads one reply; out holds it without its terminator. A multi-line read
    // fails as soon as a negative status line has arrived.
    bool ReadReply(QByteArray& out, ReplyShape shape);
    bool ReadStatus();
    bool IsConnectionClosed();

    // Commands.
    bool Login(const QString& host, const QByteArray& user, const QByteArray& password, quint16 port);
    bool Stat(int& count, int& size);
    bool List(QList<quint32>& sizes, int message = -1);
    bool Top(QByteArray& out, int message, int lines);
    bool Uidl(QMap<int, QByteArray>& ids);
    bool Dele(int message);
    // Ends the session; true when the server confirmed QUIT with +OK, which
    // is when deletions become final (RFC 1939, section 6).
    bool Quit();

    // Ends the running wait at once and fails every later command except
    // Quit, which still says goodbye so that deletions already made are kept.
    void Abort();

    Pop3Error LastError() const { return m_lastError; }

private:
    void OnConnect();
    void OnClose();
    void Report(const QString& text);
    bool Fail(Pop3Error error);
    void CloseSocket();
    // Runs the event loop until the socket has news or the deadline passes.
    void WaitForActivity(const QDeadlineTimer& deadline);
    QDeadlineTimer ConnectDeadline() const;
    bool SendLine(const QByteArray& line, const QString& shown);

    QTcpSocket m_socket;
    CPop3ReplyBuffer m_replies;
    QEventLoop* m_pWait = nullptr;
    Pop3Error m_lastError = Pop3Error::None;
    bool m_bClosing = false; // our own close, not the peer's
    bool m_bAborted = false;
    bool m_bQuitting = false;
};

// Decimal parsing as servers' numbers need it: leading white space skipped,
// an optional sign, digits up to the first non-digit, 0 when there are none.
int ParseLeadingInt(QByteArrayView text);
