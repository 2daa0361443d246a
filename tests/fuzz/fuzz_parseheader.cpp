// libFuzzer target: a header block from a hostile server, through the
// parser, the encoded-word decoder, the judgement and the features the
// learnt judgement counts.
#include "analysis/HeaderParser.h"
#include "analysis/HeaderTokens.h"
#include "analysis/Pop3Message.h"
#include "analysis/SpamJudge.h"
#include "analysis/TokenModel.h"
#include "preview/MailDateFormatter.h"
#include "preview/MailFormat.h"

#include <cstddef>
#include <cstdint>

namespace {

// The fields as the plain rule gives them: split at LF, drop CRs before it,
// join lines that start with a blank to the line before, then split each at
// its first colon. HeaderFields must say exactly this, only faster.
QList<QPair<QByteArray, QByteArray>> PlainFields(const QByteArray& text)
{
    qsizetype blank = text.indexOf("\r\n\r\n");
    const qsizetype lfBlank = text.indexOf("\n\n");
    if (lfBlank >= 0 && (blank < 0 || lfBlank < blank))
        blank = lfBlank;
    const QByteArray header = blank < 0 ? text : text.left(blank + 1);
    QList<QByteArray> lines;
    for (QByteArray line : header.split('\n')) {
        while (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t') && !lines.isEmpty())
            lines.last() += line;
        else
            lines.append(line);
    }
    if (!header.isEmpty() && header.endsWith('\n'))
        lines.removeLast(); // split leaves an empty piece after the last LF
    QList<QPair<QByteArray, QByteArray>> fields;
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        QByteArray value = line.mid(colon + 1);
        qsizetype i = 0;
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t' || value[i] == '\r' || value[i] == '\n'
                                    || value[i] == '\v' || value[i] == '\f'))
            ++i;
        fields.append({line.left(colon).trimmed(), value.mid(i)});
    }
    return fields;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    CPop3Message message;
    message.m_strRaw = input;
    ParseHeader(input, message);
    // What the list shows must never hold a zero character.
    if (message.m_strSubject.contains(QChar(0)) || message.m_strFrom.contains(QChar(0)))
        __builtin_trap();
    // The date as the list shows it: any text is read in one pass, and a
    // moment it finds is shown in the column's fixed form.
    const QDateTime date = ParseRfc5322Date(message.m_strDate);
    static CMailDateFormatter dates;
    if (date.isValid() && dates.Format(date).size() != 17)
        __builtin_trap();
    static const CSpamJudge judge({QStringLiteral("free"), QStringLiteral("免費")}, {QStringLiteral("spam.example")},
                                  {QStringLiteral("friend@")});
    (void)judge.IsSpam(message.m_strSubject, message.m_strFrom);
    if (HeaderFields(input) != PlainFields(input))
        __builtin_trap();
    const QStringList tokens = HeaderTokens(input);
    if (tokens.size() > kMaxHeaderTokens)
        __builtin_trap();
    // Scoring must see exactly the features that learning keeps.
    if (HeaderKeys(input) != CTokenModel::Keys(tokens))
        __builtin_trap();
    return 0;
}
