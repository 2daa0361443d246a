#pragma once

#include <QByteArray>
#include <QString>

// Converts header bytes from a declared character set. Big5 goes through
// code page 950 (Big5-HKSCS keeps its own superset), the GB family through
// GB18030, and every other set Qt knows through its own decoder. A set nobody
// knows is kept as UTF-8 when the bytes are valid UTF-8 and read as code page
// 950 otherwise, as are undeclared 8-bit bytes.
QString DecodeCharset(const QByteArray& bytes, const QByteArray& charset);
