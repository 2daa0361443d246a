#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What a client writes in IMAP commands (RFC 9051, section 9), and the
// mailbox names it reads back.
namespace imapsyntax {

// An astring for a command: the text as an atom when it is one, quoted when
// it may be, else as a literal ("{n}" CRLF and the bytes; "{n+}" when the
// server takes non-synchronizing literals, RFC 7888). Empty text is "".
// A synchronizing literal needs the server's "+" before its bytes: the
// caller sends the command in parts at each "}\r\n".
QByteArray AString(const QByteArray& text, bool literalPlus);

// UIDs as sequence sets ("1:5,7,9:12"), ascending and merged, each set at
// most `maxBytes` long, so that no command line grows past what servers
// take (about 8,000 octets, RFC 7162 section 4).
QList<QByteArray> UidSets(QList<quint32> uids, qsizetype maxBytes = 7000);

// The UIDs of a set as the server wrote it ("3,5:7" gives 3, 5, 6, 7, in
// the order written; "7:5" counts down as RFC 4315 allows for COPYUID).
// False when it does not read or would give more than `max` UIDs: a server
// cannot make the client expand a range of four billion.
bool ParseUidSet(const QByteArray& set, QList<quint32>& uids, qsizetype max);

// A mailbox name in modified UTF-7 (RFC 3501, section 5.1.3) for showing;
// what cannot be decoded stays as it was sent. The name sent back to the
// server is always the original bytes.
QString DecodeMailboxName(const QByteArray& name);

} // namespace imapsyntax
