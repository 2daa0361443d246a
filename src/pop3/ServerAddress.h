#pragma once

#include <QString>

// How a session protects itself.
enum class Pop3Security {
    Auto, // plain POP3 (port 110), upgraded when the server offers it
    Tls,  // TLS from the first byte (port 995)
    None, // plain POP3 only, for servers that have no TLS at all
};

// Which protocol the account speaks.
enum class MailProtocol { Pop3, Imap };

// Where an IMAP account's spam goes when it is deleted: into the Junk
// folder, into Trash, or away for good.
enum class ImapSpamAction { Junk, Trash, Delete };

// Where a session goes, as the account's one server text says it:
//   host, host:port, [v6addr]:port, pop3://host[:port], pop3s://host[:port],
//   and pop3+plain://host[:port] for "no encryption"; the same for IMAP with
//   imap://, imaps:// and imap+plain:// (a bare host:993 is IMAP over TLS,
//   host:143 IMAP). A POP3 URL may name APOP as its login the way POP URLs
//   do (RFC 2384): pop3://;AUTH=+APOP@host. An IMAP URL may say where spam
//   goes: imaps://host/;SPAM=TRASH or ;SPAM=DELETE (Junk when it does not).
struct CServerAddress
{
    QString host;
    quint16 port = 0; // 0: the security's own port
    Pop3Security security = Pop3Security::Auto;
    bool apop = false; // log in with APOP instead of a clear password
    MailProtocol protocol = MailProtocol::Pop3;
    ImapSpamAction spamAction = ImapSpamAction::Junk; // IMAP only

    // The port to connect to; for POP3 `plainPort` stands for 110 (it can
    // be moved); IMAP uses 143 and 993.
    quint16 EffectivePort(quint16 plainPort = 110) const;

    bool operator==(const CServerAddress&) const = default;
};

// Reads a server text. False, with a message for the user in *error, when
// it is empty, names an unknown scheme, has an empty host, a port outside 1
// to 65535, or characters that have no place in it; nothing malformed is
// ever sent anywhere.
bool ParseServerText(const QString& text, CServerAddress& address, QString* error = nullptr);

// The shortest text that reads back as `address`.
QString FormatServerText(const CServerAddress& address);
