#include "analysis/EncodedWord.h"

#include "analysis/Base64.h"
#include "analysis/Charset.h"
#include "analysis/QuotedPrintable.h"
#include "data/TextCodec.h"

#include <QList>

namespace {

struct Piece
{
    bool encoded = false;
    QByteArray charset; // encoded pieces only
    QByteArray bytes;   // decoded bytes, or the plain text as it stood
};

bool IsLinearSpace(QByteArrayView text)
{
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return true;
}

// Tries to read one encoded word starting at "=?". On success gives the
// decoded piece and the position just past its "?=".
bool ReadWord(const QByteArray& text, qsizetype start, Piece& piece, qsizetype& end)
{
    const qsizetype charsetEnd = text.indexOf('?', start + 2);
    if (charsetEnd < 0 || charsetEnd == start + 2)
        return false;
    const QByteArray charset = text.mid(start + 2, charsetEnd - start - 2);
    if (charset.contains(' ') || charset.contains('\t') || charset.contains('\r')
        || charset.contains('\n')) {
        return false;
    }
    if (charsetEnd + 2 >= text.size() || text[charsetEnd + 2] != '?')
        return false;
    const char encoding = text[charsetEnd + 1];
    const qsizetype payloadStart = charsetEnd + 3;
    const qsizetype close = text.indexOf("?=", payloadStart);
    if (close < 0)
        return false;
    const QByteArray payload = text.mid(payloadStart, close - payloadStart);

    QByteArray decoded;
    if (encoding == 'B' || encoding == 'b') {
        decoded = CBase64().Decode(payload);
    } else if (encoding == 'Q' || encoding == 'q') {
        QByteArray spaced = payload;
        spaced.replace('_', ' '); // RFC 2047, section 4.2: "_" is a space
        decoded = DecodeQuotedPrintable(spaced);
    } else {
        return false;
    }

    piece.encoded = true;
    piece.charset = mb::AsciiLower(charset);
    piece.bytes = decoded;
    end = close + 2;
    return true;
}

} // namespace

QString DecodeEncodedWord(const QByteArray& value)
{
    QList<Piece> pieces;
    auto addPlain = [&](const QByteArray& bytes) {
        if (bytes.isEmpty())
            return;
        if (!pieces.isEmpty() && !pieces.last().encoded)
            pieces.last().bytes += bytes;
        else
            pieces.append(Piece{false, {}, bytes});
    };

    qsizetype pos = 0;
    while (pos < value.size()) {
        const qsizetype start = value.indexOf("=?", pos);
        if (start < 0) {
            addPlain(value.mid(pos));
            break;
        }
        Piece word;
        qsizetype end = 0;
        if (!ReadWord(value, start, word, end)) {
            addPlain(value.mid(pos, start + 2 - pos));
            pos = start + 2;
            continue;
        }
        addPlain(value.mid(pos, start - pos));
        // White space between two encoded words is not part of the text.
        if (pieces.size() >= 2 && !pieces.last().encoded && pieces[pieces.size() - 2].encoded
            && IsLinearSpace(pieces.last().bytes)) {
            pieces.removeLast();
        }
        if (!pieces.isEmpty() && pieces.last().encoded && pieces.last().charset == word.charset)
            pieces.last().bytes += word.bytes;
        else
            pieces.append(word);
        pos = end;
    }

    QString text;
    for (const Piece& piece : pieces)
        text += piece.encoded ? DecodeCharset(piece.bytes, piece.charset)
                              : mb::DecodeUtf8OrCp950(piece.bytes);
    // A zero character (raw in the header, or from a wide character set)
    // would end the text wherever it is shown as a C string.
    text.remove(QChar(u'\0'));
    return text;
}
