// The reader of an IMAP server's responses: framing with literals, the
// grammar of values, and the bounds a hostile server runs into.
#include "imap/ImapReplyReader.h"

#include "ImapDump.h"

#include <QTest>

namespace {

// Feeds the bytes in pieces of `piece` (all at once when 0) and dumps every
// response; the reader's failure, if any, ends the list as "FAILED: why".
QByteArrayList Read(const QByteArray& bytes, int piece)
{
    CImapReplyReader reader;
    QByteArrayList out;
    // Pulls every complete response out of the reader. The loop stops on NeedMore or Failed, and
    // only Failed makes the lambda return false.
    auto drain = [&]() {
        CImapResponse response;
        CImapReplyReader::Result result;
        while ((result = reader.Next(response)) == CImapReplyReader::Result::Response)
            out << Dump(response);
        return result != CImapReplyReader::Result::Failed;
    };
    // A piece of 0 means one step over the whole buffer. Otherwise, for 10 bytes in pieces of 7,
    // the slices are 7 bytes at 0, then min(7, 3) = 3 bytes at 7.
    for (qsizetype at = 0; at < bytes.size(); at += piece > 0 ? piece : bytes.size()) {
        reader.Append(QByteArrayView(bytes).sliced(at, qMin<qsizetype>(piece > 0 ? piece : bytes.size(), bytes.size() - at)));
        if (!drain()) {
            out << "FAILED: " + reader.Error().toUtf8();
            return out;
        }
    }
    // Pending counts bytes held for an unfinished response. In the "bare line feeds" row, the 31
    // bytes from "* 1 FETCH" through "ab" are still waiting for the rest of the {4} literal.
    if (reader.Pending() > 0)
        out << "PENDING " + QByteArray::number(reader.Pending());
    return out;
}

} // namespace

