/*
 * Turns an account's one server text into a CServerAddress and back again. ParseServerText first
 * removes an optional scheme, an IMAP spam path after a slash and a ";AUTH=" login before an '@'.
 * It then reads a bracketed IPv6 address, a bare IPv6 address, or a host with an optional port.
 * Without a scheme, the port picks the protocol and security, and a port equal to the chosen
 * security's own port is stored as 0. FormatServerText writes the shortest text that parses back,
 * and EffectivePort turns a stored 0 into a real port.
 */
#include "pop3/ServerAddress.h"

#include <QHostAddress>

namespace {

constexpr quint16 kPop3Port = 110;
constexpr quint16 kPop3sPort = 995;
constexpr quint16 kImapPort = 143;
constexpr quint16 kImapsPort = 993;

// Returns false so each error path is a single return; a null `error` just drops the message.
bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Rejects control characters, DEL, white space and the URL delimiters, so a host cannot carry a
// path, user part, port or bracket; non-ASCII letters pass.
bool IsHostCharacter(QChar c)
{
    if (c.unicode() < 0x21 || c.unicode() == 0x7F || c.isSpace())
        return false;
    return c != u'/' && c != u'?' && c != u'#' && c != u'@' && c != u'[' && c != u']' && c != u':' && c != u'\\';
}

// Five ASCII digits at most, so toInt never sees a sign, a space or an overflow; "0" and "70000"
// both reach the range message.
bool ParsePort(QStringView text, quint16& port, QString* error)
{
    bool ok = !text.isEmpty() && text.size() <= 5;
    for (QChar c : text)
        ok = ok && c >= u'0' && c <= u'9';
    const int value = ok ? text.toInt() : 0;
    if (value < 1 || value > 65535)
        return Fail(error, QStringLiteral("連接埠必須是 1 到 65535 之間的數字。"));
    port = quint16(value);
    return true;
}

bool IsIpv6(const QString& text)
{
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv6Protocol;
}

} // namespace

// A stored 0 resolves by protocol and security: POP3 Tls gives 995, POP3 Auto or None gives
// `plainPort`, IMAP Tls gives 993, and any other IMAP gives 143.
quint16 CServerAddress::EffectivePort(quint16 plainPort) const
{
    if (port != 0)
        return port;
    if (protocol == MailProtocol::Imap)
        return security == Pop3Security::Tls ? kImapsPort : kImapPort;
    return security == Pop3Security::Tls ? kPop3sPort : plainPort;
}

