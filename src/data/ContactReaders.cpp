#include "data/ContactReaders.h"

#include "common/Charset.h"
#include "common/QuotedPrintable.h"
#include "common/TextCodec.h"

#include <optional>

bool IsMailAddress(const QString& text)
{
    // local@domain: something on both sides of one "@", a dot-free domain
    // allowed (intranet hosts), no white space, no angle brackets or quotes
    // around the whole (those are display forms, not the address).
    const qsizetype at = text.lastIndexOf(u'@');
    if (at <= 0 || at == text.size() - 1 || text.size() > 320)
        return false;
    for (QChar c : text) {
        if (c.isSpace() || c == u'<' || c == u'>' || c == u',' || c == u';' || c.unicode() < 0x20)
            return false;
    }
    return !text.mid(at + 1).contains(u'@');
}

namespace {

struct VCardLine
{
    QByteArray name;               // upper case, group prefix removed
    QList<QByteArray> parameters;  // upper case
    QByteArray value;
};

QByteArray ParameterValue(const QList<QByteArray>& parameters, const QByteArray& key)
{
    for (const QByteArray& p : parameters) {
        if (p.startsWith(key + '='))
            return p.mid(key.size() + 1);
    }
    return {};
}

bool IsQuotedPrintable(const QList<QByteArray>& parameters)
{
    return ParameterValue(parameters, "ENCODING") == "QUOTED-PRINTABLE" || parameters.contains("QUOTED-PRINTABLE");
}

// Lines with folding undone: a line starting with a space or tab continues
// the one before (RFC 6350, section 3.2), and in vCard 2.1 a quoted-printable
// value ending in "=" continues on the next line. Whether a logical line is
// quoted-printable is decided once, from its own head, so unfolding stays
// linear however often a line is folded.
QList<QByteArray> UnfoldVCard(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    bool quotedPrintable = false;
    bool softBreak = false;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!lines.isEmpty() && softBreak) {
            lines.last().chop(1); // the "=" of the soft break
            lines.last() += line;
        } else if (!lines.isEmpty() && !line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
            lines.last() += QByteArrayView(line).sliced(1);
        } else {
            const qsizetype colon = line.indexOf(':');
            quotedPrintable = colon > 0 && mb::AsciiUpper(line.left(colon)).contains("QUOTED-PRINTABLE");
            lines.append(line);
        }
        softBreak = quotedPrintable && lines.last().endsWith('=');
    }
    return lines;
}

// vCard files come in UTF-8 (with or without a mark), UTF-16 (with or
// without one) and the old 8-bit sets; the parser below works on bytes
// where the structure is ASCII, so UTF-16 is turned into UTF-8 first.
QByteArray VCardBytes(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.mid(3);
    const std::optional<QStringConverter::Encoding> encoding = mb::DetectFileEncoding(bytes);
    if (!encoding || *encoding == QStringConverter::Utf8)
        return bytes;
    return mb::DecodeTextFile(bytes).toUtf8();
}

VCardLine ParseVCardLine(const QByteArray& line)
{
    VCardLine parsed;
    const qsizetype colon = line.indexOf(':');
    if (colon < 0)
        return parsed;
    QList<QByteArray> head = line.left(colon).split(';');
    QByteArray name = mb::AsciiUpper(head.takeFirst().trimmed());
    if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0)
        name = name.mid(dot + 1); // "item1.EMAIL"
    parsed.name = name;
    for (const QByteArray& p : head)
        parsed.parameters << mb::AsciiUpper(p.trimmed());
    parsed.value = line.mid(colon + 1);
    return parsed;
}

QString UnescapeText(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar next = text[++i];
            out += (next == u'n' || next == u'N') ? QChar(u' ') : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

QString DecodeVCardValue(const VCardLine& line)
{
    const QByteArray bytes = IsQuotedPrintable(line.parameters) ? DecodeQuotedPrintable(line.value) : line.value;
    // The same choice of decoder as for mail headers; no CHARSET (or one
    // nobody knows) means UTF-8 when valid, code page 950 otherwise.
    const QString text = DecodeCharset(bytes, ParameterValue(line.parameters, "CHARSET"));
    return UnescapeText(text).trimmed();
}

} // namespace

