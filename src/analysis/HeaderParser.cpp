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

// The fields of a header block: split at LF, the CRs before it dropped; a
// line that starts with a space or tab continues the one before (unfolding
// removes only the line break, RFC 5322, section 2.2.3); each line split at
// its first colon. Lines are read as views of the block: only a folded field
// is copied together, and only names and values are made.
QList<QPair<QByteArray, QByteArray>> FieldsOf(QByteArrayView header)
{
    QList<QPair<QByteArray, QByteArray>> fields;
    auto take = [&fields](QByteArrayView line) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return;
        QByteArrayView value = line.sliced(colon + 1);
        while (!value.isEmpty() && mb::IsWhiteSpace(value.front()))
            value = value.sliced(1);
        fields.append({line.first(colon).trimmed().toByteArray(), value.toByteArray()});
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
    return fields;
}

void Collect(const QByteArray& header, Fields& fields)
{
    for (const auto& field : FieldsOf(header)) {
        const QByteArray name = mb::AsciiLower(field.first);
        const QByteArray& value = field.second;
        auto take = [&](QByteArray& slot, bool& seen) {
            if (!seen) {
                slot = value;
                seen = true;
            }
        };
        if (name == "subject")
            take(fields.subject, fields.hasSubject);
        else if (name == "from")
            take(fields.from, fields.hasFrom);
        else if (name == "to")
            take(fields.to, fields.hasTo);
        else if (name == "date")
            take(fields.date, fields.hasDate);
    }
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
    return FieldsOf(QByteArrayView(text).first(blank < 0 ? text.size() : blank + 1));
}

void ParseHeader(const QByteArray& text, CPop3Message& message)
{
    QByteArray header = text;
    const qsizetype blank = text.indexOf("\r\n\r\n");
    if (blank < 0) {
        message.m_strRest.clear();
    } else {
        header = text.left(blank + 2);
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