bool ParseServerText(const QString& text, CServerAddress& address, QString* error)
{
    QString rest = text.trimmed();
    if (rest.isEmpty())
        return Fail(error, QStringLiteral("請輸入郵件伺服器。"));

    CServerAddress parsed;
    bool schemeGiven = false;
    // The imap prefix is rewritten to pop3 so one set of comparisons serves both protocols:
    // "imaps" becomes "pop3s", giving Imap with Tls. An unknown scheme is quoted as the user typed
    // it.
    if (const qsizetype sep = rest.indexOf(QStringLiteral("://")); sep >= 0) {
        QString scheme = rest.left(sep).toLower();
        if (scheme.startsWith(QStringLiteral("imap"))) {
            parsed.protocol = MailProtocol::Imap;
            scheme = QStringLiteral("pop3") + scheme.mid(4);
        }
        if (scheme == QStringLiteral("pop3"))
            parsed.security = Pop3Security::Auto;
        else if (scheme == QStringLiteral("pop3s"))
            parsed.security = Pop3Security::Tls;
        else if (scheme == QStringLiteral("pop3+plain"))
            parsed.security = Pop3Security::None;
        else
            return Fail(error, QStringLiteral("不支援的通訊協定「%1」：請用 pop3://、pop3s://、imap:// 或 imaps://。")
                                   .arg(rest.left(sep)));
        schemeGiven = true;
        rest = rest.mid(sep + 3);
        // What follows the server is where an IMAP account's spam goes.
        if (const qsizetype slash = rest.indexOf(u'/'); slash >= 0) {
            const QString path = rest.mid(slash + 1).toLower();
            rest = rest.left(slash);
            if (!path.isEmpty() && parsed.protocol != MailProtocol::Imap)
                return Fail(error, QStringLiteral("POP3 伺服器名稱後面不能再接其他文字。"));
            if (path == QStringLiteral(";spam=trash"))
                parsed.spamAction = ImapSpamAction::Trash;
            else if (path == QStringLiteral(";spam=delete"))
                parsed.spamAction = ImapSpamAction::Delete;
            else if (!path.isEmpty() && path != QStringLiteral(";spam=junk"))
                return Fail(error, QStringLiteral("IMAP 伺服器名稱後面只能寫「/;SPAM=JUNK」、「/;SPAM=TRASH」或「/;SPAM=DELETE」。"));
        }
        // The only user part a server text holds is the login method.
        if (const qsizetype at = rest.indexOf(u'@'); at >= 0) {
            const QString login = rest.left(at).toLower();
            if (login == QStringLiteral(";auth=+apop") && parsed.protocol == MailProtocol::Imap)
                return Fail(error, QStringLiteral("APOP 只能用於 POP3 帳號。"));
            if (login == QStringLiteral(";auth=+apop"))
                parsed.apop = true;
            else if (login != QStringLiteral(";auth=*"))
                return Fail(error, QStringLiteral("伺服器名稱前只能寫登入方式「;AUTH=+APOP@」。"));
            rest = rest.mid(at + 1);
        }
    }

    QString portText;
    // For example, "[::1]:2000" gives host "::1" and port 2000; anything after ']' other than
    // ":port" fails.
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0 || !IsIpv6(rest.mid(1, close - 1)))
            return Fail(error, QStringLiteral("方括號內必須是 IPv6 位址。"));
        parsed.host = rest.mid(1, close - 1);
        const QString after = rest.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(u':'))
                return Fail(error, QStringLiteral("伺服器名稱後面只能接「:連接埠」。"));
            portText = after.mid(1);
            if (!ParsePort(portText, parsed.port, error))
                return false;
        }
    } else if (rest.count(u':') > 1) {
        // A bare IPv6 address: no port can follow it.
        if (!IsIpv6(rest))
            return Fail(error, QStringLiteral("伺服器名稱含有不允許的字元。"));
        parsed.host = rest;
    } else {
        const qsizetype colon = rest.indexOf(u':');
        parsed.host = colon < 0 ? rest : rest.left(colon);
        if (colon >= 0 && !ParsePort(rest.mid(colon + 1), parsed.port, error))
            return false;
        if (parsed.host.isEmpty())
            return Fail(error, QStringLiteral("請輸入郵件伺服器的名稱。"));
        for (QChar c : parsed.host) {
            if (!IsHostCharacter(c))
                return Fail(error, QStringLiteral("伺服器名稱含有不允許的字元。"));
        }
    }
    if (parsed.host.isEmpty())
        return Fail(error, QStringLiteral("請輸入郵件伺服器的名稱。"));
    // Without a scheme, the port says what is meant: 995 is POP3 over TLS,
    // 993 IMAP over TLS and 143 IMAP.
    if (!schemeGiven && (parsed.port == kPop3sPort || parsed.port == kImapsPort))
        parsed.security = Pop3Security::Tls;
    if (!schemeGiven && (parsed.port == kImapsPort || parsed.port == kImapPort))
        parsed.protocol = MailProtocol::Imap;
    // The security's own port is the same as none.
    const bool imap = parsed.protocol == MailProtocol::Imap;
    const quint16 tlsPort = imap ? kImapsPort : kPop3sPort;
    const quint16 plainPort = imap ? kImapPort : kPop3Port;
    if ((parsed.security == Pop3Security::Tls && parsed.port == tlsPort)
        || (parsed.security != Pop3Security::Tls && parsed.port == plainPort)) {
        parsed.port = 0;
    }
    // The caller's address is written only on success, so it stays unchanged after any failure.
    address = parsed;
    if (error)
        error->clear();
    return true;
}

QString FormatServerText(const CServerAddress& address)
{
    QString host = address.host;
    // Host names cannot hold a colon, so a colon means an IPv6 address; brackets keep a following
    // port separable.
    if (host.contains(u':'))
        host = u'[' + host + u']';
    const QString port = address.port != 0 ? QStringLiteral(":%1").arg(address.port) : QString();
    const QString login = address.apop ? QStringLiteral(";AUTH=+APOP@") : QString();
    if (address.protocol == MailProtocol::Imap) {
        // Always with its scheme: a bare host reads as POP3.
        const char* scheme = address.security == Pop3Security::Tls    ? "imaps://"
                           : address.security == Pop3Security::None ? "imap+plain://"
                                                                     : "imap://";
        const char* spam = address.spamAction == ImapSpamAction::Trash    ? "/;SPAM=TRASH"
                         : address.spamAction == ImapSpamAction::Delete ? "/;SPAM=DELETE"
                                                                         : "";
        return QLatin1String(scheme) + host + port + QLatin1String(spam);
    }
    switch (address.security) {
    case Pop3Security::Auto:
        // Plain POP3 on 995 must say so: a bare ":995" reads as TLS; so must
        // a login method, which only a URL can carry.
        return address.port == kPop3sPort || address.apop ? QStringLiteral("pop3://") + login + host + port
                                                          : host + port;
    case Pop3Security::Tls:
        // After parsing, a Tls port of 995 is stored as 0, so no ":995" appears here.
        return QStringLiteral("pop3s://") + login + host + port;
    case Pop3Security::None:
        return QStringLiteral("pop3+plain://") + login + host + port;
    }
    // Reached only for a security value outside the three handled by the switch.
    return host + port;
}
