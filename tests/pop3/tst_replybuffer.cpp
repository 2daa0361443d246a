/*
 * Checks CPop3ReplyBuffer, which collects bytes as they arrive and, on each Scan, says whether a
 * whole reply of the given shape lies at its front: Complete, Negative, Incomplete or TooLarge.
 * TakeReply then removes that reply with its line end and any "." terminator, returning it without
 * them, so several replies queued in one buffer are taken one by one. Two bounds are checked:
 * kMaxStatusBytes on the status line alone and kMaxReplyBytes on a whole multi-line reply.
 */
#include "pop3/Pop3ReplyBuffer.h"

#include <QTest>

// Registers the two enums as metatypes so they can be data columns.
Q_DECLARE_METATYPE(ReplyShape)
Q_DECLARE_METATYPE(ReplyKind)

class TestReplyBuffer : public QObject
{
    Q_OBJECT

private slots:
    // Each row feeds the pieces one at a time and checks the kind after the
    // last one, and the reply taken.
    void framing_data()
    {
        QTest::addColumn<ReplyShape>("shape");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<ReplyKind>("kind");
        QTest::addColumn<QByteArray>("reply");
        const auto single = ReplyShape::SingleLine;
        const auto multi = ReplyShape::MultiLine;
        QTest::newRow("status line") << single << QList<QByteArray>{"+OK hi\r\n"} << ReplyKind::Complete << QByteArray("+OK hi");
        QTest::newRow("CR LF split") << single << QList<QByteArray>{"+OK\r", "\n"} << ReplyKind::Complete << QByteArray("+OK");
        // Without a line end the reply stays Incomplete whatever follows, and there is nothing to
        // take.
        QTest::newRow("no line end yet") << single << QList<QByteArray>{"+OK", " more"} << ReplyKind::Incomplete << QByteArray();
        // The closing ".\r\n" and the line end before it are left out of the reply taken.
        QTest::newRow("multi in one") << multi << QList<QByteArray>{"+OK\r\na\r\nb\r\n.\r\n"} << ReplyKind::Complete << QByteArray("+OK\r\na\r\nb");
        QTest::newRow("terminator split 1") << multi << QList<QByteArray>{"+OK\r\na\r", "\n.\r\n"} << ReplyKind::Complete << QByteArray("+OK\r\na");
        QTest::newRow("terminator split 2") << multi << QList<QByteArray>{"+OK\r\na\r\n", ".", "\r", "\n"} << ReplyKind::Complete << QByteArray("+OK\r\na");
        QTest::newRow("terminator split 3") << multi << QList<QByteArray>{"+OK\r\na\r\n.\r", "\n"} << ReplyKind::Complete << QByteArray("+OK\r\na");
        QTest::newRow("empty list") << multi << QList<QByteArray>{"+OK 0 messages\r\n.\r\n"} << ReplyKind::Complete << QByteArray("+OK 0 messages");
        // A dot-stuffed data line is returned as it came; removing the extra dot is left to the
        // caller.
        QTest::newRow("stuffed dot kept") << multi << QList<QByteArray>{"+OK\r\n..x\r\n.\r\n"} << ReplyKind::Complete << QByteArray("+OK\r\n..x");
        // A negative answer to a multi-line command is one line only: it is Negative as soon as
        // that line ends, with no "." awaited.
        QTest::newRow("negative multi") << multi << QList<QByteArray>{"-ERR no such message\r\n"} << ReplyKind::Negative << QByteArray("-ERR no such message");
        QTest::newRow("negative split") << multi << QList<QByteArray>{"-E", "RR\r", "\n"} << ReplyKind::Negative << QByteArray("-ERR");
        // The status is matched in any letter case.
        QTest::newRow("lower-case ok multi") << multi << QList<QByteArray>{"+ok\r\nx\r\n.\r\n"} << ReplyKind::Complete << QByteArray("+ok\r\nx");
        QTest::newRow("multi waiting") << multi << QList<QByteArray>{"+OK\r\nabc\r\n"} << ReplyKind::Incomplete << QByteArray();
        // Worked bounds: "+OK " plus longLine is kMaxStatusBytes + 5 bytes, refused with or
        // without its line end; "+OK " plus fullLine is exactly kMaxStatusBytes bytes before CR
        // LF, and accepted.
        const QByteArray longLine(CPop3ReplyBuffer::kMaxStatusBytes + 1, 'x');
        const QByteArray fullLine(CPop3ReplyBuffer::kMaxStatusBytes - 4, 'x');
        QTest::newRow("endless status line") << single << QList<QByteArray>{"+OK " + longLine} << ReplyKind::TooLarge << QByteArray();
        QTest::newRow("long status line ended") << single << QList<QByteArray>{"+OK " + longLine + "\r\n"} << ReplyKind::TooLarge << QByteArray();
        QTest::newRow("status line at the bound") << single << QList<QByteArray>{"+OK ", fullLine + "\r\n"} << ReplyKind::Complete << QByteArray("+OK " + fullLine);
        // The status-line bound applies to the first line of a multi-line reply as well.
        QTest::newRow("endless multi status line") << multi << QList<QByteArray>{"+OK ", longLine} << ReplyKind::TooLarge << QByteArray();
        // Data lines longer than the status-line bound are accepted; only the status line and the
        // whole reply are bounded.
        QTest::newRow("long data lines are fine") << multi << QList<QByteArray>{"+OK\r\n", longLine + longLine, "\r\n.\r\n"} << ReplyKind::Complete << QByteArray("+OK\r\n" + longLine + longLine);
    }
    // Scan runs after every piece but only the result after the last piece is compared, so earlier
    // pieces may leave it Incomplete.
    void framing()
    {
        QFETCH(ReplyShape, shape);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(ReplyKind, kind);
        QFETCH(QByteArray, reply);
        CPop3ReplyBuffer buffer;
        ReplyKind got = ReplyKind::Incomplete;
        for (const QByteArray& piece : pieces) {
            buffer.Append(piece);
            got = buffer.Scan(shape);
        }
        QCOMPARE(got, kind);
        if (kind == ReplyKind::Complete || kind == ReplyKind::Negative)
            QCOMPARE(buffer.TakeReply(), reply);
    }

