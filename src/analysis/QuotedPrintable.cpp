/*
 * Decodes quoted-printable in one forward pass. Ordinary bytes are copied, "=XX" becomes one byte
 * and "=" CR LF is dropped, while the optional flag reports bad or truncated escapes.
 */
#include "analysis/QuotedPrintable.h"

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

QByteArray DecodeQuotedPrintable(QByteArrayView encoded, bool* error)
{
    bool bad = false;
    QByteArray out;
    out.reserve(encoded.size());
    const qsizetype n = encoded.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = encoded[i];
        if (c != '=') {
            out.append(c);
            continue;
        }
        // Fewer than two bytes after "=" cannot form an escape, so "ab=4" yields "ab" with the
        // error set.
        if (n - i < 3) {
            bad = true;
            break;
        }
        const int high = HexValue(encoded[i + 1]);
        const int low = HexValue(encoded[i + 2]);
        if (high >= 0 && low >= 0) {
            out.append(char(high << 4 | low));
            i += 2;
        } else if (encoded[i + 1] == '\r' && encoded[i + 2] == '\n') {
            i += 2;
        } else {
            // The index is not advanced, so the next loop steps copy the two following characters
            // as plain text.
            bad = true; // drop the "=" and keep what follows as text
        }
    }
    if (error)
        *error = bad;
    return out;
}
