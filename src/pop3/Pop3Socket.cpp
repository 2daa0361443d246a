#include "pop3/Pop3Socket.h"

#include "data/Pop3Account.h"
#include "common/TextCodec.h"
#include "pop3/Pop3StatusSink.h"
#include "pop3/SocketWait.h"
#include "pop3/TlsConfiguration.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>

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
const QString kTlsFailedText = QStringLiteral("無法建立加密連線（SSL/TLS）！");
const QString kCertificateText = QStringLiteral("無法驗證伺服器的憑證，連線已中止！");
const QString kTlsGoneText = QStringLiteral("伺服器不再提供加密連線，為保護密碼已停止登入！");
const QString kNoApopText = QStringLiteral("伺服器不支援 APOP 登入！");
const QString kEncryptedText = QStringLiteral("已建立加密連線（%1）");

// A SASL initial response may make the AUTH line at most this long (RFC
// 5034, section 4); a longer one follows the server's "+ " on its own line.
constexpr qsizetype kMaxAuthLine = 255;

// The APOP timestamp of a greeting: "<...>" holding no white space, or empty.
QByteArray ApopTimestamp(const QByteArray& greeting)
{
    const qsizetype open = greeting.indexOf('<');
    const qsizetype close = open < 0 ? -1 : greeting.indexOf('>', open + 1);
    if (close < open + 2)
        return {};
    const QByteArray stamp = greeting.mid(open, close - open + 1);
    for (char c : stamp) {
        if (mb::IsWhiteSpace(c) || uchar(c) < 0x21 || uchar(c) > 0x7e)
            return {};
    }
    return stamp;
}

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
    connect(&m_socket, &QSslSocket::sslErrors, this, &CPop3Socket::OnSslErrors);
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
    if (m_socket.isOpen())
        m_replies.Append(m_socket.readAll());
    CloseSocket();
    m_bConnected = false;
    if (m_pSink) {
        m_pSink->OnDisconnected();
        Report(kDisconnectedText);
    }
}

void CPop3Socket::OnSslErrors(const QList<QSslError>& errors)
{
    // Only the very certificate the user chose to trust for this server may
    // stand in for one that verifies.
    if (!AcceptTrustedCertificate(m_socket, m_trustedSha256, errors))
        m_certificateProblem = CCertificateProblem{m_strHost, m_nPort, m_socket.peerCertificate(), errors};
}

QString CPop3Socket::TlsProtocolText() const
{
    return ::TlsProtocolText(m_socket);
}

bool CPop3Socket::WaitForEncryption()
{
    const QDeadlineTimer deadline = ConnectDeadline();
    while (!m_socket.isEncrypted()) {
        if (m_socket.state() != QAbstractSocket::ConnectedState || deadline.hasExpired() || m_bAborted) {
            CloseSocket();
            if (m_bConnected) {
                m_bConnected = false;
                if (m_pSink)
                    m_pSink->OnDisconnected();
            }
            if (m_bAborted)
                return Fail(Pop3Error::Aborted);
            if (!m_certificateProblem.IsEmpty()) {
                Report(kCertificateText);
                return Fail(Pop3Error::Certificate);
            }
            Report(kTlsFailedText);
            return Fail(Pop3Error::Tls);
        }
        WaitForActivity(deadline);
    }
    const QString protocol = TlsProtocolText();
    Report(kEncryptedText.arg(protocol));
    if (m_pSink)
        m_pSink->OnEncrypted(protocol);
    return true;
}

void CPop3Socket::Abort()
{
    m_bAborted = true;
    if (m_pWait)
        m_pWait->quit();
}

void CPop3Socket::WaitForActivity(const QDeadlineTimer& deadline)
{
    WaitForSocketActivity(m_socket, deadline, m_pWait);
}

QDeadlineTimer CPop3Socket::ConnectDeadline() const
{
    if (m_bQuitting && m_bAborted)
        return QDeadlineTimer(std::chrono::seconds(kQuitGraceSeconds));
    const int seconds = m_nTimeout > 0 ? qMin(m_nTimeout, CPop3Account::kMaxTimeout) : kDefaultConnectSeconds;
    return QDeadlineTimer(std::chrono::seconds(seconds));
}

