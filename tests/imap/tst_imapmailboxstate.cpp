// The selected mailbox as the server's responses describe it, whenever they
// come: counts, message numbers and their UIDs through expunges, removed
// UIDs, the codes of SELECT, alerts and BYE.
#include "imap/ImapMailboxState.h"

#include <QTest>

namespace {

// Applies the responses in `bytes` to `state`.
void Feed(CImapMailboxState& state, const QByteArray& bytes)
{
    CImapReplyReader reader;
    reader.Append(bytes);
    CImapResponse response;
    while (reader.Next(response) == CImapReplyReader::Result::Response)
        state.Apply(response);
    QVERIFY2(!reader.HasFailed(), qPrintable(reader.Error()));
}

QByteArray FetchUids(int first, int last, quint32 firstUid)
{
    QByteArray bytes;
    for (int n = first; n <= last; ++n)
        bytes += "* " + QByteArray::number(n) + " FETCH (UID " + QByteArray::number(firstUid + quint32(n - first)) + ")\r\n";
    return bytes;
}

} // namespace

class TestImapMailboxState : public QObject
{
    Q_OBJECT

private slots:
    void selectTellsTheMailbox()
    {
        CImapMailboxState state;
        Feed(state, "* 3 EXISTS\r\n* 0 RECENT\r\n* FLAGS (\\Answered \\Flagged \\Deleted \\Seen \\Draft)\r\n"
                    "* OK [PERMANENTFLAGS (\\Deleted \\Seen \\*)] Limited\r\n* OK [UIDVALIDITY 3857529045] UIDs valid\r\n"
                    "* OK [UIDNEXT 4392] Predicted next UID\r\n* OK [HIGHESTMODSEQ 715194045007] Highest\r\n"
                    "A2 OK [READ-ONLY] EXAMINE completed\r\n");
        QCOMPARE(state.Exists(), 3);
        QCOMPARE(state.UidValidity(), 3857529045u);
        QCOMPARE(state.UidNext(), 4392u);
        QCOMPARE(state.HighestModSeq(), 715194045007ull);
        QVERIFY(state.IsReadOnly());
        QCOMPARE(state.Flags(), (QByteArrayList{"\\Answered", "\\Flagged", "\\Deleted", "\\Seen", "\\Draft"}));
        QCOMPARE(state.PermanentFlags(), (QByteArrayList{"\\Deleted", "\\Seen", "\\*"}));
        QVERIFY(state.Problem().isEmpty());
    }

    // Message numbers close up at every EXPUNGE; the UIDs learnt from
    // FETCH follow their messages, and the removed ones are remembered.
    void expungesShiftNumbers()
    {
        CImapMailboxState state;
        Feed(state, "* 6 EXISTS\r\n" + FetchUids(1, 6, 101)); // UIDs 101..106
        Feed(state, "* 2 EXPUNGE\r\n* 2 EXPUNGE\r\n* 4 EXPUNGE\r\n"); // 102, 103, then 106
        QCOMPARE(state.Exists(), 3);
        QCOMPARE((QList<quint32>{state.UidOf(1), state.UidOf(2), state.UidOf(3), state.UidOf(4)}),
                 (QList<quint32>{101, 104, 105, 0}));
        QCOMPARE(state.Removed(), (QSet<quint32>{102, 103, 106}));
        // New mail arrives after them, inside any command.
        Feed(state, "* 4 EXISTS\r\n* 4 FETCH (FLAGS () UID 107)\r\n");
        QCOMPARE(state.UidOf(4), 107u);
        QVERIFY(state.Problem().isEmpty());
    }

    // VANISHED (QRESYNC) removes by UID: now, or (EARLIER) before the
    // session, which changes no message number.
    void vanished()
    {
        CImapMailboxState state;
        Feed(state, "* 5 EXISTS\r\n" + FetchUids(1, 5, 10)); // 10..14
        Feed(state, "* VANISHED 11,13:14\r\n");
        QCOMPARE(state.Exists(), 2);
        QCOMPARE(state.UidOf(1), 10u);
        QCOMPARE(state.UidOf(2), 12u);
        Feed(state, "* VANISHED (EARLIER) 1:9,300\r\n");
        QCOMPARE(state.Exists(), 2);
        QVERIFY(state.WasRemoved(5));
        QVERIFY(state.WasRemoved(300));
        QVERIFY(state.WasRemoved(13));
        QVERIFY(!state.WasRemoved(12));
        // A range as wide as UIDs go is read without walking it.
        Feed(state, "* VANISHED 1:4294967295\r\n");
        QCOMPARE(state.Exists(), 0);
        QCOMPARE(state.UidOf(1), 0u);
    }

    void alertsAndBye()
    {
        CImapMailboxState state;
        Feed(state, "* OK [ALERT] Please use an app password\r\nA1 NO [ALERT] Your account is locked\r\n"
                    "* BYE Server shutting down\r\n");
        QCOMPARE(state.Alerts(), (QStringList{QStringLiteral("Please use an app password"),
                                              QStringLiteral("Your account is locked")}));
        QVERIFY(state.SaidBye());
        QCOMPARE(state.ByeText(), QStringLiteral("Server shutting down"));
    }

    // Numbers that cannot be are the server's fault: said, never a crash.
    void impossibleNumbers_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("expunge beyond the count") << QByteArray("* 2 EXISTS\r\n* 3 EXPUNGE\r\n");
        QTest::newRow("expunge zero") << QByteArray("* 2 EXISTS\r\n* 0 EXPUNGE\r\n");
        QTest::newRow("fetch beyond the count") << QByteArray("* 1 EXISTS\r\n* 7 FETCH (UID 9)\r\n");
        QTest::newRow("count going down") << QByteArray("* 5 EXISTS\r\n* 3 EXISTS\r\n");
        QTest::newRow("vanished that does not read") << QByteArray("* VANISHED 5:x\r\n");
    }
    void impossibleNumbers()
    {
        QFETCH(QByteArray, bytes);
        CImapMailboxState state;
        Feed(state, bytes);
        QVERIFY(!state.Problem().isEmpty());
    }

    // An absurd count is believed, but only kMaxTracked messages are kept.
    void hugeCountIsBelievedWithinBounds()
    {
        CImapMailboxState state;
        Feed(state, "* 4000000000 EXISTS\r\n* 1 FETCH (UID 5)\r\n* 1 EXPUNGE\r\n");
        QCOMPARE(state.Exists(), 3999999999);
        QVERIFY(state.Problem().isEmpty());
        QCOMPARE(state.Removed(), QSet<quint32>{5});
    }

    // Many expunges of a big mailbox keep numbers right (each costs a
    // logarithm, not a shift of everything after it).
    void manyExpunges()
    {
        CImapMailboxState state;
        const int count = 50000;
        Feed(state, "* " + QByteArray::number(count) + " EXISTS\r\n" + FetchUids(1, count, 1));
        QByteArray expunges;
        for (int i = 0; i < count / 2; ++i)
            expunges += "* " + QByteArray::number(i + 1) + " EXPUNGE\r\n"; // every other message
        Feed(state, expunges);
        QCOMPARE(state.Exists(), count / 2);
        for (int n : {1, 2, 1000, count / 2})
            QCOMPARE(state.UidOf(n), quint32(2 * n));
    }
};

QTEST_APPLESS_MAIN(TestImapMailboxState)
#include "tst_imapmailboxstate.moc"
