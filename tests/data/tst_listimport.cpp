/*
 * Tests the import of a text file into the blocked-subject list, and of addresses into the safe
 * list. The file bytes are first decoded by mb::DecodeTextFile, which reads UTF-8 with a
 * byte-order mark and Big5 (code page 950). ImportSubjects then adds a non-blank line only if no
 * entry already contains it, ignoring ASCII case. Lines added earlier in the same file count as
 * entries, trailing white space is dropped and leading white space is kept. A large case checks
 * the one-pass import against a plain restatement of that rule.
 */
#include "common/TextCodec.h"
#include "data/ListImport.h"

#include <QTest>

class TestListImport : public QObject
{
    Q_OBJECT

private slots:
    void subjects_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("result");
        // "viagra  " loses its trailing spaces and is then contained in "Viagra", so it is
        // skipped. "cheap VIAGRA" is added because it is longer than the entry, not part of it.
        QTest::newRow("the three-line example") << QStringList{} << QByteArray("Viagra\r\nviagra  \r\ncheap VIAGRA\r\n")
                                                << QStringList{"Viagra", "cheap VIAGRA"};
        QTest::newRow("a word inside a longer entry is skipped") << QStringList{"Free Money Now"} << QByteArray("money\n")
                                                                 << QStringList{"Free Money Now"};
        QTest::newRow("a longer phrase than an entry is added") << QStringList{"money"} << QByteArray("free money\n")
                                                                << QStringList{"money", "free money"};
        QTest::newRow("blank and white-space lines") << QStringList{} << QByteArray("\n   \n\t\r\n\n")
                                                     << QStringList{};
        // The trailing tab and space go; the two leading spaces stay.
        QTest::newRow("leading blanks stay") << QStringList{} << QByteArray("  indented\t \n") << QStringList{"  indented"};
        QTest::newRow("Big5 file") << QStringList{} << mb::EncodeCp950(QStringLiteral("免費贈品\r\n在家賺錢\r\n"))
                                   << QStringList{QStringLiteral("免費贈品"), QStringLiteral("在家賺錢")};
        // The byte-order mark is dropped. The first line is a part of the existing entry and is
        // skipped; the second is added.
        QTest::newRow("UTF-8 with a mark") << QStringList{QStringLiteral("免費贈品")}
                                           << QByteArray("\xEF\xBB\xBF") + QStringLiteral("贈品\n限時優惠\n").toUtf8()
                                           << QStringList{QStringLiteral("免費贈品"), QStringLiteral("限時優惠")};
        // A last line with no line end still counts.
        QTest::newRow("no line end at the end") << QStringList{} << QByteArray("last") << QStringList{"last"};
    }
    void subjects()
    {
        QFETCH(QStringList, list);
        QFETCH(QByteArray, file);
        QFETCH(QStringList, result);
        // ImportSubjects changes the list in place, appending after the existing entries.
        ImportSubjects(mb::DecodeTextFile(file), list);
        QCOMPARE(list, result);
    }

    void onePassGivesThePlainRulesAnswer()
    {
        // Not a timing: the answers of the one-pass import must equal those
        // of the plain rule on a list large enough that a slip shows.
        QStringList list;
        // Entry numbers are multiples of 7 and file numbers multiples of 5, so only multiples of
        // 35 are covered. Each "NEW k" line is followed by "new k", which the line just added
        // covers, and i % 50 repeats the k values.
        for (int i = 0; i < 3000; ++i)
            list << QStringLiteral("Phrase %1 END").arg(i * 7);
        QString file;
        for (int i = 0; i < 600; ++i)
            file += QStringLiteral("phrase %1 end\nNEW %2\nnew %2\n").arg(i * 5).arg(i % 50);
        // The plain rule checks each non-empty line against every entry so far, including lines
        // added earlier, with ASCII lowercasing on both sides.
        QStringList expected = list;
        for (QString line : file.split(u'\n')) {
            if (line.isEmpty())
                continue;
            bool covered = false;
            for (const QString& entry : expected)
                covered = covered || mb::AsciiLower(entry).contains(mb::AsciiLower(line));
            if (!covered)
                expected << line;
        }
        ImportSubjects(file, list);
        QCOMPARE(list, expected);
    }

    void safeAddresses()
    {
        QStringList safe{"Friend@Example.org", "example.net"};
        QCOMPARE(AddSafeAddresses({"friend@example.org", "", "boss@example.net", "new@x.org", "NEW@X.ORG"}, safe), 2);
        QCOMPARE(safe, (QStringList{"Friend@Example.org", "example.net", "boss@example.net", "new@x.org"}));
    }
};

QTEST_APPLESS_MAIN(TestListImport)
#include "tst_listimport.moc"
