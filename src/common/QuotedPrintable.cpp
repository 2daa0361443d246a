/*
 * Decodes quoted-printable in one pass. Plain bytes are copied; each "=" is read as a hex escape,
 * a soft line break, or literal text that sets the error flag.
 */
#include "common/QuotedPrintable.h"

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
        // Reads past the end give -1; "=4" at the end of the input therefore counts as a broken
        // escape.
        const int high = i + 1 < n ? HexValue(encoded[i + 1]) : -1;
        const int low = i + 2 < n ? HexValue(encoded[i + 2]) : -1;
        if (high >= 0 && low >= 0) {
            // For "=3D", high is 3 and low is 13, giving 3 << 4 | 13 = 61, an "=".
            out.append(char(high << 4 | low));
            i += 2;
        } else if (i + 2 < n && encoded[i + 1] == '\r' && encoded[i + 2] == '\n') {
            // The soft break "=" CR LF produces no bytes at all.
            i += 2;
        } else {
            // Not an escape: the "=" stays as text, and so does what follows.
            bad = true;
            out.append(c);
        }
    }
    if (error)
        *error = bad;
    return out;
}
