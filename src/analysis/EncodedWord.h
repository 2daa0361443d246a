#pragma once

#include <QByteArray>
#include <QString>

// Decodes a header value that may hold MIME encoded words (RFC 2047):
// "=?charset?B?...?=" and "=?charset?Q?...?=". Every word is decoded and
// converted from its character set, the plain text around the words is kept,
// and white space between two adjacent words is dropped. The bytes of adjacent
// words in one character set are joined before conversion, since mailers
// split a multi-byte character across two words. A malformed word stays as
// its literal text; a decoded zero byte is dropped.
QString DecodeEncodedWord(const QByteArray& value);
