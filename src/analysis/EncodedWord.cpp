#include "analysis/EncodedWord.h"

#include "analysis/Base64.h"
#include "common/Charset.h"
#include "common/QuotedPrintable.h"
#include "common/TextCodec.h"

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
        if (!mb::IsWhiteSpace(c))
            return false;
    }
    return true;
}

// Finds the next "?" or white space at or after a position: the places where
// a charset or an encoded text must end (neither may hold "?" or white space,
// RFC 2047, section 2). Asked with positions that never go back, it answers
// from the previous answer when it can, so that all the questions about one
// header cost one pass over it together, however many "=?" the header holds.
class CStopFinder
{
public:
    explicit CStopFinder(const QByteArray& text) : m_text(text) {}

    qsizetype NextStop(qsizetype from)
    {
        if (from >= m_asked && from <= m_answer)
            return m_answer;
        qsizetype i = from;
        while (i < m_text.size() && m_text[i] != '?' && !mb::IsWhiteSpace(m_text[i]))
            ++i;
        m_asked = from;
        m_answer = i;
        return i;
    }

private:
    const QByteArray& m_text;
    qsizetype m_asked = 0;
    qsizetype m_answer = -1;
};

// Tries to read one encoded word, "=?charset?B|Q?text?=", starting at "=?".
// On success gives the decoded piece and the position just past its "?=".
// Costs a constant amount of work besides decoding a word it accepts.
bool ReadWord(const QByteArray& text, qsizetype start, CStopFinder& charsets,
              CStopFinder& payloads, Piece& piece, qsizetype& end)
{
    const qsizetype size = text.size();
    const qsizetype charsetEnd = charsets.NextStop(start + 2);
    if (charsetEnd == start + 2 || charsetEnd + 2 >= size || text[charsetEnd] != '?'
        || text[charsetEnd + 2] != '?') {
        return false;
    }
    const char encoding = text[charsetEnd + 1];
    const bool base64 = encoding == 'B' || encoding == 'b';
    if (!base64 && encoding != 'Q' && encoding != 'q')
        return false;
    const qsizetype payloadStart = charsetEnd + 3;
    const qsizetype close = payloads.NextStop(payloadStart);
    if (close + 1 >= size || text[close] != '?' || text[close + 1] != '=')
        return false;

    const QByteArrayView payload = QByteArrayView(text).sliced(payloadStart, close - payloadStart);
    if (base64) {
        piece.bytes = CBase64().Decode(payload);
    } else {
        QByteArray spaced = payload.toByteArray();
        spaced.replace('_', ' '); // RFC 2047, section 4.2: "_" is a space
        piece.bytes = DecodeQuotedPrintable(spaced);
    }
    piece.encoded = true;
    piece.charset = mb::AsciiLower(text.mid(start + 2, charsetEnd - start - 2));
    end = close + 2;
    return true;
}

} // namespace

QString DecodeEncodedWord(const QByteArray& value)
{
    if (!value.contains("=?")) {
        // Most senders write plain text: one conversion, nothing to join.
        QString text = mb::DecodeUtf8OrCp950(value);
        text.remove(QChar(u'\0'));
        return text;
    }
    QList<Piece> pieces;
    auto addPlain = [&](QByteArrayView bytes) {
        if (bytes.isEmpty())
            return;
        if (!pieces.isEmpty() && !pieces.last().encoded)
            pieces.last().bytes += bytes;
        else
            pieces.append(Piece{false, {}, bytes.toByteArray()});
    };

    CStopFinder charsets(value);
    CStopFinder payloads(value);
    const QByteArrayView whole(value);
    qsizetype pos = 0;
    while (pos < value.size()) {
        const qsizetype start = value.indexOf("=?", pos);
        if (start < 0) {
            addPlain(whole.sliced(pos));
            break;
        }
        Piece word;
        qsizetype end = 0;
        if (!ReadWord(value, start, charsets, payloads, word, end)) {
            // Not a word: its "=?" is plain text, and the search goes on right
            // after it, so a word that follows is still found.
            addPlain(whole.sliced(pos, start + 2 - pos));
            pos = start + 2;
            continue;
        }
        addPlain(whole.sliced(pos, start - pos));
        // White space between two encoded words is not part of the text.
        if (pieces.size() >= 2 && !pieces.last().encoded && pieces[pieces.size() - 2].encoded
            && IsLinearSpace(QByteArrayView(pieces.last().bytes))) {
            pieces.removeLast();
        }
        // Adjacent words in one character set are joined as bytes, so that a
        // character split across them is converted whole (RFC 2047, 6.2).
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
