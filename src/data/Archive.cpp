/*
 * Serializes database values into a growing byte buffer and reads them back from a fixed one, with
 * one length-prefix scheme shared by narrow code page 950 text, wide UTF-16 text and raw bytes.
 * The writer only appends. The reader keeps a position and a sticky failure flag, and every typed
 * read goes through ReadRaw, which checks the remaining size before consuming anything. ReadText,
 * ReadBytes and ReadField all begin with ReadLength.
 */
#include "data/Archive.h"

#include "common/TextCodec.h"

#include <QtEndian>

namespace {
// A 0xFF prefix byte announces a 16-bit field: 0xFFFE there marks a wide text, and 0xFFFF means a
// 32-bit length follows. 0xFFFF also escapes a 16-bit count.
constexpr quint8 kLongPrefix = 0xFF;
constexpr quint16 kWideMarker = 0xFFFE;
constexpr quint16 kLength32 = 0xFFFF;
constexpr quint16 kCount32 = 0xFFFF;
} // namespace

void CArchiveWriter::WriteUInt16(quint16 value)
{
    char buf[2];
    qToLittleEndian(value, buf);
    m_data.append(buf, 2);
}

void CArchiveWriter::WriteUInt32(quint32 value)
{
    char buf[4];
    qToLittleEndian(value, buf);
    m_data.append(buf, 4);
}

void CArchiveWriter::WriteInt32(qint32 value)
{
    WriteUInt32(quint32(value));
}

// Counts below 0xFFFF take two bytes, while 70000 is written as FF FF 70 11 01 00.
void CArchiveWriter::WriteCount(quint32 count)
{
    if (count < kCount32) {
        WriteUInt16(quint16(count));
    } else {
        WriteUInt16(kCount32);
        WriteUInt32(count);
    }
}

// A length under 255 takes one byte, and 300 becomes FF 2C 01. From 0xFFFE up, the 16-bit field
// holds FFFF and a 32-bit length follows, so a real length can never be read as the wide marker.
void CArchiveWriter::WriteLength(quint32 length)
{
    if (length < kLongPrefix) {
        m_data.append(char(length));
    } else if (length < kWideMarker) {
        m_data.append(char(kLongPrefix));
        WriteUInt16(quint16(length));
    } else {
        m_data.append(char(kLongPrefix));
        WriteUInt16(kLength32);
        WriteUInt32(length);
    }
}

void CArchiveWriter::WriteBytes(const QByteArray& bytes)
{
    WriteLength(quint32(bytes.size()));
    m_data.append(bytes);
}

void CArchiveWriter::WriteField(const QByteArray& field)
{
    m_data.append(field);
}

// The wide form is FF, FE FF, then a nested narrow length that counts UTF-16 code units rather
// than bytes, then each unit little-endian.
void CArchiveWriter::WriteText(const QString& text)
{
    bool exact = false;
    const QByteArray narrow = mb::EncodeCp950(text, &exact);
    if (exact) {
        WriteBytes(narrow);
        return;
    }
    m_data.append(char(kLongPrefix));
    WriteUInt16(kWideMarker);
    WriteLength(quint32(text.size()));
    for (QChar c : text)
        WriteUInt16(c.unicode());
}

bool CArchiveReader::Fail()
{
    m_failed = true;
    return false;
}

// Checks run before out or m_pos are touched, so a refused read leaves both as they were.
bool CArchiveReader::ReadRaw(qsizetype size, QByteArray& out)
{
    if (m_failed || size < 0 || size > Remaining())
        return Fail();
    out = m_data.mid(m_pos, size);
    m_pos += size;
    return true;
}

bool CArchiveReader::ReadUInt8(quint8& value)
{
    QByteArray raw;
    if (!ReadRaw(1, raw))
        return false;
    value = quint8(raw[0]);
    return true;
}

bool CArchiveReader::ReadUInt16(quint16& value)
{
    QByteArray raw;
    if (!ReadRaw(2, raw))
        return false;
    value = qFromLittleEndian<quint16>(raw.constData());
    return true;
}

bool CArchiveReader::ReadUInt32(quint32& value)
{
    QByteArray raw;
    if (!ReadRaw(4, raw))
        return false;
    value = qFromLittleEndian<quint32>(raw.constData());
    return true;
}

bool CArchiveReader::ReadInt32(qint32& value)
{
    quint32 raw = 0;
    if (!ReadUInt32(raw))
        return false;
    value = qint32(raw);
    return true;
}

bool CArchiveReader::ReadCount(quint32& count)
{
    quint16 shortCount = 0;
    if (!ReadUInt16(shortCount))
        return false;
    quint32 value = shortCount;
    if (shortCount == kCount32 && !ReadUInt32(value))
        return false;
    count = value;
    return true;
}

// A count of 1,000,000 with 40 bytes left and 12 bytes per element gives 3. Taking at least 1 as
// the divisor avoids dividing by zero.
qsizetype CArchiveReader::Affordable(quint32 count, qsizetype minElementBytes) const
{
    return qMin<qint64>(count, Remaining() / qMax<qsizetype>(minElementBytes, 1));
}

bool CArchiveReader::ReadLength(quint32& length, bool& isWide)
{
    isWide = false;
    quint8 first = 0;
    if (!ReadUInt8(first))
        return false;
    if (first < kLongPrefix) {
        length = first;
        return true;
    }
    quint16 second = 0;
    if (!ReadUInt16(second))
        return false;
    if (second == kWideMarker) {
        // A wide text: a second prefix of the same form counts its characters.
        bool nestedWide = false;
        if (!ReadLength(length, nestedWide) || nestedWide)
            return Fail();
        isWide = true;
        return true;
    }
    if (second < kLength32) {
        length = second;
        return true;
    }
    return ReadUInt32(length);
}

bool CArchiveReader::ReadText(QString& text)
{
    quint32 length = 0;
    bool isWide = false;
    if (!ReadLength(length, isWide))
        return false;
    QByteArray raw;
    // The product is 64-bit, so doubling a 32-bit length cannot overflow before ReadRaw compares
    // it with what remains.
    if (!ReadRaw(qint64(length) * (isWide ? 2 : 1), raw))
        return false;
    if (isWide) {
        QString wide(qsizetype(length), Qt::Uninitialized);
        for (quint32 i = 0; i < length; ++i)
            wide[i] = QChar(qFromLittleEndian<quint16>(raw.constData() + 2 * i));
        text = wide;
    } else {
        text = mb::DecodeCp950(raw);
    }
    return true;
}

bool CArchiveReader::ReadBytes(QByteArray& bytes)
{
    const qsizetype start = m_pos;
    quint32 length = 0;
    bool isWide = false;
    if (!ReadLength(length, isWide))
        return false;
    if (!isWide)
        return ReadRaw(length, bytes);
    // A wide field is reread from its prefix by ReadText and then narrowed, and characters that
    // code page 950 lacks become substitutes.
    m_pos = start;
    QString text;
    if (!ReadText(text))
        return false;
    bytes = mb::EncodeCp950(text);
    return true;
}

bool CArchiveReader::ReadField(QByteArray& field)
{
    if (m_failed)
        return false;
    const qsizetype start = m_pos;
    quint32 length = 0;
    bool isWide = false;
    if (!ReadLength(length, isWide))
        return false;
    const qint64 size = qint64(length) * (isWide ? 2 : 1);
    if (size > Remaining())
        return Fail();
    m_pos += size;
    // The slice runs from the saved start, so it holds the prefix as well as the skipped,
    // undecoded payload, and WriteField can reproduce it byte for byte.
    field = m_data.mid(start, m_pos - start);
    return true;
}