QList<Contact> ReadVCards(const QByteArray& fileBytes)
{
    const QByteArray bytes = VCardBytes(fileBytes);
    QList<Contact> contacts;
    QString name;
    QString structuredName;
    QStringList emails;
    bool inside = false;
    for (const QByteArray& raw : UnfoldVCard(bytes)) {
        const VCardLine line = ParseVCardLine(raw);
        if (line.name == "BEGIN" && mb::AsciiUpper(line.value.trimmed()) == "VCARD") {
            inside = true;
            name.clear();
            structuredName.clear();
            emails.clear();
        } else if (line.name == "END" && inside) {
            inside = false;
            const QString shown = name.isEmpty() ? structuredName : name;
            if (emails.isEmpty())
                contacts.append({shown, QString()});
            for (const QString& email : emails)
                contacts.append({shown, email});
        } else if (!inside) {
            continue;
        } else if (line.name == "FN") {
            name = DecodeVCardValue(line);
        } else if (line.name == "N") {
            // Family;Given;Additional;Prefix;Suffix
            const QStringList parts = DecodeVCardValue(line).split(u';');
            const QString given = parts.value(1).trimmed();
            const QString family = parts.value(0).trimmed();
            structuredName = (given + u' ' + family).trimmed();
        } else if (line.name == "EMAIL") {
            QString email = DecodeVCardValue(line);
            if (email.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
                email = email.mid(7);
            if (IsMailAddress(email))
                emails.append(email);
        }
    }
    return contacts;
}

// ---- CSV ----

namespace {

// Fields as RFC 4180 readers take them: a quote opens a quoted field only
// at the start of a field (elsewhere it is an ordinary character), "" inside
// one is a quote, and a quoted field may hold separators and line breaks.
// Text after a closing quote joins the field. A quote that never closes
// would swallow the rest of the file: then the parse is redone with every
// field-opening quote from that point on taken literally, so reading
// recovers at the line after it. That happens at most once (no quote after
// it can close either), which keeps the work linear.
QList<QStringList> ParseCsv(const QString& text, QChar separator)
{
    qsizetype literalQuotesFrom = text.size();
    for (;;) {
        QList<QStringList> rows;
        QStringList row;
        QString field;
        bool quoted = false;
        bool atFieldStart = true;
        qsizetype openedAt = -1;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (quoted) {
                if (c != u'"') {
                    field += c;
                } else if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else if (c == u'"' && atFieldStart && i < literalQuotesFrom) {
                quoted = true;
                openedAt = i;
                atFieldStart = false;
            } else if (c == separator) {
                row << field;
                field.clear();
                atFieldStart = true;
            } else if (c == u'\n') {
                if (field.endsWith(u'\r'))
                    field.chop(1);
                row << field;
                rows << row;
                row.clear();
                field.clear();
                atFieldStart = true;
            } else {
                field += c;
                atFieldStart = false;
            }
        }
        if (quoted) {
            literalQuotesFrom = openedAt;
            continue;
        }
        if (!field.isEmpty() || !row.isEmpty()) {
            row << field;
            rows << row;
        }
        return rows;
    }
}

bool IsEmailHeader(const QString& header)
{
    const QString h = mb::AsciiLower(header.trimmed());
    const bool mail = h.contains(QStringLiteral("e-mail")) || h.contains(QStringLiteral("email"))
        || h.contains(QStringLiteral("電子郵件")) || h == QStringLiteral("mail");
    // Columns beside the address that hold its kind or how it is shown.
    return mail && !h.contains(QStringLiteral("type")) && !h.contains(QStringLiteral("display"))
        && !h.contains(QStringLiteral("顯示")) && !h.contains(QStringLiteral("類型"))
        && !h.contains(QStringLiteral("類別")) && !h.contains(QStringLiteral("kind"));
}

int FindHeader(const QStringList& headers, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        for (int i = 0; i < headers.size(); ++i) {
            if (mb::AsciiLower(headers[i].trimmed()) == QString::fromUtf8(name))
                return i;
        }
    }
    return -1;
}

} // namespace

QList<Contact> ReadContactsCsv(const QByteArray& bytes)
{
    const QString text = mb::DecodeTextFile(bytes);
    const QString firstLine = text.section(u'\n', 0, 0);
    QChar separator = u',';
    if (!firstLine.contains(u',')) {
        if (firstLine.contains(u';'))
            separator = u';';
        else if (firstLine.contains(u'\t'))
            separator = u'\t';
    }
    QList<QStringList> rows = ParseCsv(text, separator);
    if (rows.isEmpty())
        return {};
    const QStringList headers = rows.takeFirst();
    QList<int> emailColumns;
    for (int i = 0; i < headers.size(); ++i) {
        if (IsEmailHeader(headers[i]))
            emailColumns << i;
    }
    const int nameColumn = FindHeader(headers, {"name", "display name", "full name", "顯示名稱", "名稱", "姓名"});
    const int first = FindHeader(headers, {"first name", "given name", "名字"});
    const int last = FindHeader(headers, {"last name", "family name", "姓氏"});

    QList<Contact> contacts;
    for (const QStringList& row : rows) {
        if (row.size() == 1 && row[0].trimmed().isEmpty())
            continue; // a blank line
        QString name = nameColumn >= 0 ? row.value(nameColumn).trimmed() : QString();
        if (name.isEmpty())
            name = (row.value(first).trimmed() + u' ' + row.value(last).trimmed()).trimmed();
        QStringList emails;
        for (int column : emailColumns) {
            // Some exports put several addresses in one cell, " ::: " apart.
            for (const QString& part : row.value(column).split(QStringLiteral(":::"))) {
                if (IsMailAddress(part.trimmed()))
                    emails << part.trimmed();
            }
        }
        if (emails.isEmpty())
            contacts.append({name, QString()});
        for (const QString& email : emails)
            contacts.append({name, email});
    }
    return contacts;
}

QList<Contact> ReadContacts(const QByteArray& bytes)
{
    if (mb::AsciiUpper(VCardBytes(bytes.left(8192)).left(4096)).contains("BEGIN:VCARD"))
        return ReadVCards(bytes);
    return ReadContactsCsv(bytes);
}
