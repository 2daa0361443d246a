#include "data/ListImport.h"

#include "data/PhraseCover.h"
#include "data/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <optional>
#include <utility>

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

namespace {

// UTF-16 without a byte-order mark, as some address books write it: mostly
// ASCII text, so nearly every other byte is zero. Gives the encoding, or
// nothing when the bytes do not look like that.
std::optional<QStringConverter::Encoding> DetectBomlessUtf16(const QByteArray& bytes)
{
    const qsizetype sample = qMin<qsizetype>(bytes.size(), 4096) & ~qsizetype(1);
    if (sample < 4)
        return std::nullopt;
    qsizetype zeroEven = 0;
    qsizetype zeroOdd = 0;
    for (qsizetype i = 0; i < sample; i += 2) {
        zeroEven += bytes[i] == '\0';
        zeroOdd += bytes[i + 1] == '\0';
    }
    const qsizetype pairs = sample / 2;
    if (zeroOdd * 10 >= pairs * 4 && zeroEven * 10 < pairs)
        return QStringConverter::Utf16LE;
    if (zeroEven * 10 >= pairs * 4 && zeroOdd * 10 < pairs)
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

} // namespace

QString DecodeTextFile(const QByteArray& bytes)
{
    std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes);
    if (!encoding)
        encoding = DetectBomlessUtf16(bytes);
    if (encoding && *encoding == QStringConverter::Utf8)
        return mb::DecodeUtf8OrCp950(bytes.mid(3)); // the mark, then the text
    if (encoding) {
        QStringDecoder decoder(*encoding, QStringConverter::Flag::Stateless);
        QString text = decoder.decode(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    return mb::DecodeUtf8OrCp950(bytes);
}

QByteArray ReadImportFile(const QString& path, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return QByteArray();
    };
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("找不到檔案 %1。").arg(path));
    // A FIFO or a device would block the read, or never end it.
    if (!info.isFile())
        return fail(QStringLiteral("%1 不是一般檔案，無法匯入。").arg(path));
    if (info.size() > kMaxImportBytes)
        return fail(QStringLiteral("檔案 %1 太大（超過 %2 MB），無法匯入。").arg(path).arg(kMaxImportBytes / (1024 * 1024)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("無法開啟檔案 %1：%2").arg(path, file.errorString()));
    // The file may have grown since it was looked at: read one byte more
    // than allowed to notice.
    QByteArray bytes = file.read(kMaxImportBytes + 1);
    if (bytes.size() > kMaxImportBytes)
        return fail(QStringLiteral("檔案 %1 太大（超過 %2 MB），無法匯入。").arg(path).arg(kMaxImportBytes / (1024 * 1024)));
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("無法讀取檔案 %1：%2").arg(path, file.errorString()));
    if (error)
        error->clear();
    return bytes;
}

int ImportSubjects(const QString& text, QStringList& blockedSubjects)
{
    QStringList lines;
    QStringList lowered;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        QString line = TrimRight(raw.toString());
        if (line.isEmpty())
            continue;
        lowered << mb::AsciiLower(line);
        lines << std::move(line);
    }
    // A line is left out when it occurs inside an entry, one already in the
    // list or one appended before it: one pass over the list and the lines
    // answers that for all of them.
    CPhraseCover cover(lowered);
    for (const QString& entry : std::as_const(blockedSubjects))
        cover.Feed(mb::AsciiLower(entry));
    int added = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (cover.IsCovered(i))
            continue;
        blockedSubjects.append(lines[i]);
        cover.Feed(lowered[i]);
        ++added;
    }
    return added;
}

int AddSafeAddresses(const QStringList& addresses, QStringList& safeList)
{
    QSet<QString> known;
    known.reserve(safeList.size() + addresses.size());
    for (const QString& entry : std::as_const(safeList))
        known.insert(mb::AsciiLower(entry));
    int added = 0;
    for (const QString& address : addresses) {
        if (address.isEmpty())
            continue;
        const QString lowered = mb::AsciiLower(address);
        if (known.contains(lowered))
            continue;
        known.insert(lowered);
        safeList.append(address);
        ++added;
    }
    return added;
}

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
    std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes);
    if (!encoding)
        encoding = DetectBomlessUtf16(bytes);
    if (!encoding || *encoding == QStringConverter::Utf8)
        return bytes;
    return DecodeTextFile(bytes).toUtf8();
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
