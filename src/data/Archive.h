#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

// The database's byte conventions: little-endian integers, 16-bit element
// counts with a 32-bit escape, and texts behind a one-, three- or seven-byte
// length prefix. Texts are code page 950; a text that code page 950 cannot hold
// is written in the format's wide (UTF-16) form, which every reader accepts.

class CArchiveWriter
{
public:
    void WriteInt32(qint32 value);
    void WriteCount(quint32 count);
    // Text in code page 950, or the wide form when code page 950 cannot hold it.
    void WriteText(const QString& text);
    // Bytes as they are (scrambled fields), always in the narrow form.
    void WriteBytes(const QByteArray& bytes);
    // A whole text field as CArchiveReader::ReadField gave it, prefix and all.
    void WriteField(const QByteArray& field);

    const QByteArray& Data() const { return m_data; }

private:
    void WriteLength(quint32 length);
    void WriteUInt16(quint16 value);
    void WriteUInt32(quint32 value);

    QByteArray m_data;
};

// Reads from a byte buffer (its own shared copy) and never past its end. The
// first read that cannot be satisfied marks the archive failed; every read
// after that fails too and leaves its output untouched, so whatever was read
// before the damage stays.
class CArchiveReader
{
public:
    explicit CArchiveReader(QByteArray data) : m_data(std::move(data)) {}

    bool ReadInt32(qint32& value);
    // An element count as the file states it. It may claim more than the file
    // holds: read the elements one by one, and size containers with
    // Affordable(), never with the count itself.
    bool ReadCount(quint32& count);
    // How many of `count` elements, each at least minElementBytes long, the
    // rest of the buffer could hold at most.
    qsizetype Affordable(quint32 count, qsizetype minElementBytes) const;
    bool ReadText(QString& text);
    // A text field as bytes: narrow texts as stored, wide ones as code page 950.
    bool ReadBytes(QByteArray& bytes);
    // A text field exactly as stored, length prefix included, for fields that
    // are only carried through the file and must come back byte for byte.
    bool ReadField(QByteArray& field);

    bool Failed() const { return m_failed; }
    qsizetype Remaining() const { return m_data.size() - m_pos; }

private:
    bool ReadUInt8(quint8& value);
    bool ReadUInt16(quint16& value);
    bool ReadUInt32(quint32& value);
    // Reads a length prefix; isWide tells whether UTF-16 characters follow.
    bool ReadLength(quint32& length, bool& isWide);
    bool ReadRaw(qsizetype size, QByteArray& out);
    bool Fail();

    const QByteArray m_data;
    qsizetype m_pos = 0;
    bool m_failed = false;
};
