/*
 * Pins down the archive byte format through round trips. Text carries a length prefix that escapes
 * from one byte to 16 and then 32 bits, counts start at 16 bits, and integers are little-endian.
 * Text that code page 950 cannot hold is written wide behind a marker. The reader keeps its own
 * copy of the input and stays failed after any overrun. A failed read leaves the output as it was,
 * and Affordable caps a claimed count by the bytes that are left.
 */
#include "data/Archive.h"
#include "common/TextCodec.h"

#include "TestFiles.h"

#include <QTest>

#include <memory>

class TestArchive : public QObject
{
    Q_OBJECT

private slots:
    void lengthPrefixes_data()
    {
        // Lengths up to 254 fit one byte. FF then a 16-bit length covers up to 65533, because FEFF
        // (65534) is the wide marker and FFFF (65535) escapes to 32 bits. For 70000 = 0x11170, the
        // 32-bit field is 70 11 01 00.
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("prefix");
        QTest::newRow("0") << 0 << Hex("00");
        QTest::newRow("254: one byte") << 254 << Hex("FE");
        QTest::newRow("255: FF and 16 bits") << 255 << Hex("FF FF00");
        QTest::newRow("65533: still 16 bits") << 65533 << Hex("FF FDFF");
        QTest::newRow("65534: FF FFFF and 32 bits") << 65534 << Hex("FF FFFF FEFF0000");
        QTest::newRow("70000") << 70000 << Hex("FF FFFF 70110100");
    }
    void lengthPrefixes()
    {
        QFETCH(int, length);
        QFETCH(QByteArray, prefix);
        const QByteArray text(length, 'x');
        CArchiveWriter writer;
        writer.WriteText(QString::fromLatin1(text));
        QCOMPARE(writer.Data().left(prefix.size()), prefix);
        // Each Latin-1 character takes one byte, so the total is the prefix plus the length.
        QCOMPARE(writer.Data().size(), prefix.size() + length);

        CArchiveReader reader(writer.Data());
        QString back;
        QVERIFY(reader.ReadText(back));
        QCOMPARE(back.toLatin1(), text);
        QCOMPARE(reader.Remaining(), 0);
    }

    void counts_data()
    {
        // Counts have no one-byte form: a 16-bit value holds up to 65534, and from 65535 on it is
        // FFFF followed by 32 bits.
        QTest::addColumn<quint32>("count");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("0") << 0u << Hex("0000");
        QTest::newRow("65534") << 65534u << Hex("FEFF");
        QTest::newRow("65535 escapes") << 65535u << Hex("FFFF FFFF0000");
        QTest::newRow("70000") << 70000u << Hex("FFFF 70110100");
    }
    void counts()
    {
        QFETCH(quint32, count);
        QFETCH(QByteArray, bytes);
        CArchiveWriter writer;
        writer.WriteCount(count);
        QCOMPARE(writer.Data(), bytes);

        CArchiveReader reader(bytes);
        // back starts non-zero so a read that did nothing cannot pass for the 0 row.
        quint32 back = 1234;
        QVERIFY(reader.ReadCount(back));
        QCOMPARE(back, count);
    }

    void affordableIsBoundByWhatIsLeft()
    {
        // 0x7FFFFFFF claimed, 4 bytes left: room for 4 one-byte elements or
        // 2 two-byte ones, never for the claim.
        const QByteArray bytes = Hex("FFFF FFFFFF7F 00000000");
        CArchiveReader reader(bytes);
        quint32 count = 0;
        QVERIFY(reader.ReadCount(count));
        QCOMPARE(count, 0x7FFFFFFFu);
        // A claim smaller than what is left comes back unchanged, as 3 does here.
        QCOMPARE(reader.Affordable(count, 1), 4);
        QCOMPARE(reader.Affordable(count, 2), 2);
        QCOMPARE(reader.Affordable(3, 1), 3);
    }

    void readsPastTheEndFailAndStayFailed()
    {
        // The prefix claims 5 bytes but only 2 follow, so ReadText fails.
        CArchiveReader reader(Hex("05 6162"));
        QString text = QStringLiteral("kept");
        QVERIFY(!reader.ReadText(text));
        QCOMPARE(text, QStringLiteral("kept"));
        QVERIFY(reader.Failed());
        qint32 value = 7;
        QVERIFY(!reader.ReadInt32(value)); // failed archives stay failed
        QCOMPARE(value, 7);
    }