bool CPop3Socket::OpenConnection(const QString& host, quint16 port, bool tls)
{
    if (m_bConnected)
        Quit();
    if (m_bAborted)
        return Fail(Pop3Error::Aborted);

    m_replies.DiscardPending();
    m_awaited.clear();
    m_bQuitSent = false;
    m_lastError = Pop3Error::None;
    m_strHost = host;
    m_nPort = port;
    m_certificateProblem = CCertificateProblem();
    m_capabilities = {};
    m_bUtf8 = false;
    // The host name given here is the name the certificate must carry, and
    // the name sent with the handshake (SNI).
    m_socket.setSslConfiguration(Pop3TlsConfiguration());
    if (tls)
        m_socket.connectToHostEncrypted(host, port);
    else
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
    return !tls || WaitForEncryption();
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

bool CPop3Socket::SendCommand(const QByteArray& line, ReplyShape shape)
{
    return SendLine(line, QString::fromUtf8(line), shape);
}

bool CPop3Socket::SendLine(const QByteArray& line, const QString& shown, ReplyShape shape)
{
    return SendLines({line}, {shown}, {shape});
}

bool CPop3Socket::SendLines(const QByteArrayList& lines, const QStringList& shown, const QList<ReplyShape>& shapes)
{
    Q_ASSERT(lines.size() == shown.size() && lines.size() == shapes.size());
    // A CR or LF inside an argument would end the line early and smuggle in
    // a second command.
    QByteArray data;
    for (const QByteArray& line : lines) {
        if (line.contains('\r') || line.contains('\n') || line.contains('\0'))
            return Fail(Pop3Error::BadCommand);
        data += line + "\r\n";
    }
    if (m_bAborted && !m_bQuitting)
        return Fail(Pop3Error::Aborted);
    if (IsConnectionClosed()) {
        Report(kNoResponse);
        CloseSocket();
        return Fail(Pop3Error::ConnectionLost);
    }

    // With nothing awaited, whatever waits is junk from an earlier reply;
    // otherwise it is the start of the replies to come.
    if (m_awaited.isEmpty())
        m_replies.DiscardPending();
    // One write for all the lines: one packet, and inside TLS one record.
    m_socket.write(data);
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
    for (qsizetype i = 0; i < lines.size(); ++i) {
        m_awaited.append(shapes[i]);
        Report(shown[i]);
    }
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
        if (m_socket.isOpen())
            m_replies.Append(m_socket.readAll());
        switch (m_replies.Scan(shape)) {
        case ReplyKind::Complete:
            out = m_replies.TakeReply();
            TookReply();
            return true;
        case ReplyKind::Negative:
            out = m_replies.TakeReply();
            TookReply();
            Report(QString::fromUtf8(out));
            return Fail(Pop3Error::Negative);
        case ReplyKind::TooLarge:
            // The session cannot recover its place in the stream: end it.
            m_replies.DiscardPending();
            m_awaited.clear();
            CloseSocket();
            m_bConnected = false;
            if (m_pSink)
                m_pSink->OnDisconnected();
            return Fail(Pop3Error::TooLarge);
        case ReplyKind::Incomplete:
            break;
        }
        // An abort keeps what is awaited: Quit reads it before its own reply.
        if (m_bAborted && !m_bQuitting)
            return Fail(Pop3Error::Aborted);
        if (m_socket.state() != QAbstractSocket::ConnectedState && m_socket.bytesAvailable() == 0) {
            m_awaited.clear();
            return Fail(Pop3Error::ConnectionLost);
        }
        if (deadline.hasExpired()) {
            // The deadline may have passed while the interface was busy, not
            // the server: take what already waits on the line before calling
            // it a time-out, for a short grace at most.
            if (!grace.isValid())
                grace.start();
            if (grace.elapsed() < kGraceMilliseconds && (m_socket.bytesAvailable() > 0 || m_socket.waitForReadyRead(0)))
                continue;
            // Where the stream stands is no longer known; as before, the
            // next command starts from a clean buffer.
            m_awaited.clear();
            return Fail(Pop3Error::Timeout);
        }
        WaitForActivity(deadline);
    }
}

void CPop3Socket::TookReply()
{
    if (!m_awaited.isEmpty())
        m_awaited.removeFirst();
    // Trailing junk after the last awaited reply must not be read as the
    // reply to a later command.
    if (m_awaited.isEmpty())
        m_replies.DiscardPending();
}

bool CPop3Socket::ReadStatus(QByteArray* reply)
{
    QByteArray own;
    QByteArray& line = reply ? *reply : own;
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
    return Login(host, port, user, password, CPop3LoginOptions{});
}

bool CPop3Socket::Capa(CPop3Capabilities& caps)
{
    caps = {};
    QByteArray reply;
    if (!SendCommand("CAPA", ReplyShape::MultiLine))
        return false;
    if (!ReadReply(reply, ReplyShape::MultiLine)) {
        // A server from before CAPA says no, and that is all.
        if (m_lastError != Pop3Error::Negative)
            return false;
        m_lastError = Pop3Error::None;
        return true;
    }
    Report(StatusLineOf(reply));
    caps = CPop3Capabilities::Parse(reply);
    return true;
}

