#include "pop3/Pop3Socket.h"

#include "data/Pop3Account.h"
#include "common/TextCodec.h"
#include "pop3/Pop3StatusSink.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <limits>

namespace {

// A session that is being ended still says QUIT, but waits no longer than this.
constexpr int kQuitGraceSeconds = 5;
// Connecting has its own limit when the account's reply time-out is 0.
constexpr int kDefaultConnectSeconds = 60;
// After the deadline, bytes already waiting are still read for this long.
constexpr qint64 kGraceMilliseconds = 2000;

// What the observer sees of a reply: its status line, never a whole header
// block or listing, which may be megabytes.
QString StatusLineOf(const QByteArray& reply)
{
    const qsizetype end = reply.indexOf('\r');
    return QString::fromUtf8(reply.left(qMin<qsizetype>(end < 0 ? reply.size() : end, 512)));
}

const QString kSocketCreateFailed = QStringLiteral("通訊端建立失敗！");
const QString kCannotConnect = QStringLiteral("無法連線到遠端伺服器！");
const QString kNoResponse = QStringLiteral("無法回應，中斷連線！");
const QString kConnectedText = QStringLiteral("連線到郵件伺服器");
const QString kDisconnectedText = QStringLiteral("中斷連線");

// Splits at the first space or tab; false when there is neither.
bool SplitAtBlank(QByteArrayView text, QByteArrayView& before, QByteArrayView& after)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == ' ' || text[i] == '\t') {
            before = text.first(i);
            after = text.sliced(i + 1);
            return true;
        }
    }
    return false;
}

// The data lines of a multi-line reply: every line after the status line,
// carriage returns removed.
QList<QByteArray> DataLines(const QByteArray& reply)
{
    QList<QByteArray> lines = reply.split('\n');
    if (!lines.isEmpty())
        lines.removeFirst();
    for (QByteArray& line : lines)
        line.replace('\r', QByteArray());
    return lines;
}

} // namespace

