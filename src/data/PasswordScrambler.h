#pragma once

#include <QByteArray>
#include <QString>

// The keyless, reversible byte shuffle that keeps server names, user names and
// passwords out of plain sight in memory and in the database. It hides values
// from a casual look at the file; it is not encryption.
class CPasswordScrambler
{
public:
    virtual ~CPasswordScrambler() = default;

    // Both keep the length; all arithmetic is modulo 256 and a zero byte is
    // an ordinary byte.
    QByteArray Encode(const QByteArray& clear) const;
    QByteArray Decode(const QByteArray& scrambled) const;

    // Text forms: the clear side is the UTF-8 of the text. Clear bytes that
    // are not UTF-8 (older files) are read as code page 950.
    QByteArray EncodeText(const QString& clear) const;
    QString DecodeText(const QByteArray& scrambled) const;
};
