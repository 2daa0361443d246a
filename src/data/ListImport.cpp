#include "data/ListImport.h"

#include "data/TextCodec.h"

#include <QStringDecoder>

namespace {

bool IsTrailingBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == QChar(0x3000);
}

QString TrimRight(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && IsTrailingBlank(text[end - 1]))
        --end;
    text.truncate(end);
    return text;
}

} // namespace

QString DecodeTextFile(const QByteArray& bytes)
{
    if (const auto encoding = QStringConverter::encodingForData(bytes)) {
        if (*encoding != QStringConverter::Utf8) {
            QStringDecoder decoder(*encoding, QStringConverter::Flag::ConvertInitialBom);
            QString text = decoder.decode(bytes);
            if (text.startsWith(QChar(0xFEFF)))
                text.remove(0, 1);
            return text;
        }
        return QString::fromUtf8(bytes.mid(3)); // UTF-8 with its mark
    }
    return mb::DecodeUtf8OrCp950(bytes);
}

int ImportSubjects(const QString& text, QStringList& blockedSubjects)
{
    int added = 0;
    for (QString line : text.split(u'\n')) {
        line = TrimRight(line);
        if (line.isEmpty())
            continue;
        const QString lowered = mb::AsciiLower(line);
        bool covered = false;
        for (const QString& entry : blockedSubjects) {
            if (mb::AsciiLower(entry).contains(lowered)) {
                covered = true;
                break;
            }
        }
        if (!covered) {
            blockedSubjects.append(line);
            ++added;
        }
    }
    return added;
}

int AddSafeAddresses(const QStringList& addresses, QStringList& safeList)
{
    int added = 0;
    for (const QString& address : addresses) {
        if (address.isEmpty())
            continue;
        const QString lowered = mb::AsciiLower(address);
        bool known = false;
        for (const QString& entry : safeList)
            known = known || mb::AsciiLower(entry) == lowered;
        if (!known) {
            safeList.append(address);
            ++added;
        }
    }
    return added;
}

// ---- vCard ----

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
// value ending in "=" continues on the next line.
QList<QByteArray> UnfoldVCard(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    bool softBreak = false;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!lines.isEmpty() && softBreak) {
            lines.last().chop(1); // the "=" of the soft break
            lines.last() += line;
        } else if (!lines.isEmpty() && !line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
            lines.last() += line.mid(1);
        } else {
            lines.append(line);
        }
        const QByteArray& last = lines.last();
        softBreak = last.endsWith('=') && mb::AsciiUpper(last.left(last.indexOf(':'))).contains("QUOTED-PRINTABLE");
    }
    return lines;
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
    QByteArray bytes = line.value;
    if (IsQuotedPrintable(line.parameters)) {
        QByteArray decoded;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '=' && i + 2 < bytes.size()) {
                bool ok = false;
                const int value = bytes.mid(i + 1, 2).toInt(&ok, 16);
                if (ok) {
                    decoded.append(char(value));
                    i += 2;
                    continue;
                }
            }
            decoded.append(bytes[i]);
        }
        bytes = decoded;
    }
    const QByteArray charset = ParameterValue(line.parameters, "CHARSET");
    QString text;
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
        text = decoder.isValid() ? decoder.decode(bytes) : mb::DecodeUtf8OrCp950(bytes);
    } else {
        text = mb::DecodeUtf8OrCp950(bytes);
    }
    return UnescapeText(text).trimmed();
}

} // namespace

QList<Contact> ReadVCards(const QByteArray& bytes)
{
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
            if (!email.isEmpty())
                emails.append(email);
        }
    }
    return contacts;
}

// ---- CSV ----

namespace {

// RFC 4180 fields: quoted fields may hold the separator, quotes ("") and line breaks.
QList<QStringList> ParseCsv(const QString& text, QChar separator)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == separator) {
            row << field;
            field.clear();
        } else if (c == u'\n') {
            if (field.endsWith(u'\r'))
                field.chop(1);
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

bool IsEmailHeader(const QString& header)
{
    const QString h = mb::AsciiLower(header.trimmed());
    const bool mail = h.contains(QStringLiteral("e-mail")) || h.contains(QStringLiteral("email"))
        || h.contains(QStringLiteral("電子郵件")) || h == QStringLiteral("mail");
    return mail && !h.contains(QStringLiteral("type")) && !h.contains(QStringLiteral("display"))
        && !h.contains(QStringLiteral("顯示"));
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
    const QString text = DecodeTextFile(bytes);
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
                if (!part.trimmed().isEmpty())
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
    if (mb::AsciiUpper(bytes.left(4096)).contains("BEGIN:VCARD"))
        return ReadVCards(bytes);
    return ReadContactsCsv(bytes);
}
