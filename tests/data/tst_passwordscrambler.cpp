/*
 * Pins the byte form of CPasswordScrambler: fixed clear and scrambled pairs, a size-preserving
 * round trip for every length up to all 256 byte values, and the text forms. EncodeText scrambles
 * UTF-8 bytes. DecodeText reads those back, and reads Big5 (code page 950) bytes when the value
 * did not come from UTF-8.
 */
#include "data/PasswordScrambler.h"
#include "common/TextCodec.h"

#include <QTest>

class TestPasswordScrambler : public QObject
{
    Q_OBJECT

private slots:
    void knownForms_data()
    {
        QTest::addColumn<QByteArray>("clear");
        QTest::addColumn<QByteArray>("scrambled");
        // Fixed pairs, so any change in the scrambled form shows as a failed row and not only as a
        // round trip that still agrees with itself.
        QTest::newRow("abc") << QByteArray("abc") << QByteArray("eeh");
        QTest::newRow("abcd") << QByteArray("abcd") << QByteArray("figj");
        QTest::newRow("one byte is shifted by one") << QByteArray("x") << QByteArray("y");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        // 0xFF + 0 + 1 wraps to a zero byte, which must be carried whole.
        QTest::newRow("wraps to zero") << QByteArray("\xFF") << QByteArray(1, '\0');
        // The two-argument constructor keeps the leading zero byte as part of the data.
        QTest::newRow("zero inside") << QByteArray("a\xFE") << QByteArray("\x00\x64", 2);
    }
    void knownForms()
    {
        QFETCH(QByteArray, clear);
        QFETCH(QByteArray, scrambled);
        CPasswordScrambler scrambler;
        QCOMPARE(scrambler.Encode(clear), scrambled);
        QCOMPARE(scrambler.Decode(scrambled), clear);
    }

    void roundTripsEveryLengthAndByte()
    {
        CPasswordScrambler scrambler;
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        // n runs from 0 to 256 inclusive, so both the empty input and the full 256-byte input are
        // checked.
        for (int n = 0; n <= all.size(); ++n) {
            const QByteArray clear = all.left(n);
            const QByteArray scrambled = scrambler.Encode(clear);
            QCOMPARE(scrambled.size(), clear.size());
            QCOMPARE(scrambler.Decode(scrambled), clear);
        }
    }

    void textFormsUseUtf8AndReadOldBig5()
    {
        CPasswordScrambler scrambler;
        const QString chinese = QStringLiteral("密碼測試");
        // Decode of EncodeText gives the UTF-8 bytes of the text.
        QCOMPARE(scrambler.Decode(scrambler.EncodeText(chinese)), chinese.toUtf8());
        QCOMPARE(scrambler.DecodeText(scrambler.EncodeText(chinese)), chinese);
        // A value scrambled from code page 950 bytes (not UTF-8) reads back as Big5.
        const QByteArray big5 = mb::EncodeCp950(chinese);
        QCOMPARE(scrambler.DecodeText(scrambler.Encode(big5)), chinese);
    }
};

// No application object is needed, since no Qt events or widgets are used.
QTEST_APPLESS_MAIN(TestPasswordScrambler)
#include "tst_passwordscrambler.moc"
