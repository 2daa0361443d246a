// What the client writes in IMAP commands, and mailbox names for showing.
#include "imap/ImapSyntax.h"

#include <QTest>

using namespace imapsyntax;

class TestImapSyntax : public QObject
{
    Q_OBJECT

private slots:
    // User names and passwords go as atoms, quoted or as literals, as the
    // grammar requires: nothing a user types can end the command early.
    void astring_data()
    {
        // Columns are the user's text, whether the server offered LITERAL+, and the exact bytes
        // AString must produce.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("literalPlus");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("atom") << QByteArray("bob") << false << QByteArray("bob");
        QTest::newRow("empty") << QByteArray() << false << QByteArray("\"\"");
        QTest::newRow("at sign is an atom") << QByteArray("bob@example.org") << false << QByteArray("bob@example.org");
        QTest::newRow("space") << QByteArray("pass word") << false << QByteArray("\"pass word\"");
        QTest::newRow("quote and backslash") << QByteArray("a\"b\\c") << false << QByteArray("\"a\\\"b\\\\c\"");
        QTest::newRow("specials") << QByteArray("p(a)s{s}%*]") << false << QByteArray("\"p(a)s{s}%*]\"");
        // A CR LF cannot go in a quoted string, so this text goes as a synchronizing literal. The
        // count of 12 covers every byte, CR LF included, so the "A2 LOGOUT" after it stays data
        // and never becomes a second command.
        QTest::newRow("line break") << QByteArray("x\r\nA2 LOGOUT") << false << QByteArray("{12}\r\nx\r\nA2 LOGOUT");
        // With literalPlus the count carries a "+", the non-synchronizing form that needs no "+"
        // from the server first. Six is the UTF-8 byte count of the two characters, three bytes
        // each.
        QTest::newRow("UTF-8 with LITERAL+") << QByteArray("密碼") << true << QByteArray("{6+}\r\n密碼");
        // Lengths are given explicitly because a QByteArray built from a char pointer would stop
        // at the NUL. The expected 8 bytes are the five of "{3}\r\n" plus the three of text.
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << false << QByteArray("{3}\r\na\0b", 8);
        // A space alone gives a quoted string, as the "space" row shows, so this row pins that a
        // text of 1001 bytes goes as a literal instead.
        QTest::newRow("long") << QByteArray(1001, 'a').replace(0, 1, " ") << false
                              << QByteArray("{1001}\r\n") + QByteArray(1001, 'a').replace(0, 1, " ");
    }
    void astring()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, literalPlus);
        QFETCH(QByteArray, written);
        QCOMPARE(AString(text, literalPlus), written);
    }

    void uidSets_data()
    {
        QTest::addColumn<QList<quint32>>("uids");
        QTest::addColumn<qsizetype>("maxBytes");
        QTest::addColumn<QList<QByteArray>>("sets");
        QTest::newRow("none") << QList<quint32>{} << qsizetype(100) << QList<QByteArray>{};
        // The input is unsorted and has 3 twice. Sorted and deduplicated it is 1,2,3,7,9,10,11,
        // and the consecutive runs collapse to 1:3 and 9:11.
        QTest::newRow("runs merged, sorted, once each") << QList<quint32>{9, 1, 2, 3, 7, 3, 10, 11} << qsizetype(100)
                                                        << QList<QByteArray>{"1:3,7,9:11"};
        // "1,3,5" is exactly the 5-byte bound; adding ",7" would make 7 bytes, so a second set
        // begins.
        QTest::newRow("split at the bound") << QList<quint32>{1, 3, 5, 7, 9} << qsizetype(5)
                                            << QList<QByteArray>{"1,3,5", "7,9"};
        // 4294967295 is the largest quint32, so a run ending there must not wrap.
        QTest::newRow("largest UIDs") << QList<quint32>{4294967294u, 4294967295u} << qsizetype(100)
                                      << QList<QByteArray>{"4294967294:4294967295"};
    }
    void uidSets()
    {
        QFETCH(QList<quint32>, uids);
        QFETCH(qsizetype, maxBytes);
        QFETCH(QList<QByteArray>, sets);
        QCOMPARE(UidSets(uids, maxBytes), sets);
    }

    // Every set of a big scattered mailbox stays under the line bound, and
    // together they name each UID once.
    void uidSetsOfABigMailbox()
    {
        // Only odd UIDs, 100000 of them: no two are consecutive, so no ranges form and every set
        // is a plain comma list.
        QList<quint32> uids;
        for (quint32 uid = 1; uid <= 200000; uid += 2)
            uids.append(uid);
        const QList<QByteArray> sets = UidSets(uids);
        QVERIFY(sets.size() > 1);
        qsizetype named = 0;
        for (const QByteArray& set : sets) {
            // The default bound is held to 7000 bytes per set.
            QVERIFY(set.size() <= 7000);
            // With no ranges, a set of n UIDs has n-1 commas. The sum of commas plus one must
            // therefore equal the input size.
            named += set.count(',') + 1;
        }
        QCOMPARE(named, uids.size());
    }

    // Sets a server wrote (COPYUID): in the order written, descending
    // ranges allowed, and never expanded past the bound asked for.
    void parseUidSet_data()
    {
        QTest::addColumn<QByteArray>("set");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QList<quint32>>("uids");
        QTest::newRow("one") << QByteArray("7") << true << QList<quint32>{7};
        QTest::newRow("ranges") << QByteArray("3,5:7") << true << QList<quint32>{3, 5, 6, 7};
        // "9:7" expands downward to 9, 8, 7 and stays in the written order, ahead of 1.
        QTest::newRow("descending") << QByteArray("9:7,1") << true << QList<quint32>{9, 8, 7, 1};
        QTest::newRow("top of the range") << QByteArray("4294967295") << true << QList<quint32>{4294967295u};
        // The bound passed below is 10, and "1:11" would yield 11 UIDs, so it fails.
        QTest::newRow("past the bound") << QByteArray("1:11") << false << QList<quint32>{};
        QTest::newRow("four billion") << QByteArray("1:4294967295") << false << QList<quint32>{};
        // Rejected inputs include the empty set, zero, a trailing comma, a letter, open ranges,
        // one past the 32-bit maximum, the "*" wildcard, a sign and a space.
        for (const char* bad : {"", "0", "1,", "a", "1:", ":2", "4294967296", "1:*", "-1", "1 2"})
            QTest::newRow(bad) << QByteArray(bad) << false << QList<quint32>{};
    }
    void parseUidSet()
    {
        QFETCH(QByteArray, set);
        QFETCH(bool, ok);
        QFETCH(QList<quint32>, uids);
        QList<quint32> parsed;
        // The third argument, 10, is the most UIDs the parse may produce.
        QCOMPARE(imapsyntax::ParseUidSet(set, parsed, 10), ok);
        // `parsed` is checked only on success; a failed parse pins no contents.
        if (ok)
            QCOMPARE(parsed, uids);
    }

    void mailboxNames_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QByteArray("Junk") << QStringLiteral("Junk");
        QTest::newRow("RFC 3501 example") << QByteArray("~peter/mail/&U,BTFw-/&ZeVnLIqe-")
                                          << QStringLiteral("~peter/mail/台北/日本語");
        // "&-" stands for a single ampersand.
        QTest::newRow("ampersand") << QByteArray("Tom &- Jerry") << QStringLiteral("Tom & Jerry");
        QTest::newRow("垃圾郵件") << QByteArray("&V4NXPpD1TvY-") << QStringLiteral("垃圾郵件");
        // A shifted run that is not valid base64 is shown exactly as sent, not dropped.
        QTest::newRow("bad base64 stays") << QByteArray("a&Jj!o-b") << QStringLiteral("a&Jj!o-b");
        QTest::newRow("one letter") << QByteArray("&AGE-") << QStringLiteral("a");
        // This run decodes to an odd number of bytes, not whole UTF-16 units, so the name is kept
        // as sent.
        QTest::newRow("odd byte count stays") << QByteArray("&AG-") << QStringLiteral("&AG-");
        // Without the closing "-" the shifted run is not decoded.
        QTest::newRow("not closed stays") << QByteArray("Sent&AGEAYg") << QStringLiteral("Sent&AGEAYg");
        // Raw UTF-8 bytes are shown as UTF-8 text.
        QTest::newRow("UTF-8 sent as is") << QByteArray("收件匣") << QStringLiteral("收件匣");
    }
    void mailboxNames()
    {
        QFETCH(QByteArray, sent);
        QFETCH(QString, shown);
        QCOMPARE(DecodeMailboxName(sent), shown);
    }
};

// No QApplication is created, since only free functions are tested.
QTEST_APPLESS_MAIN(TestImapSyntax)
#include "tst_imapsyntax.moc"
