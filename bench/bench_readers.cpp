// Times every reader of outside input on its worst shapes at 64 KiB, 256 KiB
// and 1 MiB, to show that each grows linearly (the time per KiB stays flat)
// and that a hostile 1 MiB header block is decoded and judged in well under
// 0.1 s. Not a test: it prints numbers for a person to read.
#include "analysis/HeaderParser.h"
#include "analysis/HeaderTokens.h"
#include "analysis/Pop3Message.h"
#include "analysis/SpamJudge.h"
#include "data/Database.h"
#include "common/TextCodec.h"
#include "data/ContactReaders.h"
#include "data/ListImport.h"
#include "pop3/Pop3ReplyBuffer.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Fills `size` bytes by repeating `unit` after `prefix`, then adds `suffix`.
QByteArray Fill(const QByteArray& prefix, const QByteArray& unit, qsizetype size, const QByteArray& suffix = {})
{
    // The fill stops before a whole unit would pass size, and the prefix counts toward size. For
    // example, the prefix "Subject: " (9 bytes) with unit "=?" and size 13 grows to 11 and then 13
    // bytes, then adds the suffix for 15 bytes in all. A prefix longer than size is returned with
    // no units.
    QByteArray out = prefix;
    out.reserve(size + suffix.size());
    while (out.size() + unit.size() <= size)
        out += unit;
    return out + suffix;
}

// make builds the input for a given byte size outside the timing, and run is the only part that is
// timed.
struct Shape
{
    const char* reader;
    const char* name;
    std::function<QByteArray(qsizetype)> make;
    std::function<void(const QByteArray&)> run;
};

// The result is in milliseconds. It starts at 1e9 so that the first real run always replaces it,
// and taking the least of three runs trims scheduling noise.
double BestOfThree(const Shape& shape, const QByteArray& input)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        shape.run(input);
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

void DecodeAndJudge(const QByteArray& header)
{
    // The static judge is built on the first call only, inside the first timed run of the first
    // header shape; later calls time just parsing and judging.
    static const CSpamJudge judge({QStringLiteral("free"), QStringLiteral("免費")}, {QStringLiteral("spam.example")},
                                  {QStringLiteral("friend@")});
    CPop3Message message;
    ParseHeader(header, message);
    (void)judge.IsSpam(message.m_strSubject, message.m_strFrom);
}

void Frame(const QByteArray& bytes)
{
    // Arriving in 1,460-byte segments, as over a network.
    CPop3ReplyBuffer buffer;
    // A 64 KiB input arrives as 45 pieces: 44 full segments of 1,460 bytes and one of 1,296. Scan
    // runs after every Append, so a scan that rereads the whole buffer each time would show up as
    // quadratic growth in the table.
    for (qsizetype pos = 0; pos < bytes.size(); pos += 1460) {
        buffer.Append(bytes.mid(pos, 1460));
        // Feeding stops as soon as the reply is anything but Incomplete, so bytes after the end of
        // a reply are never appended.
        if (buffer.Scan(ReplyShape::MultiLine) != ReplyKind::Incomplete)
            break;
    }
}

QByteArray DatabaseBytes(qsizetype size)
{
    CUserDatabase db;
    int i = 0;
    // The loop assumes about 24 serialised bytes per entry. For 64 KiB it stops at 2,731 entries,
    // because 2,731 × 24 = 65,544 is the first product not below 65,536.
    while (qsizetype(db.m_arrBlacklist.size()) * 24 < size)
        db.m_arrBlacklist << QStringLiteral("sender%1@spam.example").arg(i++);
    // The byte overwritten below depends on the layout that ToBytes produces.
    QByteArray bytes = db.ToBytes();
    // The account count claims 25 and the records are cut short.
    bytes[27] = 25;
    return bytes;
}

} // namespace

