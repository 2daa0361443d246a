/*
 * Text helpers for the message list. The date reader splits a Date header into words with comments
 * dropped, skips a weekday, and reads day, month, year, clock and zone. It then builds the UTC
 * moment by day arithmetic. Display of that moment is left to CMailDateFormatter. Other helpers
 * format sizes, pull addresses out of angle brackets outside quotes and encoded words, and clip
 * long texts and header lines.
 */
#include "preview/MailFormat.h"

#include "preview/MailDateFormatter.h"


QString FormatSizeKB(qint64 bytes)
{
    // Examples: 0 and 1024 give 1; 1025 gives (1025+1023)/1024 = 2; 1500000 gives 1501023/1024 =
    // 1465. Negative sizes also give 1.
    const qint64 kilobytes = bytes <= 1024 ? 1 : (bytes + 1023) / 1024;
    QString digits = QString::number(kilobytes);
    // Commas go in from the right so earlier positions stay valid: "1234567" becomes "1234,567" at
    // i=4, then "1,234,567" at i=1.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return digits + QStringLiteral(" KB");
}

namespace {

// True when `text` is `lower` with any of its ASCII letters in either case.
bool EqualsAsciiFolded(QStringView text, QLatin1StringView lower)
{
    if (text.size() != lower.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        // Only A to Z are folded; every other character must match exactly.
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if (c != char16_t(lower[i].unicode()))
            return false;
    }
    return true;
}

int MonthNumber(QStringView name)
{
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    // Only the first three letters are compared, so "Sep", "Sept" and "September" all give 9.
    if (name.size() < 3)
        return 0;
    for (int i = 0; i < 12; ++i) {
        if (EqualsAsciiFolded(name.left(3), QLatin1StringView(kMonths[i])))
            return i + 1;
    }
    return 0;
}

bool IsWeekday(QStringView token)
{
    static const char* const kDays[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
    if (token.size() < 3)
        return false;
    for (const char* day : kDays) {
        if (EqualsAsciiFolded(token.left(3), QLatin1StringView(day)))
            return true;
    }
    return false;
}

// Zone offset in seconds east of UTC; false when the token is no zone.
bool ZoneOffset(QStringView token, int& seconds)
{
    // "+hhmm" or "-hhmm" (a colon between is tolerated).
    char16_t digits[5];
    qsizetype length = 0;
    for (QChar c : token) {
        if (c == u':')
            continue;
        // A sixth non-colon character sets the length to 6 as a marker, so a longer token such as
        // "+01000" cannot pass as a numeric zone.
        if (length == 5) {
            length = 6;
            break;
        }
        digits[length++] = c.unicode();
    }
    if (length == 5 && (digits[0] == u'+' || digits[0] == u'-')) {
        bool ok = false;
        const int value = QStringView(digits + 1, 4).toInt(&ok);
        // Minutes above 59 are refused; the hour part is not bounded beyond its two digits.
        if (!ok || value % 100 > 59)
            return false;
        // Examples: "+05:30" is read as "+0530", giving 5*3600+30*60 = 19800; "-0800" gives
        // -28800.
        seconds = (value / 100 * 3600 + value % 100 * 60) * (digits[0] == u'-' ? -1 : 1);
        return true;
    }
    struct Named { const char* name; int hours; };
    static const Named kNamed[] = {{"ut", 0},   {"utc", 0},  {"gmt", 0},  {"z", 0},
                                   {"est", -5}, {"edt", -4}, {"cst", -6}, {"cdt", -5},
                                   {"mst", -7}, {"mdt", -6}, {"pst", -8}, {"pdt", -7}};
    for (const Named& zone : kNamed) {
        // Named zones must match the whole token, in any letter case.
        if (EqualsAsciiFolded(token, QLatin1StringView(zone.name))) {
            seconds = zone.hours * 3600;
            return true;
        }
    }
    // Other single military letters carry no reliable meaning (RFC 5322,
    // section 4.3): taken as UTC.
    if (token.size() == 1 && ((token[0] >= u'a' && token[0] <= u'z') || (token[0] >= u'A' && token[0] <= u'Z'))) {
        seconds = 0;
        return true;
    }
    return false;
}

// The first `max` words of a date, outside comments, split at white space
// and commas. A comment inside a word joins its two halves.
qsizetype DateWords(const QString& text, QString& cleaned, QStringView* words, qsizetype max)
{
    cleaned.reserve(text.size());
    int depth = 0;
    // Comments may nest: depth counts open parentheses. A stray ')' at depth 0 stays in the text,
    // and an unclosed '(' drops everything after it.
    for (QChar c : text) {
        if (c == u'(')
            ++depth;
        else if (c == u')' && depth > 0)
            --depth;
        else if (depth == 0)
            cleaned += c == u',' || c.isSpace() ? u' ' : c;
    }
    qsizetype count = 0;
    for (qsizetype at = 0; at < cleaned.size() && count < max;) {
        const qsizetype end = cleaned.indexOf(u' ', at);
        const qsizetype stop = end < 0 ? cleaned.size() : end;
        // Runs of separators leave empty spans, and these are skipped.
        if (stop > at)
            words[count++] = QStringView(cleaned).mid(at, stop - at);
        at = stop + 1;
    }
    return count;
}

} // namespace

QDateTime ParseRfc5322Date(const QString& text)
{
    // Weekday, day, month, year, clock and zone: what follows is not read.
    QString cleaned;
    QStringView words[6];
    qsizetype count = DateWords(text, cleaned, words, 6);
    QStringView* tokens = words;
    if (count > 0 && IsWeekday(tokens[0]) && !tokens[0].at(0).isDigit()) {
        ++tokens;
        --count;
    }
    // Day, month, year and clock are all required; the zone may be missing.
    if (count < 4)
        return {};

    // day month year, or month day year as some mailers write it
    int day = 0;
    int month = 0;
    bool ok = false;
    // The month-first form is taken only when the first word is a month name and the second a
    // positive number, as in "Jun 11 2007 10:00".
    if (MonthNumber(tokens[0]) != 0 && tokens[1].toInt(&ok) > 0 && ok) {
        month = MonthNumber(tokens[0]);
        day = tokens[1].toInt();
    } else {
        day = tokens[0].toInt(&ok);
        if (!ok)
            return {};
        month = MonthNumber(tokens[1]);
    }
    int year = tokens[2].toInt(&ok);
    if (!ok || month == 0 || year < 0)
        return {};
    // Two-digit years 00 to 49 become 2000 to 2049 and 50 to 99 become 1950 to 1999; three digits
    // add 1900, so "107" becomes 2007.
    if (tokens[2].size() <= 2)
        year += year < 50 ? 2000 : 1900;
    else if (tokens[2].size() == 3)
        year += 1900;

    int parts[3] = {0, 0, 0};
    qsizetype part = 0;
    // The clock has two or three parts separated by ':'. "10:00" gives seconds 0, while "10",
    // "1:2:3:4" and a trailing colon such as "10:00:" are refused.
    for (qsizetype at = 0; at <= tokens[3].size(); ++part) {
        if (part == 3)
            return {};
        qsizetype end = tokens[3].indexOf(u':', at);
        if (end < 0)
            end = tokens[3].size();
        parts[part] = tokens[3].mid(at, end - at).toInt(&ok);
        if (!ok)
            return {};
        at = end + 1;
    }
    if (part < 2)
        return {};
    const QDate date(year, month, day);
    // A leap second (":60") is read as the last second of its minute.
    const QTime time(parts[0], parts[1], qMin(parts[2], 59));
    if (!date.isValid() || !time.isValid())
        return {};

    int offset = 0;
    // With no fifth word the moment is taken as UTC.
    if (count >= 5 && !ZoneOffset(tokens[4], offset))
        offset = 0; // an unknown zone is taken as UTC
    // The moment in UTC: which zone it was written in is not needed again.
    // A year so far off that its milliseconds would not fit is no date.
    constexpr qint64 kUnixEpochDay = 2440588;
    constexpr qint64 kMsecsPerDay = 86400000;
    constexpr qint64 kMaxDays = 100'000'000; // some 270,000 years either way
    // Julian day 2440588 is 1970-01-01, so `days` counts from the Unix epoch. For example, "1 Jan
    // 1970 00:00:00 +0100" gives days 0 and msecs -3600000.
    const qint64 days = date.toJulianDay() - kUnixEpochDay;
    // 1e8 days is 8.64e15 ms, far inside qint64, so the multiplication below cannot overflow.
    if (days > kMaxDays || days < -kMaxDays)
        return {};
    const qint64 msecs = days * kMsecsPerDay + time.msecsSinceStartOfDay() - qint64(offset) * 1000;
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

QDateTime ParseMailDate(const QString& text, const QDateTime& now)
{
    const QDateTime parsed = ParseRfc5322Date(text);
    return parsed.isValid() ? parsed : now;
}

QString FormatMailDate(const QDateTime& when)
{
    // A fresh formatter is made for each call, so this pays its zone look-up every time.
    return CMailDateFormatter().Format(when);
}

QString ExtractAddress(const QString& sender)
{
    QString out;
    const qsizetype n = sender.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sender[i];
        // A quoted display name is skipped to its closing quote, so brackets inside it are
        // ignored; an unclosed quote ends the scan.
        if (c == u'"') {
            const qsizetype close = sender.indexOf(u'"', i + 1);
            i = close < 0 ? n : close;
        } else if (c == u'<') {
            // An unclosed '<' takes the rest of the text as the address.
            const qsizetype close = sender.indexOf(u'>', i + 1);
            const qsizetype end = close < 0 ? n : close;
            out += sender.mid(i + 1, end - i - 1);
            out += u',';
            i = end;
        } else if (c == u'=') {
            // Any '=' outside quotes and brackets skips to the next "?=", or to the end when there
            // is none.
            const qsizetype close = sender.indexOf(QStringLiteral("?="), i + 1);
            i = close < 0 ? n : close + 1;
        }
    }
    if (!out.isEmpty())
        out.chop(1);
    return out;
}

QString ClipForDisplay(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype cut = limit;
    // When the last kept unit would be a high surrogate, one fewer is kept. The result can be
    // limit+1 characters long, counting the ellipsis: with limit 300 and a high surrogate at index
    // 299, 299 characters plus the ellipsis remain.
    if (cut > 0 && text[cut - 1].isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

QString ClipHeaderForDisplay(const QString& header, qsizetype lineLimit, qsizetype maxLines)
{
    QString out;
    out.reserve(qMin(header.size(), lineLimit * 8));
    qsizetype lines = 0;
    qsizetype pos = 0;
    while (pos < header.size()) {
        // The marker line is added only when text remains after maxLines lines.
        if (lines == maxLines) {
            out += QStringLiteral("\u2026\n");
            break;
        }
        qsizetype end = header.indexOf(u'\n', pos);
        const qsizetype next = end < 0 ? header.size() : end + 1;
        if (end < 0)
            end = header.size();
        out += ClipForDisplay(header.mid(pos, end - pos), lineLimit);
        // A newline is written only where the source had one, so the last line gains none.
        if (end < header.size())
            out += u'\n';
        pos = next;
        ++lines;
    }
    return out;
}

QString ReasonLine(const QString& reason)
{
    // The reason is clipped to the default limit, and a blank line separates it from the header
    // that follows.
    return QStringLiteral("【判斷】") + ClipForDisplay(reason) + QStringLiteral("\r\n\r\n");
}
