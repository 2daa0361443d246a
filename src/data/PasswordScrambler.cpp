/*
 * Scrambles bytes reversibly without a key, and the text forms wrap this as UTF-8. Encode puts the
 * odd-position bytes before the even ones, then adds each byte's new position plus the length,
 * modulo 256. Decode subtracts those amounts and interleaves the two halves again.
 */
#include "data/PasswordScrambler.h"

#include "common/TextCodec.h"

QByteArray CPasswordScrambler::Encode(const QByteArray& clear) const
{
    const qsizetype n = clear.size();
    QByteArray joined;
    joined.reserve(n);
    for (qsizetype i = 1; i < n; i += 2) // odd positions first
        joined.append(clear[i]);
    for (qsizetype i = 0; i < n; i += 2) // then even positions
        joined.append(clear[i]);

    QByteArray out(n, '\0');
    for (qsizetype i = 0; i < n; ++i)
        out[i] = char(quint8(quint8(joined[i]) + i + n));
    return out;
}

QByteArray CPasswordScrambler::Decode(const QByteArray& scrambled) const
{
    const qsizetype n = scrambled.size();
    QByteArray unshifted(n, '\0');
    for (qsizetype i = 0; i < n; ++i)
        unshifted[i] = char(quint8(quint8(scrambled[i]) - i - n));

    // There are n/2 odd positions, rounded down, so the even-position bytes start at index half.
    // For n 3, only index 1 is odd and half is 1.
    const qsizetype half = n / 2; // the odd-position bytes come first
    QByteArray out(n, '\0');
    qsizetype odd = 0;
    qsizetype even = half;
    for (qsizetype k = 0; k < n; ++k)
        out[k] = (k % 2 == 0) ? unshifted[even++] : unshifted[odd++];
    return out;
}

QByteArray CPasswordScrambler::EncodeText(const QString& clear) const
{
    return Encode(clear.toUtf8());
}

QString CPasswordScrambler::DecodeText(const QByteArray& scrambled) const
{
    return mb::DecodeUtf8OrCp950(Decode(scrambled));
}