int main()
{
    const QList<Shape> shapes = {
        {"header", "unclosed charsets \"=?utf-8\"", [](qsizetype n) { return Fill("Subject: ", "=?utf-8", n, "\r\n"); }, DecodeAndJudge},
        {"header", "unclosed Q words", [](qsizetype n) { return Fill("Subject: ", "=?a?Q?xx", n, "\r\n"); }, DecodeAndJudge},
        {"header", "unknown encoding letters", [](qsizetype n) { return Fill("Subject: ", "=?a?X?b?=", n, "\r\n"); }, DecodeAndJudge},
        {"header", "one unterminated B word", [](qsizetype n) { return Fill("Subject: =?utf-8?B?", "5YWN", n, "\r\n"); }, DecodeAndJudge},
        {"header", "bare \"=?\"", [](qsizetype n) { return Fill("Subject: ", "=?", n, "\r\n"); }, DecodeAndJudge},
        {"header", "many good words", [](qsizetype n) { return Fill("Subject: ", "=?utf-8?B?5YWN6LK7?= ", n, "\r\n"); }, DecodeAndJudge},
        {"header", "many folded lines", [](qsizetype n) { return Fill("Subject: a", "\r\n =?big5?Q?=A4?=", n, "\r\n"); }, DecodeAndJudge},
        {"features", "one folded Received line", [](qsizetype n) { return Fill("Received: ", "from a.b [1.2.3.4] by c.d\r\n ", n, "\r\n"); },
         [](const QByteArray& b) { HeaderTokens(b); }},
        {"features", "many short fields", [](qsizetype n) { return Fill({}, "X-A: b\r\n", n); },
         [](const QByteArray& b) { HeaderTokens(b); }},
        {"features", "a Date of opening brackets", [](qsizetype n) { return Fill("Date: +0800 ", "(", n, "\r\n"); },
         [](const QByteArray& b) { HeaderTokens(b); }},
        {"features", "a subject of Chinese and words", [](qsizetype n) { return Fill("Subject: ", "免費 word ", n, "\r\n"); },
         [](const QByteArray& b) { HeaderTokens(b); }},
        {"reply", "one long line, no end", [](qsizetype n) { return Fill("+OK\r\n", "x", n); }, Frame},
        {"reply", "many short stuffed lines", [](qsizetype n) { return Fill("+OK\r\n", "..\r\n", n); }, Frame},
        {"database", "cut in the third of 25 accounts", DatabaseBytes,
         [](const QByteArray& b) { CUserDatabase db; db.FromBytes(b); }},
        {"vCard", "one line folded a thousand ways", [](qsizetype n) { return Fill("BEGIN:VCARD\r\nNOTE:", "\r\n x", n, "\r\nEND:VCARD\r\n"); },
         [](const QByteArray& b) { ReadVCards(b); }},
        {"vCard", "quoted-printable soft breaks", [](qsizetype n) { return Fill("BEGIN:VCARD\r\nFN;ENCODING=QUOTED-PRINTABLE:", "=41=\r\n", n, "x\r\nEND:VCARD\r\n"); },
         [](const QByteArray& b) { ReadVCards(b); }},
        {"vCard", "many cards", [](qsizetype n) { return Fill({}, "BEGIN:VCARD\r\nFN:A\r\nEMAIL:a@x.org\r\nEND:VCARD\r\n", n); },
         [](const QByteArray& b) { ReadVCards(b); }},
        {"CSV", "a quote that never closes", [](qsizetype n) { return Fill("Name,E-mail Address\n\"a,b@x.org\n", "c,\"d@x.org\n", n); },
         [](const QByteArray& b) { ReadContactsCsv(b); }},
        {"CSV", "stray quotes", [](qsizetype n) { return Fill("Name,E-mail Address\n", "a\"b\"c,d@x.org\n", n); },
         [](const QByteArray& b) { ReadContactsCsv(b); }},
        {"subjects", "distinct lines into a long list", [](qsizetype n) {
             // The numbers i × 7919 make every line distinct, and the loop runs until the output
             // reaches n bytes, so it may pass n by one line.
             QByteArray out;
             for (int i = 0; out.size() < n; ++i)
                 out += "phrase number " + QByteArray::number(i * 7919) + "\n";
             return out;
         },
         [](const QByteArray& b) {
             // The list of 100,000 entries is built inside run, so its construction is timed along
             // with the import at every size.
             QStringList list;
             for (int i = 0; i < 100000; ++i)
                 list << QStringLiteral("entry %1 of the list").arg(i);
             ImportSubjects(mb::DecodeTextFile(b), list);
         }},
        {"contacts", "addresses into a safe list of 100,000", [](qsizetype n) { return Fill("Name,E-mail Address\n", "A,new@x.org\n", n); },
         [](const QByteArray& b) {
             // The safe list is built inside the timed part too, in the same way as the subjects
             // list.
             QStringList safe;
             for (int i = 0; i < 100000; ++i)
                 safe << QStringLiteral("friend%1@example.org").arg(i);
             QStringList addresses;
             for (const Contact& c : ReadContactsCsv(b))
                 addresses << c.email;
             AddSafeAddresses(addresses, safe);
         }},
    };

    std::printf("%-9s %-38s %10s %10s %10s %12s\n", "reader", "shape", "64 KiB", "256 KiB", "1 MiB", "1M/64K");
    for (const Shape& shape : shapes) {
        // The same three sizes are used for every shape, so each row compares like inputs.
        double ms[3] = {};
        const qsizetype sizes[3] = {64 * 1024, 256 * 1024, 1024 * 1024};
        // make runs before BestOfThree starts its timer, so building the input is never timed.
        for (int i = 0; i < 3; ++i)
            ms[i] = BestOfThree(shape, shape.make(sizes[i]));
        // Linear growth gives about 16 here; quadratic about 256.
        std::printf("%-9s %-38s %8.2fms %8.2fms %8.2fms %11.1fx\n", shape.reader, shape.name, ms[0], ms[1], ms[2],
                    ms[2] / std::max(ms[0], 0.001));
    }
    return 0;
}
