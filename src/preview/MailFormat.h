#pragma once

#include <QDateTime>
#include <QString>

// What the message list shows and proposes, as plain text functions.

// Bytes as whole kilobytes, rounded up, at least 1, with thousands
// separators: 1024 -> "1 KB", 1025 -> "2 KB", 1500000 -> "1,465 KB".
QString FormatSizeKB(qint64 bytes);

// A Date header value (RFC 5322, section 3.3, with the obsolete forms of
// section 4.3: two-digit years, named zones, no weekday, no seconds, a
// trailing comment, any letter case). Invalid when it cannot be read.
QDateTime ParseRfc5322Date(const QString& text);

// The date shown for a message: the header's moment, or `now` when the
// header is missing or unreadable.
QDateTime ParseMailDate(const QString& text, const QDateTime& now = QDateTime::currentDateTime());

// The date column's form, in local time: "11/06/07 10:00:00".
QString FormatMailDate(const QDateTime& when);

// What a row or the header pane shows of a text a sender controls: at most
// `limit` characters, the cut marked with an ellipsis, never splitting a
// surrogate pair. Laying out megabytes of one line would freeze the window;
// the judgement always works on the whole text.
inline constexpr qsizetype kShownTextLimit = 300;
QString ClipForDisplay(const QString& text, qsizetype limit = kShownTextLimit);

// A raw header block for the header pane: every line clipped as above, and
// at most `maxLines` lines, with a last line saying that more was left out.
// The line above a header that says why its row was ticked or kept.
QString ReasonLine(const QString& reason);
QString ClipHeaderForDisplay(const QString& header, qsizetype lineLimit = 1000, qsizetype maxLines = 2000);

// Every address written between angle brackets outside quoted display
// names, joined by commas; empty when there is none. Encoded words are
// skipped. "Ann <a@x>, \"<b>\" <c@y>" -> "a@x,c@y".
QString ExtractAddress(const QString& sender);
