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

// Joins the first `count` six-bit values of a group into whole bytes: four
// values give three bytes, three give two, two give one and one gives none.
// Bits that do not fill a byte are padding, never data.
void AppendGroup(QByteArray& out, const quint8 v[4], int count)
{
    const char bytes[3] = {
        char(quint8(v[0] << 2 | ((v[1] >> 4) & 0x03))),
        char(quint8(v[1] << 4 | ((v[2] >> 2) & 0x0F))),
        char(quint8(v[2] << 6 | (v[3] & 0x3F))),
    };
    out.append(bytes, count * 6 / 8);
}

} // namespace

QByteArray CBase64::Encode(QByteArrayView raw) const
{
    return raw.toByteArray().toBase64();
}

QByteArray CBase64::Decode(QByteArrayView encoded) const
{
    QByteArray out;
    out.reserve(encoded.size() / 4 * 3 + 3);
    quint8 v[4] = {0, 0, 0, 0};
    int count = 0;
    for (char c : encoded) {
        if (IsSkipped(quint8(c)))
            continue;
        const quint8 value = kTable[quint8(c)];
        if (value == kPad) {
            // Padding ends the group, whatever it held so far.
            AppendGroup(out, v, count);
            count = 0;
            v[0] = v[1] = v[2] = v[3] = 0;
            continue;
        }
        v[count++] = value;
        if (count == 4) {
            AppendGroup(out, v, 4);
            count = 0;
            v[0] = v[1] = v[2] = v[3] = 0;
        }
    }
    AppendGroup(out, v, count);
    return out;
}