    // Three replies arrive in one chunk; each Scan looks only at the front and its shape is chosen
    // by the caller per reply, and Size 0 at the end shows the line ends and terminator were
    // removed too.
    void repliesAreTakenFromTheFront()
    {
        CPop3ReplyBuffer buffer;
        buffer.Append("+OK 2 10\r\n+OK\r\n1 5\r\n2 5\r\n.\r\n+OK bye\r\n");
        QCOMPARE(buffer.Scan(ReplyShape::SingleLine), ReplyKind::Complete);
        QCOMPARE(buffer.TakeReply(), QByteArray("+OK 2 10"));
        QCOMPARE(buffer.Scan(ReplyShape::MultiLine), ReplyKind::Complete);
        QCOMPARE(buffer.TakeReply(), QByteArray("+OK\r\n1 5\r\n2 5"));
        QCOMPARE(buffer.Scan(ReplyShape::SingleLine), ReplyKind::Complete);
        QCOMPARE(buffer.TakeReply(), QByteArray("+OK bye"));
        QCOMPARE(buffer.Size(), 0);
    }

    // Each piece adds a 1048576-byte line, at most 40 of them; the bounds below show TooLarge
    // comes within one piece of passing kMaxReplyBytes, not at the end of the reply.
    void oversizedReplyIsRefused()
    {
        CPop3ReplyBuffer buffer;
        buffer.Append("+OK\r\n");
        const QByteArray line(1024 * 1024 - 2, 'x');
        ReplyKind kind = ReplyKind::Incomplete;
        for (int i = 0; i < 40 && kind == ReplyKind::Incomplete; ++i) {
            buffer.Append(line + "\r\n");
            kind = buffer.Scan(ReplyShape::MultiLine);
        }
        QCOMPARE(kind, ReplyKind::TooLarge);
        QVERIFY(buffer.Size() > CPop3ReplyBuffer::kMaxReplyBytes);
        QVERIFY(buffer.Size() <= CPop3ReplyBuffer::kMaxReplyBytes + 1024 * 1024);
    }
};

// The buffer does no I/O, so no application object is created.
QTEST_APPLESS_MAIN(TestReplyBuffer)
#include "tst_replybuffer.moc"
