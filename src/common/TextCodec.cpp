#include "common/TextCodec.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <memory>

namespace mb {

namespace {
constexpr const char* kCp950 = "windows-950";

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
    bool known = false;
    return DecodeNamed(bytes, kCp950, known);
}

QString DecodeNamed(const QByteArray& bytes, const char* name, bool& known)
{
    // A preview meets the same few names thousands of times; a header
    // naming ever new ones empties the table rather than growing it.
    constexpr qsizetype kKept = 16;
    thread_local QHash<QByteArray, std::shared_ptr<QStringDecoder>> opened;
    const QByteArray key(name);
    auto found = opened.constFind(key);
    if (found == opened.constEnd()) {
        if (opened.size() >= kKept)
            opened.clear();
        found = opened.insert(key, std::make_shared<QStringDecoder>(name, QStringConverter::Flag::Stateless));
    }
    QStringDecoder& decoder = *found.value();
    known = decoder.isValid();
    if (!known)
        return {};
    decoder.resetState(); // nothing an earlier text left over belongs to this one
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
    return decoder.hasError() ? DecodeCp950(bytes) : text;
}

QByteArray AsciiLower(QByteArray bytes)
{
    for (char& c : bytes) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return bytes;
}

QString AsciiLower(QString text)
{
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

std::optional<QStringConverter::Encoding> DetectFileEncoding(const QByteArray& bytes)
{
    if (const auto marked = QStringConverter::encodingForData(bytes))
        return marked;
    return DetectBomlessUtf16(bytes);
}

QString DecodeTextFile(const QByteArray& bytes)
{
    const std::optional<QStringConverter::Encoding> encoding = DetectFileEncoding(bytes);
    if (encoding && *encoding == QStringConverter::Utf8)
        return DecodeUtf8OrCp950(bytes.mid(3)); // the mark, then the text
    if (encoding) {
        QStringDecoder decoder(*encoding, QStringConverter::Flag::Stateless);
        QString text = decoder.decode(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    return DecodeUtf8OrCp950(bytes);
}

} // namespace mb