bool CPop3Socket::StartTls()
{
    if (!m_bConnected)
        return Fail(Pop3Error::ConnectionLost);
    if (!SendCommand("STLS") || !ReadStatus())
        return false;
    // Whatever came after the +OK was sent in the clear, by the server or by
    // someone on the way: it is no answer to anything asked inside TLS.
    m_replies.DiscardPending();
    m_socket.readAll();
    m_capabilities = {};
    m_socket.startClientEncryption();
    return WaitForEncryption();
}

bool CPop3Socket::Authenticate(const QByteArray& user, const QByteArray& password, bool apop)
{
    if (apop) {
        if (m_apopTimestamp.isEmpty()) {
            Report(kNoApopText);
            return Fail(Pop3Error::NoApop);
        }
        const QByteArray digest = QCryptographicHash::hash(m_apopTimestamp + password, QCryptographicHash::Md5).toHex();
        return SendLine("APOP " + user + ' ' + digest, QStringLiteral("APOP %1 ****").arg(QString::fromUtf8(user)))
            && ReadStatus();
    }
    if (m_socket.isEncrypted() && m_capabilities.HasSasl("PLAIN")) {
        // RFC 4616: no authorisation identity, the user, the password.
        const QByteArray response = (QByteArray(1, '\0') + user + '\0' + password).toBase64();
        const QByteArray line = "AUTH PLAIN " + response;
        if (line.size() <= kMaxAuthLine)
            return SendLine(line, QStringLiteral("AUTH PLAIN ****")) && ReadStatus();
        QByteArray go;
        if (!SendCommand("AUTH PLAIN") || !ReadReply(go, ReplyShape::SingleLine))
            return false;
        if (!go.startsWith('+') || StartsWithOk(go)) {
            Report(QString::fromUtf8(go));
            return Fail(Pop3Error::Negative);
        }
        return SendLine(response, QStringLiteral("****")) && ReadStatus();
    }
    return SendCommand("USER " + user) && ReadStatus()
        && SendLine("PASS " + password, QStringLiteral("PASS ****")) && ReadStatus();
}

bool CPop3Socket::Login(const QString& host, quint16 port, const QByteArray& user, const QByteArray& password,
                        const CPop3LoginOptions& options)
{
    m_trustedSha256 = options.trustedSha256;
    m_apopTimestamp.clear();
    if (!OpenConnection(host, port, options.security == Pop3Security::Tls))
        return false;

    QByteArray greeting;
    bool ok = ReadStatus(&greeting);
    m_apopTimestamp = ok ? ApopTimestamp(greeting) : QByteArray();
    ok = ok && Capa(m_capabilities);
    if (ok && !m_socket.isEncrypted() && options.security != Pop3Security::None) {
        if (m_capabilities.bStls) {
            // A server that offers STLS and then refuses it is taken at its
            // word only when it never spoke TLS with us.
            ok = StartTls() || (!options.bRequireTls && m_lastError == Pop3Error::Negative);
            if (ok && !m_socket.isEncrypted())
                m_lastError = Pop3Error::None;
            else if (ok)
                ok = Capa(m_capabilities); // what was said in the clear no longer counts
            else if (m_lastError == Pop3Error::Negative) {
                Report(kTlsGoneText);
                Fail(Pop3Error::TlsRequired);
            }
        } else if (options.bRequireTls) {
            Report(kTlsGoneText);
            ok = Fail(Pop3Error::TlsRequired);
        }
    }
    if (ok && m_capabilities.bUtf8) {
        // RFC 6856: headers then come as their senders wrote them. A refusal
        // only means they do not.
        m_bUtf8 = SendCommand("UTF8") && ReadStatus();
        ok = m_bUtf8 || m_lastError == Pop3Error::Negative;
    }
    ok = ok && Authenticate(user, password, options.bApop);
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
    return SendCommand("STAT") && ReadStat(count, size);
}

bool CPop3Socket::ReadStat(int& count, int& size)
{
    count = 0;
    size = 0;
    QByteArray line;
    if (!ReadReply(line, ReplyShape::SingleLine))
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

    return SendCommand("LIST", ReplyShape::MultiLine) && ReadList(sizes);
}

bool CPop3Socket::ReadList(QList<quint32>& sizes)
{
    sizes.clear();
    QByteArray reply;
    if (!ReadReply(reply, ReplyShape::MultiLine))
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
    return SendTop(message, lines) && ReadTop(out);
}

bool CPop3Socket::SendTop(int message, int lines)
{
    return SendTops({message}, lines, false);
}

