#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One value of an IMAP response (RFC 9051, section 9 "Formal Syntax"): an
// atom (with any [section] and <partial> it carries, as in
// "BODY[HEADER]<0>"), a number, a string (quoted or literal, its bytes as
// sent), NIL, or a parenthesised list of values.
struct CImapValue
{
    enum class Kind { Atom, Number, String, Nil, List };
    Kind kind = Kind::Nil;
    QByteArray text;          // Atom, String; a Number as written
    quint64 number = 0;       // Number
    QList<CImapValue> items;  // List

    bool IsAtom(const char* atom) const;
};

// One response of the server.
//   Continuation  "+ text"
//   Tagged        "A1 OK [code args] text"
//   Untagged      "* OK/NO/BAD/BYE/PREAUTH [code args] text"  (status)
//                 "* 23 EXISTS", "* 5 FETCH (...)"             (number first)
//                 "* CAPABILITY ...", "* LIST (...) ...", ...   (data)
struct CImapResponse
{
    enum class Kind { Continuation, Tagged, Untagged };
    Kind kind = Kind::Untagged;
    QByteArray tag;      // Tagged only
    QByteArray keyword;  // "OK", "FETCH", "EXISTS", "CAPABILITY" ... in capitals
    qint64 number = -1;  // "* 23 EXISTS": 23; -1 when none
    // A status response's code in brackets ("UIDVALIDITY", "ALERT", ...) in
    // capitals, what follows it inside the brackets, and the human text.
    QByteArray code;
    QByteArray codeArgs;
    QByteArray text;
    // The values after the keyword of a data response.
    QList<CImapValue> values;

    bool IsStatus() const;
};

// The bytes received from an IMAP server and the responses found in them,
// read incrementally: each byte is looked at once by the framing however
// the bytes arrive, and once more when its whole response is parsed.
// Everything is bounded: a line (the response without its literals), a
// literal, the nesting of lists, and the bytes held. A server that breaks a
// bound or the grammar makes the reader fail for good: the session ends.
class CImapReplyReader
{
public:
    // A response line without its literals: capability lists, search
    // results of big mailboxes and FETCH lists stay well below this.
    static constexpr qsizetype kMaxLineBytes = 4 * 1024 * 1024;
    // One literal: header blocks are fetched in parts of at most 64 KiB and
    // kept copies of whole messages are at most 2 MB.
    static constexpr qsizetype kMaxLiteralBytes = 16 * 1024 * 1024;
    // Lists within lists (BODYSTRUCTURE is the deepest anyone needs).
    static constexpr int kMaxDepth = 32;
    // One whole response with its literals.
    static constexpr qsizetype kMaxResponseBytes = 64 * 1024 * 1024;

    enum class Result { NeedMore, Response, Failed };

    void Append(QByteArrayView bytes);
    // The next whole response, if there is one.
    Result Next(CImapResponse& response);
    // Why the reader failed; empty while it has not.
    const QString& Error() const { return m_error; }
    bool HasFailed() const { return !m_error.isEmpty(); }
    // Bytes received and not yet taken as responses.
    qsizetype Pending() const { return m_data.size() - m_start; }

private:
    enum class Scan { Text, Quoted, QuotedEscape, Literal };
    Result Fail(const QString& why);
    // Parses the response in m_data[m_start, end) whose literals are m_literals.
    bool Parse(qsizetype end, CImapResponse& response);

    QByteArray m_data;
    qsizetype m_start = 0;   // where the front response begins
    qsizetype m_scan = 0;    // how far the framing has looked
    Scan m_state = Scan::Text;
    qsizetype m_literalLeft = 0;
    qsizetype m_lineBytes = 0; // of the front response, literals left out
    // The literals of the front response: where each one's bytes start, and
    // how many there are.
    QList<QPair<qsizetype, qsizetype>> m_literals;
    QString m_error;
};
