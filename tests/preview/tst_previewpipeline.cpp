// The receive flow with servers that pipeline and servers that do not, and
// the header cache between two previews, against scripted servers.
#include "data/AppSettings.h"
#include "preview/PreviewFlows.h"

#include "FakePop3Server.h"
#include "PreviewFakes.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Registering FakeTurn as a metatype lets QTest data columns hold it, so addColumn<FakeTurn> and
// QFETCH can pass whole scripted replies between the _data function and its test.
Q_DECLARE_METATYPE(FakeTurn)

namespace {

// A bare single-line positive reply, used as the answer to USER, PASS, DELE, RSET and QUIT in the
// scripts below.
const FakeTurn kOk = Say("+OK\r\n");
// A server that refuses CAPA; the flow must still preview, and it learns of no PIPELINING.
const FakeTurn kNoCapa = Say("-ERR unknown command\r\n");
// kCapa and kCapaPipelining differ only in the PIPELINING line, which is what decides whether the
// client may send several commands before reading the answers.
const FakeTurn kCapa = Say("+OK\r\nTOP\r\nUSER\r\nUIDL\r\n.\r\n");
const FakeTurn kCapaPipelining = Say("+OK\r\nTOP\r\nUSER\r\nUIDL\r\nPIPELINING\r\n.\r\n");

// Wraps a body in a multi-line POP3 reply; the body must already end in CRLF because the
// terminating dot line follows it directly, e.g. Multi("1 100\r\n") gives "+OK\r\n1 100\r\n.\r\n".
FakeTurn Multi(const QByteArray& body)
{
    return Say("+OK\r\n" + body + ".\r\n");
}

// Header lines end with an empty line, as a TOP n 0 reply carries the header and no body lines.
QByteArray HeaderText(const QByteArray& subject, const QByteArray& from)
{
    return "Subject: " + subject + "\r\nFrom: " + from + "\r\nDate: Tue, 06 Nov 2007 10:00:00 +0800\r\n\r\n";
}

FakeTurn Header(const QByteArray& subject, const QByteArray& from)
{
    return Multi(HeaderText(subject, from));
}

// Greeting, CAPA, USER, PASS, STAT, LIST, UIDL for three messages.
QList<FakeTurn> Opening(const FakeTurn& capa, const QByteArray& uidl = "1 id-a\r\n2 id-b\r\n3 id-c\r\n")
{
    // Seven turns: the greeting, then one answer each for CAPA, USER, PASS, STAT, LIST and UIDL,
    // so the client's first six received lines are those commands and the TOPs start at index 6.
    return {Say("+OK ready\r\n"), capa, kOk, kOk, Say("+OK 3 600\r\n"), Multi("1 100\r\n2 200\r\n3 300\r\n"),
            Multi(uidl)};
}

// The third expected subject is compared with the encoded-word Subject that the scripts send, so a
// row shows the decoded header text, not the raw one.
const QStringList kSubjects{"Lunch", "Hello", "免費贈品"};

} // namespace

class TestPreviewPipeline : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;

    // Members are built in declaration order, so rows, host and prompts exist before flows is
    // handed references to them; moving flows above them would pass unbuilt objects.
    struct Fixture
    {
        explicit Fixture(CFakePop3Server& server) : flows(rows, host, prompts)
        {
            flows.SetPort(server.Port());
            // With these lists, a sender at spam.example or a subject holding the blocked word
            // gets its row ticked, which is what the Ticks comparisons below expect.
            host.blacklist = {QStringLiteral("spam.example")};
            host.blocked = {QStringLiteral("贈品")};
        }
        CFlowResult Preview() { return flows.PreviewMail(QStringLiteral("127.0.0.1"), 5, QByteArray("u"), QByteArray("p")); }
        CFlowResult Delete()
        {
            // Deletion needs a yes from the scripted prompts; this queues exactly one before
            // DeleteChecked runs.
            prompts.answers = {true};
            return flows.DeleteChecked(QStringLiteral("127.0.0.1"), 5, QByteArray("u"), QByteArray("p"));
        }

        CFakeRows rows;
        CFakeHost host;
        CScriptedPrompts prompts;
        CPreviewFlows flows;
    };

