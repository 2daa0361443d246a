/*
 * Builds the pieces of IMAP commands a client writes, and reads back the UID sets and mailbox
 * names a server returns. AString picks the lightest form for a value: an atom first, then a
 * quoted string, then a literal. UidSets sorts and merges UIDs into ranges split by a byte budget,
 * while ParseUidSet expands a server's set under a count limit. DecodeMailboxName turns modified
 * UTF-7 into display text and keeps undecodable runs as sent. The functions share no state and may
 * be called in any order.
 */
#include "imap/ImapSyntax.h"

#include <algorithm>

namespace imapsyntax {

namespace {

// ATOM-CHAR: any CHAR except atom-specials "(" ")" "{" SP CTL "%" "*" DQUOTE
// "\" "]" (RFC 9051, section 9).
bool IsAtomChar(char c)
{
    // Bytes at or below space (every CTL and SP) and bytes from DEL upward, which includes every
    // non-ASCII byte, are never atom characters.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F)
        return false;
    return c != '(' && c != ')' && c != '{' && c != '%' && c != '*' && c != '"' && c != '\\' && c != ']';
}

// What a quoted string may hold: 7-bit text without CR, LF or NUL (RFC
// 9051 allows UTF-8 only after UTF8=ACCEPT; a literal carries it safely).
bool IsQuotable(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // NUL and every 8-bit byte fail here, so non-ASCII text always goes on to a literal.
    return u >= 0x01 && u < 0x80 && c != '\r' && c != '\n';
}

// Quoted strings beyond this length go as literals: servers limit lines.
constexpr qsizetype kMaxQuoted = 1000;

} // namespace

QByteArray AString(const QByteArray& text, bool literalPlus)
{
    if (text.isEmpty())
        return "\"\"";
    // Example: INBOX is all atom characters and goes out as it is, while My Folder fails here on
    // the space and is quoted below.
    if (std::all_of(text.begin(), text.end(), IsAtomChar))
        return text;
    if (text.size() <= kMaxQuoted && std::all_of(text.begin(), text.end(), IsQuotable)) {
        QByteArray quoted = "\"";
        for (char c : text) {
            // Only DQUOTE and backslash need escaping inside quotes, so a"b becomes "a\"b".
            if (c == '"' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        return quoted + '"';
    }
    // Text longer than kMaxQuoted, or holding CR, LF, NUL or 8-bit bytes, ends up here. The count
    // is the byte size, not the character count.
    return '{' + QByteArray::number(text.size()) + (literalPlus ? "+}\r\n" : "}\r\n") + text;
}

QList<QByteArray> UidSets(QList<quint32> uids, qsizetype maxBytes)
{
    // Sorting and dropping duplicates first lets one forward scan find the ranges: {5, 1, 2, 3, 3,
    // 9} becomes 1, 2, 3, 5, 9 and yields "1:3,5,9".
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    QList<QByteArray> sets;
    QByteArray current;
    for (qsizetype i = 0; i < uids.size();) {
        // A run of consecutive UIDs is one range.
        qsizetype j = i;
        while (j + 1 < uids.size() && uids[j + 1] == uids[j] + 1)
            ++j;
        const QByteArray part = i == j ? QByteArray::number(uids[i])
                                       : QByteArray::number(uids[i]) + ':' + QByteArray::number(uids[j]);
        // A part starts a new set when the comma plus the part would pass maxBytes. With maxBytes
        // 5, "1:3" plus ",5" is exactly 5 and stays, while ",9" would make 7 and opens a second
        // set "9". A part longer than maxBytes still forms a set of its own.
        if (!current.isEmpty() && current.size() + 1 + part.size() > maxBytes) {
            sets.append(current);
            current.clear();
        }
        if (!current.isEmpty())
            current += ',';
        current += part;
        i = j + 1;
    }
    if (!current.isEmpty())
        sets.append(current);
    return sets;
}

bool ParseUidSet(const QByteArray& set, QList<quint32>& uids, qsizetype max)
{
    uids.clear();
    auto number = [](const QByteArray& text, quint32& value) {
        // At most ten digits keeps toULongLong in range; the check below then rejects zero and
        // anything past the largest quint32, since UIDs start at 1.
        bool ok = !text.isEmpty() && text.size() <= 10
               && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        const qulonglong n = ok ? text.toULongLong(&ok) : 0;
        value = quint32(n);
        return ok && n >= 1 && n <= 0xFFFFFFFFull;
    };
    // An empty set, or an empty part between commas, fails the digit check, so "" and "3,,5" both
    // return false.
    for (const QByteArray& part : set.split(',')) {
        const qsizetype colon = part.indexOf(':');
        quint32 first = 0;
        quint32 last = 0;
        if (!number(colon < 0 ? part : part.left(colon), first) || (colon >= 0 && !number(part.mid(colon + 1), last)))
            return false;
        if (colon < 0)
            last = first;
        // Width counts both ends: "7:5" gives 3, and the loop below appends 7, 6, 5 in that order.
        const quint64 width = (first <= last ? quint64(last) - first : quint64(first) - last) + 1;
        // The limit is checked before appending, against what is left of max after earlier parts,
        // so an oversized range is rejected without being expanded. On false, uids keeps the parts
        // appended before the failure.
        if (width > quint64(max - uids.size()))
            return false;
        for (quint64 k = 0; k < width; ++k)
            uids.append(first <= last ? quint32(first + k) : quint32(first - k));
    }
    return true;
}

QString DecodeMailboxName(const QByteArray& name)
{
    QString out;
    for (qsizetype i = 0; i < name.size();) {
        if (name[i] != '&') {
            // Plain text up to the next shift; UTF-8 where a server sends it
            // (UTF8=ACCEPT, RFC 6855).
            qsizetype next = name.indexOf('&', i);
            if (next < 0)
                next = name.size();
            out += QString::fromUtf8(name.mid(i, next - i));
            i = next;
            continue;
        }
        // A shift runs from "&" up to the next "-".
        const qsizetype end = name.indexOf('-', i + 1);
        if (end < 0) {
            out += QString::fromLatin1(name.mid(i)); // not closed: as sent
            break;
        }
        if (end == i + 1) {
            out += u'&'; // "&-"
            i = end + 1;
            continue;
        }
        // Modified base64 of UTF-16: "," stands for "/", no padding.
        QByteArray base64 = name.mid(i + 1, end - i - 1);
        base64.replace(',', '/');
        bool valid = std::all_of(base64.begin(), base64.end(), [](char b) {
            return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '+' || b == '/';
        });
        const QByteArray bytes = QByteArray::fromBase64(base64);
        // A shift must decode to a whole, non-empty number of 2-byte units. "&-" was handled
        // above, so an odd byte count, or base64 that decodes to nothing, keeps the shifted text
        // as sent.
        valid = valid && bytes.size() % 2 == 0 && !bytes.isEmpty();
        if (!valid) {
            out += QString::fromLatin1(name.mid(i, end - i + 1));
        } else {
            QString decoded;
            for (qsizetype k = 0; k + 1 < bytes.size(); k += 2)
                decoded += QChar(char16_t((quint8(bytes[k]) << 8) | quint8(bytes[k + 1])));
            out += decoded;
        }
        i = end + 1;
    }
    return out;
}

} // namespace imapsyntax
