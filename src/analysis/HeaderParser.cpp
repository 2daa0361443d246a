#include "analysis/HeaderParser.h"

#include "analysis/EncodedWord.h"
#include "analysis/Pop3Message.h"
#include "common/TextCodec.h"
#include "pop3/Pop3Socket.h"

#include <QByteArrayView>

#include <cstring>

namespace {

struct Fields
{
    QByteArray subject;
    QByteArray from;
    QByteArray to;
    QByteArray date;
    bool hasSubject = false;
    bool hasFrom = false;
    bool hasTo = false;
    bool hasDate = false;
};

bool IsSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

// The fields of a header block, handed to `field(name, value)` as views
// that last for the call: split at LF, the CRs before it dropped; a line that
// starts with a space or tab continues the one before (unfolding removes only
// the line break, RFC 5322, section 2.2.3); each line split at its first
// colon. Lines are read as views of the block: only a folded field is copied
// together.
template <typename Field>
void ForEachField(QByteArrayView header, Field&& field)
{
    auto take = [&field](QByteArrayView line) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return;
        QByteArrayView value = line.sliced(colon + 1);
        while (!value.isEmpty() && mb::IsWhiteSpace(value.front()))
            value = value.sliced(1);
        field(line.first(colon).trimmed(), value);
    };
    QByteArrayView current;  // the logical line so far, when it is one physical line
    QByteArray joined;       // the logical line so far, when it was folded
    bool folded = false;
    bool any = false;
    qsizetype pos = 0;
    while (pos < header.size()) {
        qsizetype end = header.indexOf('\n', pos);
        const qsizetype next = end < 0 ? header.size() : end + 1;
        if (end < 0)
            end = header.size();
        QByteArrayView line = header.sliced(pos, end - pos);
        while (line.endsWith('\r'))
            line.chop(1);
        pos = next;
        if (!line.isEmpty() && IsSpaceOrTab(line.front()) && any) {
            if (!folded) {
                joined = current.toByteArray();
                folded = true;
            }
            joined += line;
            continue;
        }
        if (any)
            take(folded ? QByteArrayView(joined) : current);
        current = line;
        folded = false;
        any = true;
    }
    if (any)
        take(folded ? QByteArrayView(joined) : current);
}

// True when `name` is `lower` with any of its ASCII letters in either case.
bool IsNamed(QByteArrayView name, QByteArrayView lower)
{
    if (name.size() != lower.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

// The first Subject, From, To and Date; only their values are copied.
void Collect(QByteArrayView header, Fields& fields)
{
    ForEachField(header, [&fields](QByteArrayView name, QByteArrayView value) {
        auto take = [&](QByteArray& slot, bool& seen) {
            if (!seen) {
                slot = value.toByteArray();
                seen = true;
            }
        };
        if (IsNamed(name, "subject"))
            take(fields.subject, fields.hasSubject);
        else if (IsNamed(name, "from"))
            take(fields.from, fields.hasFrom);
        else if (IsNamed(name, "to"))
            take(fields.to, fields.hasTo);
        else if (IsNamed(name, "date"))
            take(fields.date, fields.hasDate);
    });
}

} // namespace

// Where the first empty line starts ("\r\n\r\n" or "\n\n"), or -1: one pass
// from line feed to line feed.
qsizetype FindBlankLine(const QByteArray& text)
{
    const char* data = text.constData();
    const qsizetype size = text.size();
    for (qsizetype q = 0; q < size;) {
        const void* found = std::memchr(data + q, '\n', size_t(size - q));
        if (!found)
            break;
        q = static_cast<const char*>(found) - data;
        if (q + 1 < size && data[q + 1] == '\n')
            return q;
        if (q > 0 && data[q - 1] == '\r' && q + 2 < size && data[q + 1] == '\r' && data[q + 2] == '\n')
            return q - 1;
        ++q;
    }
    return -1;
}

QList<QPair<QByteArray, QByteArray>> HeaderFields(const QByteArray& text)
{
    const qsizetype blank = FindBlankLine(text);
    QList<QPair<QByteArray, QByteArray>> fields;
    ForEachField(QByteArrayView(text).first(blank < 0 ? text.size() : blank + 1),
                 [&fields](QByteArrayView name, QByteArrayView value) {
                     fields.append({name.toByteArray(), value.toByteArray()});
                 });
    return fields;
}

void ParseHeader(const QByteArray& text, CPop3Message& message)
{
    QByteArrayView header = text;
    const qsizetype blank = text.indexOf("\r\n\r\n");
    if (blank < 0) {
        message.m_strRest.clear();
    } else {
        header = header.first(blank + 2);
        message.m_strRest = text.mid(blank + 4);
    }

    Fields fields;
    Collect(header, fields);
    if (fields.hasSubject)
        message.m_strSubject = DecodeEncodedWord(fields.subject);
    if (fields.hasFrom)
        message.m_strFrom = DecodeEncodedWord(fields.from);
    if (fields.hasTo)
        message.m_strTo = mb::AsciiLower(mb::DecodeUtf8OrCp950(fields.to));
    if (fields.hasDate)
        message.m_strDate = mb::AsciiLower(mb::DecodeUtf8OrCp950(fields.date));
}

bool GetMessageHeader(CPop3Socket& session, int n, CPop3Message& message)
{
    return session.SendTop(n, 0) && ReadMessageHeader(session, message);
}

bool ReadMessageHeader(CPop3Socket& session, CPop3Message& message)
{
    QByteArray text;
    if (!session.ReadTop(text))
        return false;
    message.m_strRaw = text;
    ParseHeader(text, message);
    return true;
}
