#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Quoted-printable (RFC 2045, section 6.7): "=XX" is a byte in hexadecimal
// (either letter case), "=" CR LF a soft line break. A bad escape keeps its
// characters and a truncated one ends the text; both set *error.
QByteArray DecodeQuotedPrintable(QByteArrayView encoded, bool* error = nullptr);