bool CPop3Socket::SendTops(const QList<int>& messages, int lines, bool thenQuit)
{
    if (!m_bConnected)
        return Fail(Pop3Error::ConnectionLost);
    QByteArrayList commands;
    QStringList shown;
    QList<ReplyShape> shapes;
    for (int message : messages) {
        commands << "TOP " + QByteArray::number(message) + ' ' + QByteArray::number(lines);
        shown << QString::fromLatin1(commands.last());
        shapes << ReplyShape::MultiLine;
    }
    if (thenQuit) {
        commands << "QUIT";
        shown << QStringLiteral("QUIT");
        shapes << ReplyShape::SingleLine;
    }
    if (!SendLines(commands, shown, shapes))
        return false;
    m_bQuitSent = thenQuit;
    return true;
}

bool CPop3Socket::ReadTop(QByteArray& out)
{
    // Replies that arrived before the server hung up (after QUIT, say) are
    // still read.
    out.clear();
    if (!ReadReply(out, ReplyShape::MultiLine))
        return false;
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
    return SendCommand("UIDL", ReplyShape::MultiLine) && ReadUidl(ids);
}

bool CPop3Socket::SendListing()
{
    if (!m_bConnected)
        return Fail(Pop3Error::ConnectionLost);
    return SendLines({"STAT", "LIST", "UIDL"}, {QStringLiteral("STAT"), QStringLiteral("LIST"), QStringLiteral("UIDL")},
                     {ReplyShape::SingleLine, ReplyShape::MultiLine, ReplyShape::MultiLine});
}

bool CPop3Socket::ReadUidl(QMap<int, QByteArray>& ids)
{
    ids.clear();
    QByteArray reply;
    if (!ReadReply(reply, ReplyShape::MultiLine))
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

bool CPop3Socket::SendDeles(const QList<int>& messages)
{
    if (!m_bConnected)
        return Fail(Pop3Error::ConnectionLost);
    QByteArrayList commands;
    QStringList shown;
    for (int message : messages) {
        commands << "DELE " + QByteArray::number(message);
        shown << QString::fromLatin1(commands.last());
    }
    return SendLines(commands, shown, QList<ReplyShape>(commands.size(), ReplyShape::SingleLine));
}

bool CPop3Socket::Rset()
{
    if (!m_bConnected)
        return Fail(Pop3Error::ConnectionLost);
    return SendCommand("RSET") && ReadStatus();
}

bool CPop3Socket::SendRetrs(const QList<int>& messages)
{
    if (!m_bConnected)
        return Fail(Pop3Error::ConnectionLost);
    QByteArrayList commands;
    QStringList shown;
    for (int message : messages) {
        commands << "RETR " + QByteArray::number(message);
        shown << QString::fromLatin1(commands.last());
    }
    return SendLines(commands, shown, QList<ReplyShape>(commands.size(), ReplyShape::MultiLine));
}

bool CPop3Socket::ReadRetr(QByteArray& out)
{
    out.clear();
    QByteArray reply;
    if (!ReadReply(reply, ReplyShape::MultiLine))
        return false;
    Report(StatusLineOf(reply));
    // One pass: copy every line, less the dot a server puts before a line
    // that starts with one (RFC 1939, section 3).
    qsizetype from = reply.indexOf('\n');
    if (from < 0)
        return true; // an empty message
    ++from;
    out.reserve(reply.size() - from + 2);
    while (from < reply.size()) {
        qsizetype end = reply.indexOf('\n', from);
        end = end < 0 ? reply.size() : end + 1;
        const qsizetype start = reply[from] == '.' ? from + 1 : from;
        out.append(reply.constData() + start, end - start);
        from = end;
    }
    // The last line's CR LF came with the terminator.
    out.append("\r\n");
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
    if (!m_bConnected && !m_bQuitSent) {
        m_awaited.clear();
        return false;
    }
    m_bQuitting = true;
    // Replies still on their way come before the one to QUIT, which may
    // have gone with the last batch.
    const bool quitSent = m_bQuitSent;
    m_bQuitSent = false;
    while (m_awaited.size() > (quitSent ? 1 : 0)) {
        QByteArray skipped;
        if (!ReadReply(skipped, m_awaited.first()) && m_lastError != Pop3Error::Negative)
            break;
    }
    const bool confirmed = (quitSent ? !m_awaited.isEmpty() : SendCommand("QUIT")) && ReadStatus();
    m_bQuitting = false;
    m_awaited.clear();
    CloseSocket();
    // A server that hung up after its answer was already seen to go.
    const bool wasConnected = m_bConnected;
    m_bConnected = false;
    if (m_pSink && wasConnected)
        m_pSink->OnDisconnected();
    return confirmed;
}
