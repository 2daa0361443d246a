#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Base64 as mail headers meet it: white space (bytes 7 to 13 and the space)
// is skipped, a partial last group still yields its whole bytes, "=" ends a
// group wherever it stands, and characters
// outside the alphabet are not rejected but contribute their table bits,
// which is what mail readers have always tolerated.
class CBase64
{
public:
    // Standard Base64 with "=" padding.
    QByteArray Encode(QByteArrayView raw) const;
    // The decoded bytes; for well-formed input the standard decoding. The
    // bits of a group that do not fill a byte are padding and yield nothing.
    QByteArray Decode(QByteArrayView encoded) const;
};
