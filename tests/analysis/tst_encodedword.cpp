/*
 * Data-driven Qt tests for DecodeEncodedWord, the CBase64 class and DecodeQuotedPrintable. Each
 * _data method adds named rows that the test slot of the same name fetches one at a time and
 * compares. keptDecodersStartAfresh checks that back-to-back calls carry no leftover bytes or
 * state from one text into the next, and that many charsets decode correctly in turn. The tests
 * run without an application object.
 */
#include "analysis/Base64.h"
#include "analysis/EncodedWord.h"
#include "common/QuotedPrintable.h"

#include <QTest>

class TestEncodedWord : public QObject
{
    Q_OBJECT

private slots:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        // Adds one row whose input is raw header bytes and whose expected output is the decoded
        // text.
        auto row = [](const char* name, const QByteArray& value, const QString& text) {
            QTest::newRow(name) << value << text;
        };
        // RFC 2047, section 8.
        row("rfc (a)", "(=?ISO-8859-1?Q?a?=)", "(a)");
        row("rfc (a b)", "(=?ISO-8859-1?Q?a?= b)", "(a b)");
        // White space between adjacent encoded words is dropped, even when it is two spaces or a
        // folded line break.
        row("rfc adjacent", "(=?ISO-8859-1?Q?a?= =?ISO-8859-1?Q?b?=)", "(ab)");
        row("rfc two spaces", "(=?ISO-8859-1?Q?a?=  =?ISO-8859-1?Q?b?=)", "(ab)");
        row("rfc folded", "(=?ISO-8859-1?Q?a?=\r\n    =?ISO-8859-1?Q?b?=)", "(ab)");
        // In Q words an underscore stands for a space.
        row("rfc underscore", "(=?ISO-8859-1?Q?a_b?=)", "(a b)");
        row("rfc two charsets", "(=?ISO-8859-1?Q?a?= =?ISO-8859-2?Q?_b?=)", "(a b)");
        row("rfc Keith Moore", "=?US-ASCII?Q?Keith_Moore?= <moore@cs.utk.edu>", "Keith Moore <moore@cs.utk.edu>");
        row("rfc Keld", "=?ISO-8859-1?Q?Keld_J=F8rn_Simonsen?= <keld@dkuug.dk>", QStringLiteral("Keld Jørn Simonsen <keld@dkuug.dk>"));
        row("rfc Andre", "=?ISO-8859-1?Q?Andr=E9?= Pirard <PIRARD@vm1.ulg.ac.be>", QStringLiteral("André Pirard <PIRARD@vm1.ulg.ac.be>"));
        row("rfc B words", "=?ISO-8859-1?B?SWYgeW91IGNhbiByZWFkIHRoaXMgeW8=?=\r\n =?ISO-8859-2?B?dSB1bmRlcnN0YW5kIHRoZSBleGFtcGxlLg==?=",
            "If you can read this you understand the example.");
        // Chinese mail.
        row("big5 B", "=?big5?B?pKSk5Q==?=", QStringLiteral("中文"));
        // Charset names and Q hex digits are matched in either case.
        row("BIG5 upper-case marker", "=?BIG5?B?pKSk5Q==?=", QStringLiteral("中文"));
        row("big5 Q", "=?big5?q?=A4=A4?=", QStringLiteral("中"));
        row("big5 Q lower-case hex", "=?big5?q?=a4=a4?=", QStringLiteral("中"));
        row("utf-8 Q", "=?UTF-8?Q?=E5=85=8D=E8=B2=BB?=", QStringLiteral("免費"));
        // Adjacent words are joined as bytes before decoding, so a character split across them
        // comes out whole, even when the charset names differ in case.
        row("utf-8 split across words", "=?utf-8?Q?=E5=85?= =?UTF-8?Q?=8D?=", QStringLiteral("免"));
        row("big5 split across B words", "=?big5?B?pKSk?=\r\n\t=?big5?B?5Q==?=", QStringLiteral("中文"));
        row("gb2312", "=?gb2312?B?1tDOxA==?=", QStringLiteral("中文"));
        row("iso-2022-jp", "=?iso-2022-jp?B?GyRCRnxLXDhsGyhC?=", QStringLiteral("日本語"));
        row("windows-1252", "=?windows-1252?Q?caf=E9_=80?=", QStringLiteral("café €"));
        // A language tag after '*' in the charset name is ignored.
        row("language suffix", "=?utf-8*zh?B?5ris6Kmm?=", QStringLiteral("測試"));
        row("text around words", "Re: =?utf-8?B?5YWN6LK7?= now", QStringLiteral("Re: 免費 now"));
        row("mixed charsets", "=?big5?B?pKSk5Q==?= =?utf-8?B?5YWN6LK7?=", QStringLiteral("中文免費"));
        // Unknown and undeclared sets.
        row("unknown set, UTF-8 bytes", "=?x-made-up?B?5ris6Kmm?=", QStringLiteral("測試"));
        row("unknown set, Big5 bytes", "=?x-made-up?B?pKSk5Q==?=", QStringLiteral("中文"));
        row("undeclared UTF-8", QStringLiteral("測試 plain").toUtf8(), QStringLiteral("測試 plain"));
        row("undeclared Big5", QByteArray::fromHex("a4a4a4e5"), QStringLiteral("中文"));
        // Malformed words stay as they are.
        row("no closing", "=?utf-8?B?5ris6Kmm", "=?utf-8?B?5ris6Kmm");
        row("unknown encoding", "=?utf-8?X?abc?= tail", "=?utf-8?X?abc?= tail");
        row("empty charset", "=??B?YQ==?=", "=??B?YQ==?=");
        row("bare marker", "a =? b", "a =? b");
        row("good after bad", "=?x?Z?q?= =?utf-8?Q?ok?=", "=?x?Z?q?= ok");
        row("unclosed before good", "=?utf-8?B?5ris =?utf-8?Q?ok?= end", "=?utf-8?B?5ris ok end");
        row("unclosed touching good", "=?utf-8?B?5ris=?utf-8?Q?ok?=", "=?utf-8?B?5risok");
        row("unclosed charset before good", "=?utf-8 =?big5?B?pKSk5Q==?=", QStringLiteral("=?utf-8 中文"));
        // A space inside a word stops it from counting as an encoded word.
        row("space inside a word", "=?utf-8?Q?a b?= c", "=?utf-8?Q?a b?= c");
        // A word longer than 75 characters is still decoded.
        row("word longer than 75", "=?utf-8?Q?" + QByteArray(100, 'x') + "?=", QString(100, u'x'));
        // Characters cut in two by the mailer, and padding that is not data.
        row("utf-8 split across padded B words", "=?utf-8?B?5YU=?= =?UTF-8?B?jQ==?=", QStringLiteral("免"));
        row("big5 split across Q words", "=?big5?Q?=A4?=\r\n =?big5?Q?=A4?=", QStringLiteral("中"));
        row("utf-16 word with padding", "=?utf-16be?B?AGE=?=", "a");
        row("utf-16 split across words", "=?utf-16be?B?AA==?= =?utf-16be?B?YQ==?=", "a");
        // Escapes that are not escapes stay visible.
        row("Q bad escape kept", "=?utf-8?Q?50=_off?=", "50= off");
        row("Q escape cut at the end", "=?utf-8?Q?ab=4?= tail", "ab=4 tail");
        row("Q lone equals at the end", "=?utf-8?Q?ab=?= tail", "ab= tail");
        row("Q bad escape then good", "=?utf-8?Q?=ZZ=E5=85=8D?=", QStringLiteral("=ZZ免"));
        // Zero characters are dropped, whether escaped, raw or decoded from a two-byte set.
        row("zero byte dropped", "=?us-ascii?Q?a=00b?=", "ab");
        // The length is given because a literal zero byte would otherwise end the C string.
        row("raw zero byte dropped", QByteArray("a\0b", 3), "ab");
        row("zero from a wide set dropped", "=?utf-16be?B?AGEAAABi?=", "ab");
        row("plain only", "Hello", "Hello");
        row("empty", "", "");
    }
    void decode()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        QCOMPARE(DecodeEncodedWord(value), text);
    }

    // Decoders are kept from one text to the next: what one text leaves
    // unfinished is no part of the next, and a header naming ever new sets
    // still decodes each of them right.
    void keptDecodersStartAfresh()
    {
        QCOMPARE(DecodeEncodedWord("=?iso-2022-jp?B?GyRCRnw=?="), QStringLiteral("日"));
        QCOMPARE(DecodeEncodedWord("=?iso-2022-jp?Q?abc?="), QStringLiteral("abc"));
        // Leaves half a Big5 character; the next call must not put it in front of its own text.
        DecodeEncodedWord("=?big5?Q?=A4?="); // half a character
        QCOMPARE(DecodeEncodedWord("=?big5?Q?ab=A4=A4?="), QStringLiteral("ab中"));
        // Two rounds decode every set once more after all the others, so decoders that are kept
        // and reused must still give the right result.
        for (int round = 0; round < 2; ++round) {
            for (int part = 1; part <= 15; ++part) {
                if (part == 12)
                    continue; // no such part
                const QByteArray set = "iso-8859-" + QByteArray::number(part);
                // =41 and =42 are ASCII A and B, expected the same in every one of these sets.
                QCOMPARE(DecodeEncodedWord("=?" + set + "?Q?a=41?="), QStringLiteral("aA"));
            }
            for (int page = 1250; page <= 1258; ++page) {
                const QByteArray set = "windows-" + QByteArray::number(page);
                QCOMPARE(DecodeEncodedWord("=?" + set + "?Q?b=42?="), QStringLiteral("bB"));
            }
            QCOMPARE(DecodeEncodedWord("=?big5?B?pKSk5Q==?="), QStringLiteral("中文"));
            QCOMPARE(DecodeEncodedWord("=?windows-1252?Q?caf=E9?="), QStringLiteral("café"));
        }
    }

    void base64_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QByteArray>("decoded");
        // Rows show that the decoder skips white space, accepts missing padding, decodes past
        // padding in the middle, and drops a lone last character, which holds only 6 bits.
        QTest::newRow("padded") << QByteArray("YWJj ZA==") << QByteArray("abcd");
        QTest::newRow("one pad") << QByteArray("YWI=") << QByteArray("ab");
        QTest::newRow("unpadded partial group") << QByteArray("YWJjZA") << QByteArray("abcd");
        QTest::newRow("unpadded group of three") << QByteArray("YWJjZGU") << QByteArray("abcde");
        QTest::newRow("lone last character") << QByteArray("YWJjZ") << QByteArray("abc");
        QTest::newRow("padded words run together") << QByteArray("YQ==Yg==") << QByteArray("ab");
        QTest::newRow("white space skipped") << QByteArray("YW\r\nJj\t") << QByteArray("abc");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void base64()
    {
        QFETCH(QByteArray, encoded);
        QFETCH(QByteArray, decoded);
        QCOMPARE(CBase64().Decode(encoded), decoded);
        const QByteArray wellFormed = "The quick brown fox";
        // The round trip is checked on the first wellFormed.size() bytes of the decoded result.
        QCOMPARE(CBase64().Decode(CBase64().Encode(wellFormed)).left(wellFormed.size()), wellFormed);
    }

    void quotedPrintable_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QByteArray>("decoded");
        QTest::addColumn<bool>("error");
        // Hex escapes decode in either case and a soft line break disappears; a bad, cut or lone
        // escape is kept verbatim and reports an error. Unlike in Q words, an underscore stays an
        // underscore.
        QTest::newRow("escapes") << QByteArray("a=41=4a=4A") << QByteArray("aAJJ") << false;
        QTest::newRow("soft break") << QByteArray("ab=\r\ncd") << QByteArray("abcd") << false;
        QTest::newRow("bad escape kept") << QByteArray("a=G1b") << QByteArray("a=G1b") << true;
        QTest::newRow("truncated escape") << QByteArray("ab=4") << QByteArray("ab=4") << true;
        QTest::newRow("lone equals") << QByteArray("ab=") << QByteArray("ab=") << true;
        QTest::newRow("underscore stays") << QByteArray("a_b") << QByteArray("a_b") << false;
    }
    void quotedPrintable()
    {
        QFETCH(QByteArray, encoded);
        QFETCH(QByteArray, decoded);
        QFETCH(bool, error);
        // The flag starts as the opposite of the expected value, so the comparison below shows the
        // function actually set it.
        bool gotError = !error;
        QCOMPARE(DecodeQuotedPrintable(encoded, &gotError), decoded);
        QCOMPARE(gotError, error);
    }
};

// Builds a main that runs the tests without a QApplication; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_APPLESS_MAIN(TestEncodedWord)
#include "tst_encodedword.moc"
