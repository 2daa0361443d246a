#include "analysis/Base64.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr quint8 kNotAlphabet = 254;
constexpr quint8 kPad = 255;

// Each alphabet character and the same byte with its top bit set map to their
// index; "=" (also with the top bit) is padding; everything else is 254.
constexpr std::array<quint8, 256> MakeTable()
{
    std::array<quint8, 256> table{};
    for (auto& entry : table)
        entry = kNotAlphabet;
    for (int i = 0; i < 64; ++i) {
        const auto c = quint8(kAlphabet[i]);
        table[c] = quint8(i);
        table[quint8(c + 128)] = quint8(i);
    }
    table[quint8('=')] = kPad;
    table[quint8('=' + 128)] = kPad;
    return table;
}

constexpr std::array<quint8, 256> kTable = MakeTable();

bool IsSkipped(quint8 c)
{
    return (c >= 7 && c <= 13) || c == ' ';
}

void AppendGroup(QByteArray& out, const quint8 v[4], int keep)
{
    const char bytes[3] = {
        char(quint8(v[0] << 2 | ((v[1] >> 4) & 0x03))),
        char(quint8(v[1] << 4 | ((v[2] >> 2) & 0x0F))),
        char(quint8(v[2] << 6 | (v[3] & 0x3F))),
    };
    out.append(bytes, keep);
}

} // namespace

QByteArray CBase64::Encode(QByteArrayView raw) const
{
    return raw.toByteArray().toBase64();
}

QByteArray CBase64::Decode(QByteArrayView encoded) const
{
    QByteArray clean;
    clean.reserve(encoded.size());
    for (char c : encoded) {
        if (!IsSkipped(quint8(c)))
            clean.append(c);
    }

    QByteArray out;
    out.reserve(clean.size() / 4 * 3 + 3);
    qsizetype i = 0;
    for (; i + 4 <= clean.size(); i += 4) {
        quint8 v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = kTable[quint8(clean[i + k])];
        for (int k = 2; k < 4; ++k) {
            if (v[k] == kPad)
                v[k] = 0;
        }
        AppendGroup(out, v, 3);
    }
    const int left = int(clean.size() - i);
    if (left > 0) {
        quint8 v[4] = {0, 0, 0, 0};
        for (int k = 0; k < left; ++k) {
            v[k] = kTable[quint8(clean[i + k])];
            if (v[k] == kPad)
                v[k] = 0;
        }
        // The output grows by the number of characters left, which keeps one
        // byte too many for a group of two or three; it decodes to zero bits.
        AppendGroup(out, v, left);
    }
    return out;
}
