/*
 * Checks ParseHeader and HeaderFields against small header blocks. In fields_data each row gives a
 * raw block and the subject, sender, recipient and date that ParseHeader must put into a
 * CPop3Message. restAfterTheBlankLine checks that everything after the first empty line lands
 * untouched in m_strRest. allFields_data lists, in order, the name and unfolded value pairs that
 * HeaderFields must return. The expected values state the rules: the first Subject wins, and
 * lookalike fields such as X-Original-Subject or Delivered-To are ignored. To and Date are
 * lower-cased while From and Subject keep their case, and a lone or doubled CR still ends a line.
 */
#include "analysis/HeaderParser.h"
#include "analysis/Pop3Message.h"

#include <QTest>

class TestHeaderParser : public QObject
{
    Q_OBJECT

private slots:
    void fields_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("date");
        // Each row reads as name, block, then subject, from, to and date; an empty string means
        // that field must stay empty.
        auto row = [](const char* name, const QByteArray& header, const QString& subject,
                      const QString& from, const QString& to, const QString& date) {
            QTest::newRow(name) << header << subject << from << to << date;
        };
        row("plain",
            "From: Alice <alice@example.org>\r\nTo: Bob <Bob@Example.org>\r\nSubject: Lunch\r\n"
            "Date: Tue, 06 Nov 2007 10:00:00 +0800\r\n",
            "Lunch", "Alice <alice@example.org>", "bob <bob@example.org>", "tue, 06 nov 2007 10:00:00 +0800");
        // The fold and the blanks between adjacent encoded words vanish, so all three words join
        // into one run with no gap, even across charsets.
        row("folded subject of two encoded words",
            "Subject: =?big5?B?pKSk?=\r\n =?big5?B?5Q==?= =?utf-8?B?5YWN6LK7?=\r\nFrom: x@y\r\n",
            QStringLiteral("中文免費"), "x@y", "", "");
        // Plain text keeps the fold's tab; only the CR LF is removed.
        row("folded plain subject keeps the fold's blank",
            "Subject: a very long\r\n\tsubject line\r\n", "a very long\tsubject line", "", "", "");
        row("text around an encoded word",
            "Subject: [SPAM] =?UTF-8?Q?=E5=85=8D=E8=B2=BB?= gift\r\n",
            QStringLiteral("[SPAM] 免費 gift"), "", "", "");
        // The name must match whole: X-Original-Subject is ignored whether it comes after Subject
        // or, in the next row, before it.
        row("X-Original-Subject after Subject",
            "Subject: real\r\nX-Original-Subject: fake\r\n", "real", "", "", "");
        row("X-Original-Subject before Subject",
            "X-Original-Subject: fake\r\nSubject: real\r\n", "real", "", "", "");
        row("first Subject counts", "Subject: one\r\nSubject: two\r\n", "one", "", "", "");
        // Only the field named exactly From fills the sender; Resent-From and X-Envelope-From are
        // passed over.
        row("Resent-From and X-Envelope-From",
            "Resent-From: r@x\r\nX-Envelope-From: e@x\r\nFrom: real@x\r\n", "", "real@x", "", "");
        // Delivered-To and Reply-To are ignored, and the To value is lower-cased, B@X becoming
        // b@x.
        row("Delivered-To before To",
            "Delivered-To: a@x\r\nTo: B@X\r\nReply-To: c@x\r\n", "", "", "b@x", "");
        row("field names in any case",
            "SUBJECT: Loud\r\nfrom: Quiet <Q@X>\r\nDATE: MON, 1 JAN 2024 00:00:00 GMT\r\nTO: Me@X\r\n",
            "Loud", "Quiet <Q@X>", "me@x", "mon, 1 jan 2024 00:00:00 gmt");
        row("last line without CR LF", "From: a@b\r\nSubject: tail", "tail", "a@b", "", "");
        row("lone CR ends the block", "From: a@b\r\nSubject: tail\r", "tail", "a@b", "", "");
        // Both CRs are dropped, not left at the end of the value.
        row("doubled CR before LF", "Subject: s\r\r\nFrom: f\r\r\n", "s", "f", "", "");
        row("lone CR after an encoded word", "Subject: =?utf-8?Q?ok?=\r", "ok", "", "", "");
        row("empty subject stays empty", "Subject:\r\nFrom: x\r\n", "", "x", "", "");
        row("empty from", "From:\r\nSubject: s\r\n", "s", "", "", "");
        row("white space before the colon", "Subject : spaced\r\n", "spaced", "", "", "");
        // A field name counts only at the start of a line, not where it appears inside another
        // field's value.
        row("name inside a value does not count",
            "X-Note: see subject: here\r\nComment: from: nowhere\r\n", "", "", "", "");
        row("no known field", "X-Mailer: test\r\nReceived: by host\r\n", "", "", "", "");
        row("8-bit Big5 subject", "Subject: " + QByteArray::fromHex("a4a4a4e5") + "\r\n",
            QStringLiteral("中文"), "", "", "");
        // Lower-casing changes only the ASCII letters: the Chinese name stays as it is while Z@X
        // becomes z@x.
        row("8-bit UTF-8 To", "To: " + QStringLiteral("張三 <Z@X>").toUtf8() + "\r\n",
            "", "", QStringLiteral("張三 <z@x>"), "");
    }
    void fields()
    {
        QFETCH(QByteArray, header);
        QFETCH(QString, subject);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, date);
        CPop3Message message;
        ParseHeader(header, message);
        QCOMPARE(message.m_strSubject, subject);
        QCOMPARE(message.m_strFrom, from);
        QCOMPARE(message.m_strTo, to);
        QCOMPARE(message.m_strDate, date);
        // None of these blocks contains an empty line, so nothing may be left over as rest.
        QVERIFY(message.m_strRest.isEmpty());
    }

    void restAfterTheBlankLine()
    {
        CPop3Message message;
        // The second Subject comes after the blank line, so it is copied byte for byte into
        // m_strRest and never replaces s.
        ParseHeader("Subject: s\r\n\r\nbody line\r\nSubject: not a header\r\n", message);
        QCOMPARE(message.m_strSubject, QStringLiteral("s"));
        QCOMPARE(message.m_strRest, QByteArray("body line\r\nSubject: not a header\r\n"));
    }

    // Every field of the block with its name as written, unfolded, up to the
    // first empty line of either kind.
    void allFields_data()
    {
        using Fields = QList<QPair<QByteArray, QByteArray>>;
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<Fields>("expected");
        // Blanks after the colon are stripped but a trailing blank is kept, so X-Thing's value
        // ends in a space.
        QTest::newRow("plain") << QByteArray("Subject: a\r\nX-Thing:  b \r\n")
                               << Fields{{"Subject", "a"}, {"X-Thing", "b "}};
        // Unfolding drops each CR LF but keeps the continuation blanks; the leading tab and blank
        // are then stripped from the joined value, leaving the two blanks before world.
        QTest::newRow("folded, empty first line")
            << QByteArray("Subject:\r\n\t hello\r\n  world\r\nFrom: x\r\n")
            << Fields{{"Subject", "hello  world"}, {"From", "x"}};
        // An LF-only empty line ends the block just as a CR LF one does, whichever comes first;
        // the next row shows the converse.
        QTest::newRow("stops at the first empty line")
            << QByteArray("A: 1\n\nB: 2\r\n\r\nC: 3\r\n") << Fields{{"A", "1"}};
        QTest::newRow("CRLF blank before an LF one")
            << QByteArray("A: 1\r\n\r\nB: 2\n\nC: 3\n") << Fields{{"A", "1"}};
        // The colonless line joins the folded line after it to form the name, which is trimmed to
        // "garbage Name". The stray CR goes, the field with an empty name gives no pair, and the
        // closing lone CR still yields B with an empty value.
        QTest::newRow("no colon, name with blanks, stray CRs")
            << QByteArray("garbage\r\n Name : v\r\r\n:novalue\r\nB:\r") << Fields{{"garbage Name", "v"}, {"B", ""}};
        // A continuation line before any field starts a field of its own, with its leading blank
        // removed.
        QTest::newRow("folding before any field") << QByteArray(" Lead: x\r\nA: y") << Fields{{"Lead", "x"}, {"A", "y"}};
        QTest::newRow("empty") << QByteArray() << Fields{};
    }
    void allFields()
    {
        using Fields = QList<QPair<QByteArray, QByteArray>>;
        QFETCH(QByteArray, header);
        QFETCH(Fields, expected);
        // The whole list is compared, so order, count and exact name spelling all matter.
        QCOMPARE(HeaderFields(header), expected);
    }
};

QTEST_APPLESS_MAIN(TestHeaderParser)
#include "tst_headerparser.moc"
