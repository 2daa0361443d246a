#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>

#include <optional>

// Conversions between Qt text and the byte forms the program meets: code page
// 950 (Big5 as Windows defines it) in the database file, UTF-8 in scrambled
// fields, and whatever a mail server sends in headers.
namespace mb {

// Encodes text in code page 950. Sets *ok to false when some character has no
// exact code page 950 form (the bytes then hold substitutes).
QByteArray EncodeCp950(const QString& text, bool* ok = nullptr);
QString DecodeCp950(const QByteArray& bytes);
// Text in the character set Qt knows by `name`; `known` false (and no
// text) when it knows none by that name. Each thread keeps the decoders it
// has opened, as opening one by name looks it up in ICU's tables.
QString DecodeNamed(const QByteArray& bytes, const char* name, bool& known);

bool IsValidUtf8(const QByteArray& bytes);

// Valid UTF-8 is taken as UTF-8, anything else as code page 950.
QString DecodeUtf8OrCp950(const QByteArray& bytes);

// Case folding of ASCII letters only: "K" and "k" meet, the Kelvin sign does
// not, and double-byte characters are never touched.
QByteArray AsciiLower(QByteArray bytes);
QString AsciiLower(QString text);
QByteArray AsciiUpper(QByteArray bytes);

// White space as mail and POP3 text knows it: space, tab, CR, LF, vertical
// tab and form feed.
constexpr bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The encoding a text file shows: its byte-order mark (UTF-8, UTF-16 or
// UTF-32), or UTF-16 without one when nearly every other byte is zero.
// Nothing when it shows none.
std::optional<QStringConverter::Encoding> DetectFileEncoding(const QByteArray& bytes);

// A text file's lines as text: UTF-16 or UTF-32 by their byte-order mark, or
// UTF-16 without one when every other byte is zero; UTF-8 (with or without a
// mark) when it is valid UTF-8; code page 950 otherwise.
QString DecodeTextFile(const QByteArray& bytes);

} // namespace mb