int ParseLeadingInt(QByteArrayView text)
{
    qsizetype i = 0;
    while (i < text.size() && mb::IsWhiteSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    qint64 value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return int(negative ? -value : value);
}

CPop3Socket::CPop3Socket(QObject* parent) : QObject(parent)
{
    connect(&m_socket, &QTcpSocket::connected, this, &CPop3Socket::OnConnect);
    connect(&m_socket, &QTcpSocket::disconnected, this, &CPop3Socket::OnClose);
}

CPop3Socket::~CPop3Socket()
{
    m_bClosing = true;
    m_socket.abort();
}

void CPop3Socket::Report(const QString& text)
{
    if (m_pSink)
        m_pSink->ShowText(text);
}

bool CPop3Socket::Fail(Pop3Error error)
{
    m_lastError = error;
    return false;
}

void CPop3Socket::CloseSocket()
{
    m_bClosing = true;
    m_socket.abort();
    m_bClosing = false;
}

void CPop3Socket::OnConnect()
{
    if (m_pSink) {
        m_pSink->OnConnected();
        Report(kConnectedText);
    }
}

void CPop3Socket::OnClose()
{
    if (m_bClosing)
        return;
    // The peer closed. Keep what it sent before closing: a server may answer
    // and hang up at once.
    m_replies.Append(m_socket.readAll());
    CloseSocket();
    m_bConnected = false;
    if (m_pSink) {
        m_pSink->OnDisconnected();
        Report(kDisconnectedText);
    }
}

void CPop3Socket::Abort()
{
    m_bAborted = true;
    if (m_pWait)
        m_pWait->quit();
}

void CPop3Socket::WaitForActivity(const QDeadlineTimer& deadline)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&m_socket, &QTcpSocket::readyRead, &loop, &QEventLoop::quit);
    connect(&m_socket, &QTcpSocket::bytesWritten, &loop, &QEventLoop::quit);
    connect(&m_socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    connect(&m_socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    connect(&m_socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    // remainingTime() is -1 for a deadline that never expires and may exceed
    // what a timer interval (an int of milliseconds) can hold.
    const qint64 remaining = deadline.isForever() ? std::numeric_limits<int>::max() : deadline.remainingTime();
    timer.start(std::chrono::milliseconds(qBound(qint64(0), remaining, qint64(std::numeric_limits<int>::max()))));

    QEventLoop* outer = m_pWait;
    m_pWait = &loop;
    loop.exec();
    m_pWait = outer;
}

QDeadlineTimer CPop3Socket::ConnectDeadline() const
{
    if (m_bQuitting && m_bAborted)
        return QDeadlineTimer(std::chrono::seconds(kQuitGraceSeconds));
    const int seconds = m_nTimeout > 0 ? qMin(m_nTimeout, CPop3Account::kMaxTimeout) : kDefaultConnectSeconds;
    return QDeadlineTimer(std::chrono::seconds(seconds));
}

bool CPop3Socket::OpenConnection(const QString& host, quint16 port)
{
    if (m_bConnected)
        Quit();
    if (m_bAborted)
        return Fail(Pop3Error::Aborted);

    m_replies.DiscardPending();
    m_lastError = Pop3Error::None;
    m_socket.connectToHost(host, port);
    const QDeadlineTimer deadline = ConnectDeadline();
    while (m_socket.state() != QAbstractSocket::ConnectedState) {
        if (m_socket.state() == QAbstractSocket::UnconnectedState || deadline.hasExpired()
            || m_bAborted) {
            const auto error = m_socket.error();
            CloseSocket();
            if (m_bAborted)
                return Fail(Pop3Error::Aborted);
            if (error == QAbstractSocket::SocketResourceError
                || error == QAbstractSocket::UnsupportedSocketOperationError) {
                Report(kSocketCreateFailed);
                return Fail(Pop3Error::SocketCreate);
            }
            Report(kCannotConnect);
            return Fail(Pop3Error::Connect);
        }
        WaitForActivity(deadline);
    }
    m_bConnected = true;
    return true;
}

bool CPop3Socket::IsConnectionClosed()
{
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        return true;
    // Give the socket a zero-wait look at the line, so that a close by the
    // peer that the event loop has not delivered yet is noticed now.
    if (m_socket.bytesAvailable() == 0)
        m_socket.waitForReadyRead(0);
    return m_socket.state() != QAbstractSocket::ConnectedState;
}

bool CPop3Socket::SendCommand(const QByteArray& line)
{
    QString shown = QString::fromUtf8(line);
    if (line.startsWith("PASS "))
        shown = QStringLiteral("PASS ****"); // the password stays in the session
    return SendLine(line, shown);
}

bool CPop3Socket::SendLine(const QByteArray& line, const QString& shown)
{
    // A CR or LF inside an argument would end the line early and smuggle in
    // a second command.
    if (line.contains('\r') || line.contains('\n') || line.contains('\0'))
        return Fail(Pop3Error::BadCommand);
    if (m_bAborted && !m_bQuitting)
        return Fail(Pop3Error::Aborted);
    if (IsConnectionClosed()) {
        Report(kNoResponse);
        CloseSocket();
        return Fail(Pop3Error::ConnectionLost);
    }

    m_replies.DiscardPending();
    m_socket.write(line + "\r\n");
    m_socket.flush();
    const QDeadlineTimer deadline = ConnectDeadline();
    while (m_socket.bytesToWrite() > 0 && m_socket.state() == QAbstractSocket::ConnectedState
           && !deadline.hasExpired() && !(m_bAborted && !m_bQuitting)) {
        WaitForActivity(deadline);
    }
    if (m_socket.bytesToWrite() > 0 || m_socket.state() != QAbstractSocket::ConnectedState) {
        CloseSocket();
        Report(kNoResponse);
        return Fail(m_bAborted && !m_bQuitting ? Pop3Error::Aborted : Pop3Error::ConnectionLost);
    }
    Report(shown);
    return true;
}

bool CPop3Socket::ReadReply(QByteArray& out, ReplyShape shape)
{
    out.clear();
    if (m_nTimeout <= 0)
        return Fail(Pop3Error::Timeout);
    const int timeout = qMin(m_nTimeout, CPop3Account::kMaxTimeout);
    const int seconds = (m_bQuitting && m_bAborted) ? qMin(timeout, kQuitGraceSeconds) : timeout;
    const QDeadlineTimer deadline(std::chrono::seconds{seconds});
    QElapsedTimer grace;

    for (;;) {
        m_replies.Append(m_socket.readAll());
        switch (m_replies.Scan(shape)) {
        case ReplyKind::Complete:
            out = m_replies.TakeReply();
            m_replies.DiscardPending();
            return true;
        case ReplyKind::Negative:
            out = m_replies.TakeReply();
            m_replies.DiscardPending();
            Report(QString::fromUtf8(out));
            return Fail(Pop3Error::Negative);
        case ReplyKind::TooLarge:
            // The session cannot recover its place in the stream: end it.
            m_replies.DiscardPending();
            CloseSocket();
            m_bConnected = false;
            if (m_pSink)
                m_pSink->OnDisconnected();
            return Fail(Pop3Error::TooLarge);
        case ReplyKind::Incomplete:
            break;
        }
        if (m_bAborted && !m_bQuitting)
            return Fail(Pop3Error::Aborted);
        if (m_socket.state() != QAbstractSocket::ConnectedState && m_socket.bytesAvailable() == 0)
            return Fail(Pop3Error::ConnectionLost);
        if (deadline.hasExpired()) {
            // The deadline may have passed while the interface was busy, not
            // the server: take what already waits on the line before calling
            // it a time-out, for a short grace at most.
            if (!grace.isValid())
                grace.start();
            if (grace.elapsed() < kGraceMilliseconds && (m_socket.bytesAvailable() > 0 || m_socket.waitForReadyRead(0)))
                continue;
            return Fail(Pop3Error::Timeout);
        }
        WaitForActivity(deadline);
    }
}

bool CPop3Socket::ReadStatus()
{
    QByteArray line;
    if (!ReadReply(line, ReplyShape::SingleLine))
        return false;
    Report(QString::fromUtf8(line));
    const qsizetype space = line.indexOf(' ');
    const QByteArray status = space < 0 ? line : line.left(space);
    if (mb::AsciiUpper(status) != "+OK")
        return Fail(Pop3Error::Negative);
    return true;
}

bool CPop3Socket::Login(const QString& host, const QByteArray& user, const QByteArray& password,
                        quint16 port)
{
    if (!OpenConnection(host, port))
        return false;
    const bool ok = ReadStatus()                                     // greeting
        && SendCommand("USER " + user) && ReadStatus()
        && SendCommand("PASS " + password) && ReadStatus();
    if (!ok) {
        const Pop3Error why = m_lastError;
        Quit();
        m_lastError = why;
    }
    return ok;
}

bool CPop3Socket::Stat(int& count, int& size)
{
    count = 0;
    size = 0;
    if (!m_bConnected)
        return Fail(Pop3Error::ConnectionLost);
    QByteArray line;
    if (!SendCommand("STAT") || !ReadReply(line, ReplyShape::SingleLine))
        return false;
    Report(QString::fromUtf8(line));

    // "+OK nn mm" (RFC 1939, section 5).
    const qsizetype space = line.indexOf(' ');
    const QByteArray status = space < 0 ? QByteArray() : line.left(space);
    if (mb::AsciiUpper(status) != "+OK")
        return Fail(space < 0 && StartsWithOk(line) ? Pop3Error::BadReply : Pop3Error::Negative);
    QByteArrayView first;
    QByteArrayView second;
    if (SplitAtBlank(QByteArrayView(line).sliced(space + 1), first, second)) {
        count = ParseLeadingInt(first);
        size = ParseLeadingInt(second);
    }
    return true;
}

bool CPop3Socket::List(QList<quint32>& sizes, int message)
{
    sizes.clear();
    if (!m_bConnected)
        return Fail(Pop3Error::ConnectionLost);
    if (message != -1) {
        // "LIST n" answers with one line: "+OK n size".
        QByteArray line;
        if (!SendCommand("LIST " + QByteArray::number(message)) || !ReadReply(line, ReplyShape::SingleLine))
            return false;
        Report(QString::fromUtf8(line));
        if (!StartsWithOk(line))
            return Fail(Pop3Error::Negative);
        QByteArrayView number;
        QByteArrayView size;
        const qsizetype space = line.indexOf(' ');
        if (space >= 0 && SplitAtBlank(QByteArrayView(line).sliced(space + 1), number, size))
            sizes.append(quint32(ParseLeadingInt(size)));
        return true;
    }

    QByteArray reply;
    if (!SendCommand("LIST") || !ReadReply(reply, ReplyShape::MultiLine))
        return false;
    Report(StatusLineOf(reply));
    // The k-th data line gives the size at index k-1, whatever number it names.
    for (const QByteArray& line : DataLines(reply)) {
        QByteArrayView number;
        QByteArrayView size;
        if (SplitAtBlank(line, number, size))
            sizes.append(quint32(ParseLeadingInt(size)));
    }
    return true;
}

bool CPop3Socket::Top(QByteArray& out, int message, int lines)
{
    out.clear();
    if (!m_bConnected)
        return Fail(Pop3Error::ConnectionLost);
    if (!SendCommand("TOP " + QByteArray::number(message) + ' ' + QByteArray::number(lines))
        || !ReadReply(out, ReplyShape::MultiLine)) {
        return false;
    }
    Report(StatusLineOf(out));
    // Drop the status line; the header lines keep their CR LF ends and the
    // server's doubled leading dots.
    const qsizetype lineFeed = out.indexOf('\n');
    if (lineFeed >= 0)
        out.remove(0, lineFeed + 1);
    return true;
}

bool CPop3Socket::Uidl(QMap<int, QByteArray>& ids)
{
    ids.clear();
    if (!m_bConnected)
        return Fail(Pop3Error::ConnectionLost);
    QByteArray reply;
    if (!SendCommand("UIDL") || !ReadReply(reply, ReplyShape::MultiLine))
        return false;
    Report(StatusLineOf(reply));
    // "n unique-id" per message (RFC 1939, section 7).
    for (const QByteArray& line : DataLines(reply)) {
        QByteArrayView number;
        QByteArrayView id;
        if (!SplitAtBlank(line, number, id))
            continue;
        const int n = ParseLeadingInt(number);
        const QByteArray uid = id.trimmed().toByteArray();
        if (n > 0 && !uid.isEmpty())
            ids.insert(n, uid);
    }
    return true;
}

bool CPop3Socket::Dele(int message)
{
    if (!m_bConnected)
        return Fail(Pop3Error::ConnectionLost);
    return SendCommand("DELE " + QByteArray::number(message)) && ReadStatus();
}

bool CPop3Socket::Quit()
{
    if (!m_bConnected)
        return false;
    m_bQuitting = true;
    const bool confirmed = SendCommand("QUIT") && ReadStatus();
    m_bQuitting = false;
    CloseSocket();
    m_bConnected = false;
    if (m_pSink)
        m_pSink->OnDisconnected();
    return confirmed;
}
