#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Quoted-printable (RFC 2045, section 6.7): "=XX" is a byte in hexadecimal
// (either letter case), "=" CR LF a soft line break. An "=" that starts
// neither, including one cut short at the end, stays as text with everything
// after it, and sets *error.
QByteArray DecodeQuotedPrintable(QByteArrayView encoded, bool* error = nullptr);