// Dump shows a code as [NAME|arguments] and no code as [|]. It upper-cases keywords, marks parsed
// numbers with #, and shows literals as quoted strings.
class TestImapReplyReader : public QObject
{
    Q_OBJECT

private slots:
    // Whatever the pieces the bytes come in, the same responses come out.
    void responses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArrayList>("expected");
        QTest::newRow("tagged with a code")
            << QByteArray("A1 OK [READ-WRITE] SELECT completed\r\n")
            << QByteArrayList{"A1 OK [READ-WRITE|] SELECT completed"};
        QTest::newRow("code with arguments, lower case")
            << QByteArray("* ok [uidvalidity 3857529045] UIDs valid\r\n* OK [PERMANENTFLAGS (\\Deleted \\Seen \\*)] Limited\r\n")
            << QByteArrayList{"* OK [UIDVALIDITY|3857529045] UIDs valid", "* OK [PERMANENTFLAGS|(\\Deleted \\Seen \\*)] Limited"};
        QTest::newRow("numbers first")
            << QByteArray("* 23 EXISTS\r\n* 5 expunge\r\n") << QByteArrayList{"* 23 EXISTS", "* 5 EXPUNGE"};
        // A bare "+" is still a continuation, dumped with empty text.
        QTest::newRow("capabilities and continuation")
            << QByteArray("* CAPABILITY IMAP4rev1 STARTTLS AUTH=PLAIN SASL-IR\r\n+ idling\r\n+\r\n")
            << QByteArrayList{"* CAPABILITY IMAP4rev1 STARTTLS AUTH=PLAIN SASL-IR", "+ idling", "+ "};
        // The {21} literal takes "Subject: hi\r\n" (13), "X: y\r\n" (6) and the blank line (2).
        // The ")" after it closes the list.
        QTest::newRow("a header in a literal")
            << QByteArray("* 12 FETCH (UID 5 FLAGS (\\Seen) RFC822.SIZE 44827 BODY[HEADER]<0> {21}\r\n"
                          "Subject: hi\r\nX: y\r\n\r\n)\r\n")
            << QByteArrayList{"* 12 FETCH (UID #5 FLAGS (\\Seen) RFC822.SIZE #44827 BODY[HEADER]<0> \"Subject: hi\r\nX: y\r\n\r\n\")"};
        // {3+} is read like {3}, and {0} gives an empty string before ")".
        QTest::newRow("a section with spaces, a literal+ and an empty literal")
            << QByteArray("* 1 FETCH (BODY[HEADER.FIELDS (SUBJECT FROM)] {3+}\r\nabc X {0}\r\n)\r\n")
            << QByteArrayList{"* 1 FETCH (BODY[HEADER.FIELDS (SUBJECT FROM)] \"abc\" X \"\")"};
        // Braces inside a quoted string are text, and the escaped quotes are unescaped.
        QTest::newRow("{5} inside a quoted subject is no literal")
            << QByteArray("* 1 FETCH (ENVELOPE (\"date\" \"he said \\\"hi\\\" {5}\" NIL))\r\n")
            << QByteArrayList{"* 1 FETCH (ENVELOPE (\"date\" \"he said \"hi\" {5}\" NIL))"};
        // "\\\\" is one escaped backslash, so the quote after it closes the string. NIL stays as
        // the delimiter.
        QTest::newRow("escaped backslash before the closing quote")
            << QByteArray("* LIST (\\HasNoChildren \\Junk) \"\\\\\" \"Junk\"\r\n* LIST () NIL INBOX\r\n")
            << QByteArrayList{"* LIST (\\HasNoChildren \\Junk) \"\\\" \"Junk\"", "* LIST () NIL INBOX"};
        // SEARCH results become numbers, while "41,43:116" and "1:5" stay atoms because they are
        // sets.
        QTest::newRow("sequence sets stay atoms")
            << QByteArray("* SEARCH 1 2 30\r\n* VANISHED (EARLIER) 41,43:116\r\n* ESEARCH (TAG \"A2\") UID ALL 1:5\r\n")
            << QByteArrayList{"* SEARCH #1 #2 #30", "* VANISHED (EARLIER) 41,43:116", "* ESEARCH (TAG \"A2\") UID ALL 1:5"};
        QTest::newRow("BYE in the middle of a fetch")
            << QByteArray("* 1 FETCH (UID 1 BODY[HEADER] {5}\r\nabcde)\r\n* BYE shutting down\r\n")
            << QByteArrayList{"* 1 FETCH (UID #1 BODY[HEADER] \"abcde\")", "* BYE [|] shutting down"};
        QTest::newRow("unsolicited answers inside a fetch")
            << QByteArray("* 1 FETCH (UID 7 FLAGS (\\Seen))\r\n* 3 EXPUNGE\r\n* 2 FETCH (FLAGS ())\r\nA3 OK done\r\n")
            << QByteArrayList{"* 1 FETCH (UID #7 FLAGS (\\Seen))", "* 3 EXPUNGE", "* 2 FETCH (FLAGS ())", "A3 OK [|] done"};
        // In the free text of a status response, a trailing {…} is not a literal header.
        QTest::newRow("text that ends with braces")
            << QByteArray("* OK all good {yes}\r\nA1 NO [ALERT] Use an app password {see help}\r\n")
            << QByteArrayList{"* OK [|] all good {yes}", "A1 NO [ALERT|] Use an app password {see help}"};
        // A bare LF ends a line, and the unfinished FETCH is kept as pending rather than failing.
        QTest::newRow("bare line feeds, a response still coming")
            << QByteArray("* 2 EXISTS\n* 1 FETCH (UID 3 BODY[] {4}\r\nab")
            << QByteArrayList{"* 2 EXISTS", "PENDING 31"};
        // The {3} literal takes "ab\r", leaving "\n" to end the line before ")" arrives, so the
        // list never closes.
        QTest::newRow("a literal ending in CR, right before the line's end")
            << QByteArray("* 1 FETCH (BODY[] {3}\r\nab\r\n* 2 EXISTS\r\n")
            << QByteArrayList{"FAILED: a response that does not read: a list that is not closed"};
        // Literal bytes are never scanned for responses. The 14 bytes "A1 OK fake\r\n\r\n" belong
        // to the FETCH, and only "A1 OK real" completes a command.
        QTest::newRow("a literal holding a line that looks like a response")
            << QByteArray("* 1 FETCH (BODY[HEADER] {14}\r\nA1 OK fake\r\n\r\n)\r\nA1 OK real\r\n")
            << QByteArrayList{"* 1 FETCH (BODY[HEADER] \"A1 OK fake\r\n\r\n\")", "A1 OK [|] real"};
    }
    void responses()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArrayList, expected);
        // Pieces of 1, 2 and 7 split the input inside CRLFs, literal headers and literal data.
        for (int piece : {0, 1, 2, 7}) {
            const QByteArrayList got = Read(bytes, piece);
            if (got != expected)
                QFAIL(qPrintable(QStringLiteral("in pieces of %1:\n  got      %2\n  expected %3")
                                     .arg(piece)
                                     .arg(QString::fromUtf8(got.join("\n           ")))
                                     .arg(QString::fromUtf8(expected.join("\n           ")))));
        }
    }

    // A server that breaks the grammar or a bound ends the session; the
    // responses before it still count, nothing after it does.
    void hostileServers_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("error");
        QTest::addColumn<int>("before");
        // The EXISTS before the bad literal is kept, which is why before is 1.
        QTest::newRow("negative literal") << QByteArray("* 1 EXISTS\r\n* 1 FETCH (BODY[] {-5}\r\nabcde)\r\n")
                                          << QByteArray("negative") << 1;
        QTest::newRow("absurd literal") << QByteArray("* 1 FETCH (BODY[] {99999999999}\r\n")
                                        << QByteArray("literal larger") << 0;
        // One byte over the literal bound must fail as soon as the size is read, before any data
        // arrives.
        QTest::newRow("literal one byte over") << QByteArray("* 1 FETCH (BODY[] {16777217}\r\n")
                                               << QByteArray("literal larger") << 0;
        // This is 2^64 + 5. It must be caught as too large, not wrap around to 5.
        QTest::newRow("overflowing literal") << QByteArray("* 1 FETCH (BODY[] {18446744073709551621}\r\n")
                                             << QByteArray("literal larger") << 0;
        QTest::newRow("line break in a quoted string")
            << QByteArray("* 1 FETCH (ENVELOPE (\"open\r\n)\r\nA1 OK\r\n") << QByteArray("quoted") << 0;
        // 40 nested lists go past the reader's depth bound.
        QTest::newRow("lists too deep") << QByteArray("* X " + QByteArray(40, '(') + QByteArray(40, ')') + "\r\n")
                                        << QByteArray("too deep") << 0;
        // A tagged line must be a status response, so data like FETCH after a tag is refused.
        QTest::newRow("tagged data") << QByteArray("A1 FETCH (UID 1)\r\n") << QByteArray("tagged") << 0;
        QTest::newRow("no tag") << QByteArray("\r\n") << QByteArray("without a tag") << 0;
        QTest::newRow("unclosed list") << QByteArray("* 1 FETCH (UID 1\r\n") << QByteArray("not closed") << 0;
        QTest::newRow("unclosed section") << QByteArray("* 1 FETCH (BODY[HEADER\r\n") << QByteArray("section") << 0;
        QTest::newRow("absurd message number") << QByteArray("* 99999999999999999999 EXISTS\r\n")
                                               << QByteArray("out of range") << 0;
    }
    void hostileServers()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, error);
        QFETCH(int, before);
        // The same failure must surface however the bytes are cut, after exactly the expected
        // number of good responses.
        for (int piece : {0, 1, 3}) {
            const QByteArrayList got = Read(bytes, piece);
            QCOMPARE(got.size(), before + 1);
            QVERIFY2(got.last().startsWith("FAILED: ") && got.last().contains(error), got.last().constData());
        }
        // The failure stays: nothing is read afterwards.
        CImapReplyReader reader;
        reader.Append(bytes);
        CImapResponse response;
        while (reader.Next(response) == CImapReplyReader::Result::Response) {
        }
        // Once failed, the reader ignores new input and keeps nothing pending.
        reader.Append("* 1 EXISTS\r\n");
        QCOMPARE(reader.Next(response), CImapReplyReader::Result::Failed);
        QCOMPARE(reader.Pending(), 0);
    }

    // A line may be long, but not endless; a literal of 1 MiB is fine.
    void bounds()
    {
        // About 1 MiB of header goes in a literal, fed in 64 KiB pieces. It must come out as one
        // response.
        QByteArray header = "Subject: " + QByteArray(1024 * 1024, 'x') + "\r\n\r\n";
        const QByteArrayList big = Read("* 1 FETCH (BODY[HEADER] {" + QByteArray::number(header.size()) + "}\r\n" + header
                                            + ")\r\n",
                                        64 * 1024);
        QCOMPARE(big.size(), 1);
        QVERIFY(big.first().startsWith("* 1 FETCH (BODY[HEADER] \"Subject: xxx"));

        CImapReplyReader reader;
        CImapResponse response;
        reader.Append("* SEARCH ");
        // 9 is the length of "* SEARCH ". The loop fills the line to exactly kMaxLineBytes with no
        // line end, and each step must still return NeedMore.
        qsizetype line = 9;
        while (line < CImapReplyReader::kMaxLineBytes) {
            const qsizetype piece = qMin<qsizetype>(1024 * 1024, CImapReplyReader::kMaxLineBytes - line);
            reader.Append(QByteArray(piece, 'a'));
            line += piece;
            QCOMPARE(reader.Next(response), CImapReplyReader::Result::NeedMore);
        }
        // One byte past the bound makes the line too long.
        reader.Append("a");
        QCOMPARE(reader.Next(response), CImapReplyReader::Result::Failed);
        QVERIFY(reader.Error().contains(QStringLiteral("longer than")));
    }

    // Many responses in one buffer are taken from the front without moving
    // the rest each time: the buffer is compacted now and then.
    void manyResponsesInOneBuffer()
    {
        QByteArray bytes;
        for (int i = 1; i <= 20000; ++i)
            bytes += "* " + QByteArray::number(i) + " FETCH (UID " + QByteArray::number(i) + ")\r\n";
        CImapReplyReader reader;
        reader.Append(bytes);
        CImapResponse response;
        int count = 0;
        while (reader.Next(response) == CImapReplyReader::Result::Response) {
            ++count;
            // Numbers arriving 1, 2, 3… in order show that no response is skipped or repeated
            // while the buffer is compacted.
            QCOMPARE(response.number, count);
        }
        QCOMPARE(count, 20000);
        QCOMPARE(reader.Pending(), 0);
    }
};

// No QCoreApplication is needed, because the reader is fed directly with no event loop.
QTEST_APPLESS_MAIN(TestImapReplyReader)
#include "tst_imapreplyreader.moc"