private slots:
    void initTestCase()
    {
        // Points user-scope settings at the temporary directory before any test writes them.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    }
    // Auto-purge goes back to off before each test, because linkBreakingInTheMiddleOfABatch turns
    // it on.
    void init() { settings::WriteInt(settings::kAutoPurge, 0); }

    void sameRowsWhetherPipelinedOrNot_data()
    {
        QTest::addColumn<FakeTurn>("capa");
        QTest::addColumn<bool>("pipelined");
        QTest::newRow("no CAPA") << kNoCapa << false;
        QTest::newRow("no PIPELINING") << kCapa << false;
        QTest::newRow("PIPELINING") << kCapaPipelining << true;
    }
    void sameRowsWhetherPipelinedOrNot()
    {
        QFETCH(FakeTurn, capa);
        QFETCH(bool, pipelined);
        // The first header comes late: a pipelining client has sent every
        // TOP by then, one that waits has sent only the first.
        FakeTurn late = Header("Lunch", "friend@example.org");
        // The 300 ms pause before the first TOP answer gives a pipelining client time to send the
        // rest of its batch, which the line counts below measure.
        late.delayMs = 300;
        CFakePop3Server server(Opening(capa) + QList<FakeTurn>{late, Header("Hello", "Promo <deals@spam.example>"),
                                                              Header("=?utf-8?B?5YWN6LK76LSI5ZOB?=", "x@example.net"), kOk});
        Fixture f(server);
        const CFlowResult result = f.Preview();
        QVERIFY2(!result.bFailed, qPrintable(result.strFailure));
        QCOMPARE(f.rows.Subjects(), kSubjects);
        // Lunch is clean, Hello comes from spam.example, and the third subject holds the blocked
        // word.
        QCOMPARE(f.rows.Ticks(), (QList<bool>{false, true, true}));
        // Index 5 is skipped on purpose: it is UIDL, between LIST and the first TOP.
        QCOMPARE(server.Received().mid(0, 5), (QList<QByteArray>{"CAPA", "USER u", "PASS p", "STAT", "LIST"}));
        QCOMPARE(server.Received().mid(6), (QList<QByteArray>{"TOP 1 0", "TOP 2 0", "TOP 3 0", "QUIT"}));
        // Lines received when the late header went out: UIDL is line 6; a
        // pipelining client has sent the three TOPs and QUIT by then.
        const int linesThen = server.LinesBeforeEachWrite().value(7);
        QCOMPARE(linesThen, pipelined ? 10 : 7);
    }

    void refusedTopInABatchLeavesItsRowEmpty()
    {
        // The -ERR answers TOP 2 only; the batch goes on, message 2 keeps its row with an empty
        // subject, and the session still ends with QUIT.
        CFakePop3Server server(Opening(kCapaPipelining)
                               + QList<FakeTurn>{Header("Lunch", "friend@example.org"), Say("-ERR no such message\r\n"),
                                                 Header("Hello", "a@example.net"), kOk});
        Fixture f(server);
        const CFlowResult result = f.Preview();
        QVERIFY2(!result.bFailed, qPrintable(result.strFailure));
        QCOMPARE(f.rows.Subjects(), (QStringList{"Lunch", "", "Hello"}));
        QCOMPARE(server.Received().last(), QByteArray("QUIT"));
    }

    void repliesArrivingOneByteAtATime()
    {
        // Each reply is sent as single-byte chunks 1 ms apart, so status lines, CRLF pairs and the
        // dot terminator are all split across reads and must be put back together by the reader.
        auto bytewise = [](const QByteArray& text) {
            FakeTurn turn;
            for (char c : text)
                turn.chunks << QByteArray(1, c);
            turn.delayMs = 1;
            return turn;
        };
        CFakePop3Server server(Opening(kCapaPipelining)
                               + QList<FakeTurn>{bytewise("+OK\r\n" + HeaderText("Lunch", "friend@example.org") + ".\r\n"),
                                                 bytewise("+OK\r\n" + HeaderText("Hello", "a@example.net") + ".\r\n"),
                                                 bytewise("+OK\r\n" + HeaderText("Bye", "b@example.net") + ".\r\n"), kOk});
        Fixture f(server);
        const CFlowResult result = f.Preview();
        QVERIFY2(!result.bFailed, qPrintable(result.strFailure));
        QCOMPARE(f.rows.Subjects(), (QStringList{"Lunch", "Hello", "Bye"}));
    }

    void linkBreakingInTheMiddleOfABatch()
    {
        // With auto-purge on, a failed preview that went on to delete would show up as DELE lines
        // in Received().
        settings::WriteInt(settings::kAutoPurge, 1); // a broken preview must not purge
        CFakePop3Server server(Opening(kCapaPipelining)
                               + QList<FakeTurn>{Header("Lunch", "friend@example.org"),
                                                 SayAndClose("+OK\r\nSubject: cut"), Silence(), kOk});
        Fixture f(server);
        const CFlowResult result = f.Preview();
        QVERIFY(result.bFailed);
        QCOMPARE(result.strFailure, previewtext::kNoAnswer);
        QCOMPARE(f.host.statusTexts.last(), previewtext::kNoAnswer);
        QCOMPARE(f.rows.Subjects(), QStringList{"Lunch"});
        // One connection shows that the flow does not reconnect after the break.
        QCOMPARE(server.Connections(), 1);
        for (const QByteArray& line : server.Received())
            QVERIFY2(!line.startsWith("DELE"), line.constData());
    }

    // The second UIDL numbers id-a, id-c and id-d as 1, 2 and 3, so only message 3 lacks a cached
    // header and needs a TOP.
    void secondPreviewFetchesOnlyTheNewMessage()
    {
        // Two sessions: the second finds message "id-b" gone and "id-d" new.
        CFakePop3Server server(Opening(kCapaPipelining)
                               + QList<FakeTurn>{Header("Lunch", "friend@example.org"), Header("Hello", "a@example.net"),
                                                 Header("Promo", "x@example.net"), kOk}
                               + Opening(kCapaPipelining, "1 id-a\r\n2 id-c\r\n3 id-d\r\n")
                               + QList<FakeTurn>{Header("New one", "new@spam.example"), kOk});
        Fixture f(server);
        QVERIFY(!f.Preview().bFailed);
        // FetchedHeaders counts TOPs of the latest preview only: 3 here, then 1 after the second
        // one.
        QCOMPARE(f.flows.FetchedHeaders(), 3);
        QCOMPARE(f.rows.Ticks(), (QList<bool>{false, false, false}));

        // The lists changed meanwhile: rows from the cache are judged afresh.
        f.host.blocked << QStringLiteral("Promo");
        const int firstSession = int(server.Received().size());
        QVERIFY(!f.Preview().bFailed);
        QCOMPARE(f.flows.FetchedHeaders(), 1);
        // The offset skips the second session's CAPA, USER, PASS, STAT, LIST and UIDL.
        QCOMPARE(server.Received().mid(firstSession + 6), (QList<QByteArray>{"TOP 3 0", "QUIT"}));
        QCOMPARE(f.rows.Subjects(), (QStringList{"Lunch", "Promo", "New one"}));
        QCOMPARE(f.rows.Ticks(), (QList<bool>{false, true, true}));
        // The cached header came from message 3 in the first session; its row takes number 2 from
        // this session's UIDL, since DELE uses the current numbers.
        QCOMPARE(f.rows.At(1).item.m_nMsgNum, 2); // this session's number
        QCOMPARE(f.rows.At(1).item.m_strUid, QByteArray("id-c"));
        // The vanished id left the cache.
        const QString account = CHeaderCache::AccountKey(QStringLiteral("127.0.0.1"), "u");
        QVERIFY(!f.flows.HeaderCache().Find(account, "id-b"));
        QVERIFY(f.flows.HeaderCache().Find(account, "id-d"));
    }

    // The preview of three messages, the last two of them spam.
    static QList<FakeTurn> PreviewOfThree()
    {
        // Same replies as the PIPELINING data row, leaving the ticks at false, true, true.
        return Opening(kCapaPipelining)
            + QList<FakeTurn>{Header("Lunch", "friend@example.org"), Header("Hello", "Promo <deals@spam.example>"),
                              Header("=?utf-8?B?5YWN6LK76LSI5ZOB?=", "x@example.net"), kOk};
    }
    static QList<FakeTurn> DeleteOpening()
    {
        // The delete session goes from PASS straight to UIDL, with no STAT or LIST.
        return {Say("+OK ready\r\n"), kCapaPipelining, kOk, kOk, Multi("1 id-a\r\n2 id-b\r\n3 id-c\r\n")};
    }

    void deletionGoesInOneBatch()
    {
        FakeTurn late = kOk;
        // The late first DELE answer leaves time for the client to send its whole batch before
        // reading.
        late.delayMs = 300;
        CFakePop3Server server(PreviewOfThree() + DeleteOpening() + QList<FakeTurn>{late, kOk, kOk});
        Fixture f(server);
        QVERIFY(!f.Preview().bFailed);
        QCOMPARE(f.rows.Ticks(), (QList<bool>{false, true, true}));
        const int before = int(server.Received().size());
        const CFlowResult result = f.Delete();
        QVERIFY2(!result.bFailed, qPrintable(result.strFailure));
        QCOMPARE(result.nCount, 2);
        QCOMPARE(f.rows.Subjects(), QStringList{"Lunch"});
        // The offset skips CAPA, USER and PASS; only the ticked messages 2 and 3 get a DELE.
        QCOMPARE(server.Received().mid(before + 3), (QList<QByteArray>{"UIDL", "DELE 2", "DELE 3", "QUIT"}));
        // Both DELEs were there before the first answer went out.
        const QList<int> marks = server.LinesBeforeEachWrite();
        // The late reply is third from last (late, kOk, kOk). before+6 counts CAPA, USER, PASS,
        // UIDL, DELE 2 and DELE 3, so both DELEs had arrived, and QUIT had not, when it went out.
        QCOMPARE(marks.value(marks.size() - 3), before + 6);
    }

    void refusedDeleteInABatchDeletesWhatOneAtATimeWould()
    {
        // Every row is spam; the server refuses the second DELE but takes
        // the third. One at a time, deleting stops at the refusal: the marks
        // are taken back with RSET and only the first is marked again.
        CFakePop3Server server(PreviewOfThree() + DeleteOpening()
                               + QList<FakeTurn>{kOk, Say("-ERR message locked\r\n"), kOk, kOk, kOk, kOk});
        Fixture f(server);
        // Adding "example" ticks all three rows, as the next check confirms for every sender here.
        f.host.blacklist << QStringLiteral("example");
        QVERIFY(!f.Preview().bFailed);
        QCOMPARE(f.rows.Ticks(), (QList<bool>{true, true, true}));
        const int before = int(server.Received().size());
        const CFlowResult result = f.Delete();
        QVERIFY2(!result.bFailed, qPrintable(result.strFailure));
        // Only Lunch is counted and removed; the third message, though its DELE succeeded, keeps
        // its row because RSET undid that mark.
        QCOMPARE(result.nCount, 1);
        QCOMPARE(f.rows.RowCount(), 2);
        QCOMPARE(f.rows.At(0).subject, QStringLiteral("Hello"));
        QCOMPARE(server.Received().mid(before + 3),
                 (QList<QByteArray>{"UIDL", "DELE 1", "DELE 2", "DELE 3", "RSET", "DELE 1", "QUIT"}));
    }

    void linkBreakingInADeleteBatchDeletesNothing()
    {
        // The first DELE is answered and then the link closes before QUIT; a POP3 server applies
        // deletions only on QUIT, and the flow reports no answer.
        CFakePop3Server server(PreviewOfThree() + DeleteOpening() + QList<FakeTurn>{SayAndClose("+OK\r\n")});
        Fixture f(server);
        QVERIFY(!f.Preview().bFailed);
        const CFlowResult result = f.Delete();
        QVERIFY(result.bFailed);
        QCOMPARE(result.strFailure, previewtext::kNoAnswer);
        QCOMPARE(f.host.statusTexts.last(), previewtext::kNoAnswer);
    }

    void withoutUniqueIdsNothingIsCached()
    {
        // UIDL is refused, so there is no unique id to key a cache entry by, and both sessions
        // must fetch the header with TOP.
        const QList<FakeTurn> session = QList<FakeTurn>{Say("+OK ready\r\n"), kCapaPipelining, kOk, kOk,
                                                        Say("+OK 1 100\r\n"), Multi("1 100\r\n"),
                                                        Say("-ERR no UIDL\r\n"), Header("Lunch", "a@example.org"), kOk};
        CFakePop3Server server(session + session);
        Fixture f(server);
        QVERIFY(!f.Preview().bFailed);
        QVERIFY(!f.Preview().bFailed);
        QCOMPARE(f.flows.FetchedHeaders(), 1);
        QCOMPARE(server.Received().count("TOP 1 0"), 2);
        // Zero bytes shows that nothing was stored, even for the header fetched twice.
        QCOMPARE(f.flows.HeaderCache().TotalBytes(), 0);
    }
};

// Runs the tests under a core application with no GUI; the moc include is needed because the test
// class with Q_OBJECT lives in this .cpp file.
QTEST_GUILESS_MAIN(TestPreviewPipeline)
#include "tst_previewpipeline.moc"