    void fieldsComeBackByteForByte_data()
    {
        // ReadField returns the raw field, prefix included, whatever its content encodes, so
        // WriteField can put it back unchanged; the four bytes of "tail" show it stops exactly at
        // the field's end.
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("narrow") << Hex("03 616263");
        QTest::newRow("invalid big5, a lone lead byte") << Hex("03 6162A4");
        QTest::newRow("wide") << Hex("FF FEFF 02 3D D8 00 DE");
        // The 16-bit length 0001 is 256, so 256 bytes follow the three-byte prefix.
        QTest::newRow("long prefix") << (Hex("FF 0001") + QByteArray(256, 'x'));
        QTest::newRow("empty") << Hex("00");
    }
    void fieldsComeBackByteForByte()
    {
        QFETCH(QByteArray, field);
        CArchiveReader reader(field + "tail");
        QByteArray back;
        QVERIFY(reader.ReadField(back));
        QCOMPARE(back, field);
        QCOMPARE(reader.Remaining(), 4);
        CArchiveWriter writer;
        writer.WriteField(back);
        QCOMPARE(writer.Data(), field);
    }

    void readerOwnsItsBytes()
    {
        // The reader may outlive the array it was made from.
        auto reader = std::make_unique<CArchiveReader>(Hex("03 616263"));
        QString text;
        QVERIFY(reader->ReadText(text));
        QCOMPARE(text, QStringLiteral("abc"));
    }

    void chineseIsCodePage950()
    {
        const QString text = QStringLiteral("垃圾郵件");
        CArchiveWriter writer;
        writer.WriteText(text);
        // Code page 950 text is written narrow, and its length prefix counts encoded bytes: 8 for
        // these four characters at two bytes each.
        QCOMPARE(writer.Data(), QByteArray(1, char(8)) + mb::EncodeCp950(text));
        QCOMPARE(writer.Data().mid(1), Hex("A9 55 A7 A3 B6 6C A5 F3"));
    }

    void textOutsideCodePage950IsWrittenWide()
    {
        // U+00E9 and an emoji have no code page 950 form.
        const QString text = QStringLiteral("café 😀 郵件");
        CArchiveWriter writer;
        writer.WriteText(text);
        // The wide form is FF, the FEFF marker, a count of UTF-16 code units (the emoji takes
        // two), then each unit with its low byte first.
        QByteArray expected = Hex("FF FEFF") + QByteArray(1, char(text.size()));
        for (QChar c : text) {
            expected.append(char(c.unicode() & 0xFF));
            expected.append(char(c.unicode() >> 8));
        }
        QCOMPARE(writer.Data(), expected);
        CArchiveReader reader(writer.Data());
        QString back;
        QVERIFY(reader.ReadText(back));
        QCOMPARE(back, text);
    }

    void wideTextReadAsBytesBecomesCodePage950()
    {
        // "AB郵" in the wide form, read into a byte field.
        const QByteArray bytes = Hex("FF FEFF 03 4100 4200 F590");
        // ReadBytes converts wide text to code page 950 bytes, so a byte field comes back narrow.
        CArchiveReader reader(bytes);
        QByteArray back;
        QVERIFY(reader.ReadBytes(back));
        QCOMPARE(back, QByteArray("AB") + mb::EncodeCp950(QStringLiteral("郵")));
    }

    void truncatedDataNeverReadsPastTheEnd_data()
    {
        // Each row cuts off a prefix, a count or characters, or nests a second wide marker inside
        // the wide form, and each must fail with the output untouched.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("length without text") << Hex("05 4142");
        QTest::newRow("cut 16-bit length") << Hex("FF 01");
        QTest::newRow("cut 32-bit length") << Hex("FF FFFF 0100");
        // FFFFFFFF claims far more than the one byte that follows.
        QTest::newRow("32-bit length beyond the end") << Hex("FF FFFF FFFFFFFF 41");
        QTest::newRow("wide, cut characters") << Hex("FF FEFF 04 4100 42");
        QTest::newRow("wide inside wide") << Hex("FF FEFF FF FEFF 01 4100");
    }
    void truncatedDataNeverReadsPastTheEnd()
    {
        QFETCH(QByteArray, bytes);
        CArchiveReader reader(bytes);
        QString text = QStringLiteral("untouched");
        QVERIFY(!reader.ReadText(text));
        QCOMPARE(text, QStringLiteral("untouched"));
        QVERIFY(reader.Failed());
    }

    void integersAreLittleEndian()
    {
        CArchiveWriter writer;
        writer.WriteInt32(-2);
        writer.WriteInt32(60);
        // In two's complement -2 is FEFFFFFF, and 60 is 3C, each written low byte first.
        QCOMPARE(writer.Data(), Hex("FEFFFFFF 3C000000"));
        CArchiveReader reader(writer.Data());
        qint32 a = 0;
        qint32 b = 0;
        QVERIFY(reader.ReadInt32(a) && reader.ReadInt32(b));
        QCOMPARE(a, -2);
        QCOMPARE(b, 60);
        // At the end of the data one more read fails and leaves a as it was.
        QVERIFY(!reader.ReadInt32(a));
        QCOMPARE(a, -2);
    }
};

QTEST_APPLESS_MAIN(TestArchive)
#include "tst_archive.moc"
