/*
 * Converts between QString and bytes in code page 950 or UTF-8, guesses which of those two
 * encodings a byte string uses, and changes letter case for ASCII letters only. Every converter is
 * made stateless and lives for one call, so no partial multibyte sequence carries over from one
 * call to the next.
 */
#include "data/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace mb {

namespace {
constexpr const char* kCp950 = "windows-950";
}

QByteArray EncodeCp950(const QString& text, bool* ok)
{
    QStringEncoder encoder(kCp950, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    if (ok) {
        // The encoder may substitute or pick a near match for a character it
        // cannot hold; only an exact round trip proves the bytes are faithful.
        *ok = !encoder.hasError() && DecodeCp950(bytes) == text;
    }
    return bytes;
}

QString DecodeCp950(const QByteArray& bytes)
{
    QStringDecoder decoder(kCp950, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

bool IsValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString ignored = decoder.decode(bytes);
    return !decoder.hasError();
}

QString DecodeUtf8OrCp950(const QByteArray& bytes)
{
    // Bytes all below 0x80 read the same in each of these encodings, so they are taken as Latin-1
    // without trying UTF-8.
    bool ascii = true;
    for (char c : bytes) {
        if (quint8(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // Any byte string that is not valid UTF-8 is taken to be code page 950.
    return decoder.hasError() ? DecodeCp950(bytes) : text;
}

QByteArray AsciiLower(QByteArray bytes)
{
    // Only the 26 capitals A to Z change; every other byte, whatever its value, is left as it is.
    for (char& c : bytes) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return bytes;
}

QString AsciiLower(QString text)
{
    // Works on UTF-16 units, so accented, full-width or other non-ASCII capitals stay unchanged,
    // unlike QString::toLower.
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            c = QChar(char16_t(u - u'A' + u'a'));
    }
    return text;
}

QByteArray AsciiUpper(QByteArray bytes)
{
    for (char& c : bytes) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return bytes;
}

} // namespace mb
