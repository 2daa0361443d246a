// The receive, purge and delete flows against a scripted server.
#include "data/AppSettings.h"
#include "preview/PreviewFlows.h"

#include "FakePop3Server.h"
#include "PreviewFakes.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each FakeTurn is the server's reply in order: the first is the greeting, each later one answers
// the next command received.
const FakeTurn kOk = Say("+OK\r\n");
// A server from before capabilities were listed.
const FakeTurn kNoCapa = Say("-ERR unknown command\r\n");

// Greeting, CAPA refused, then USER and PASS accepted.
QList<FakeTurn> LoginTurns()
{
    return {Say("+OK ready\r\n"), kNoCapa, kOk, kOk};
}

// A multi-line POP3 answer ends with a line holding only a dot.
FakeTurn Multi(const QByteArray& body)
{
    return Say("+OK\r\n" + body + ".\r\n");
}

// A header block ending in the blank line, as a TOP with zero body lines returns it.
FakeTurn Header(const QByteArray& subject, const QByteArray& from)
{
    return Multi("Subject: " + subject + "\r\nFrom: " + from + "\r\nDate: Tue, 06 Nov 2007 10:00:00 +0800\r\n\r\n");
}

QList<QByteArray> Lines(std::initializer_list<const char*> lines)
{
    QList<QByteArray> list;
    for (const char* line : lines)
        list << QByteArray(line);
    return list;
}

// Three messages: an ordinary one, spam by sender, spam by subject.
QList<FakeTurn> PreviewTurns(const FakeTurn& uidl)
{
    // After login the session answers STAT, LIST, the given UIDL answer, one TOP per message and
    // QUIT; UIDL varies because the delete tests turn on whether ids were given.
    return LoginTurns()
        + QList<FakeTurn>{Say("+OK 3 600\r\n"), Multi("1 100\r\n2 200\r\n3 300\r\n"), uidl,
                          Header("Lunch", "friend@example.org"),
                          Header("Hello", "Promo <deals@spam.example>"),
                          Header("=?utf-8?B?5YWN6LK76LSI5ZOB?=", "someone@example.net"), kOk};
}

const FakeTurn kUidl = Multi("1 id-a\r\n2 id-b\r\n3 id-c\r\n");
const FakeTurn kNoUidl = Say("-ERR no UIDL here\r\n");

} // namespace

class TestPreviewFlows : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;

    // Each test builds its own server and Fixture; SetPort aims the flows at that server, and
    // tests that delete later aim them at a second server.
    struct Fixture
    {
        explicit Fixture(CFakePop3Server& server) : flows(rows, host, prompts)
        {
            flows.SetPort(server.Port());
            host.blacklist = {QStringLiteral("SPAM.example")};
            host.blocked = {QStringLiteral("贈品")};
            host.safe = {QStringLiteral("friend@")};
        }
        CFlowResult Preview() { return flows.PreviewMail(QStringLiteral("127.0.0.1"), 5, QByteArray("u"), QByteArray("p")); }
        CFlowResult Delete() { return flows.DeleteChecked(QStringLiteral("127.0.0.1"), 5, QByteArray("u"), QByteArray("p")); }

        CFakeRows rows;
        CFakeHost host;
        CScriptedPrompts prompts;
        CPreviewFlows flows;
    };

private slots:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        // Both settings formats point at the temporary directory, whichever one the settings code
        // writes.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
    }
    // Several tests turn auto-purge on, so each test starts with it off.
    void init() { settings::WriteInt(settings::kAutoPurge, 0); }

    void previewListsAndJudges()
    {
        CFakePop3Server server(PreviewTurns(kUidl));
        Fixture f(server);
        const CFlowResult result = f.Preview();
        QVERIFY(!result.bFailed);
        QCOMPARE(result.nCount, 3);
        QCOMPARE(f.rows.Subjects(), (QStringList{"Lunch", "Hello", QStringLiteral("免費贈品")}));
        QCOMPARE(f.rows.Ticks(), (QList<bool>{false, true, true}));
        QCOMPARE(f.rows.At(1).sender, QStringLiteral("Promo <deals@spam.example>"));
        // 300 bytes rounds up to 1 KB.
        QCOMPARE(f.rows.At(2).size, QStringLiteral("1 KB"));
        QCOMPARE(f.rows.At(1).item.m_nMsgNum, 2);
        QCOMPARE(f.rows.At(1).item.m_strUid, QByteArray("id-b"));
        QVERIFY(f.rows.At(0).item.m_strHeader.startsWith("Subject: Lunch\r\n"));
        // Each TOP asks for zero body lines, and the session ends with QUIT without any DELE.
        QCOMPARE(server.Received(), Lines({"CAPA", "USER u", "PASS p", "STAT", "LIST", "UIDL", "TOP 1 0", "TOP 2 0", "TOP 3 0", "QUIT"}));
        QCOMPARE(f.host.statusTexts.first(), QStringLiteral("郵件訊息接收中..."));
        QVERIFY(f.host.statusTexts.contains(QStringLiteral("與 Pop3 郵件伺服器建立連線")));
        QCOMPARE(f.host.statusTexts.last(), QStringLiteral("判斷垃圾郵件..."));
    }

    void emptyMailbox()
    {
        // STAT says zero and LIST and UIDL are empty, so no TOP is sent.
        CFakePop3Server server(LoginTurns() + QList<FakeTurn>{Say("+OK 0 0\r\n"), Multi(""), Multi(""), kOk});
        Fixture f(server);
        // A stale row from before must be cleared by the preview.
        f.rows.AppendRow("old", "row", "", "", {});
        const CFlowResult result = f.Preview();
        QVERIFY(!result.bFailed);
        QCOMPARE(result.nCount, 0);
        QCOMPARE(f.rows.RowCount(), 0);
        QCOMPARE(server.Received(), Lines({"CAPA", "USER u", "PASS p", "STAT", "LIST", "UIDL", "QUIT"}));
    }

    void failedTopStillMakesARowAndShortListLeavesSizesEmpty()
    {
        // LIST gives sizes for messages 1 and 2 only, UIDL is refused and the TOP for message 2
        // fails.
        CFakePop3Server server(LoginTurns()
                               + QList<FakeTurn>{Say("+OK 3 600\r\n"), Multi("1 100\r\n2 2000\r\n"), kNoUidl,
                                                 Header("one", "a@x"), Say("-ERR gone\r\n"),
                                                 Header("three", "c@x"), kOk});
        Fixture f(server);
        const CFlowResult result = f.Preview();
        QVERIFY(!result.bFailed);
        QCOMPARE(result.nCount, 3);
        QCOMPARE(f.rows.Subjects(), (QStringList{"one", "", "three"}));
        QCOMPARE(f.rows.At(1).sender, QString());
        QVERIFY(f.rows.At(1).item.m_strHeader.isEmpty());
        // 2000 bytes rounds up to 2 KB.
        QCOMPARE(f.rows.At(1).size, QStringLiteral("2 KB"));
        // Message 3 had no LIST line, so its size stays empty.
        QCOMPARE(f.rows.At(2).size, QString());
        QVERIFY(f.rows.At(2).item.m_strUid.isEmpty());
    }

    void failureTexts_data()
    {
        QTest::addColumn<QList<FakeTurn>>("script");
        QTest::addColumn<QString>("text");
        // Greeting, CAPA refused, USER accepted, PASS refused, then QUIT accepted.
        QTest::newRow("password refused") << QList<FakeTurn>{Say("+OK\r\n"), kNoCapa, kOk, Say("-ERR [AUTH] failed\r\n"), kOk}
                                          << QStringLiteral("登入失敗，請檢查帳號與密碼！");
        // No answer after login, so the one-unit timeout below runs out.
        QTest::newRow("silent after login") << (LoginTurns() + QList<FakeTurn>{Silence()})
                                            << QStringLiteral("伺服器沒有回應！");
        // The connection closes partway through the second header.
        QTest::newRow("closes in the middle")
            << (LoginTurns() + QList<FakeTurn>{Say("+OK 2 20\r\n"), Multi("1 10\r\n2 10\r\n"), kUidl,
                                               Header("one", "a@x"), SayAndClose("+OK\r\nSubj")})
            << QStringLiteral("伺服器沒有回應！");
    }
    void failureTexts()
    {
        QFETCH(QList<FakeTurn>, script);
        QFETCH(QString, text);
        CFakePop3Server server(script);
        Fixture f(server);
        // Auto-purge is on so the test also shows that a failed preview does not connect again to
        // purge.
        settings::WriteInt(settings::kAutoPurge, 1);
        f.flows.SetPort(server.Port());
        const CFlowResult result = f.flows.PreviewMail(QStringLiteral("127.0.0.1"), 1, QByteArray("u"), QByteArray("p"));
        QVERIFY(result.bFailed);
        QCOMPARE(result.strFailure, text);
        QCOMPARE(f.host.statusTexts.last(), text);
        QVERIFY(f.prompts.asked.isEmpty()); // no message box
        QCOMPARE(server.Connections(), 1);  // no purge after a broken preview
    }

    void unreachableServer()
    {
        // A port with nothing listening, so connecting fails.
        const quint16 port = FreeLoopbackPort();
        CFakeRows rows;
        CFakeHost host;
        CScriptedPrompts prompts;
        CPreviewFlows flows(rows, host, prompts);
        flows.SetPort(port);
        const CFlowResult result = flows.PreviewMail(QStringLiteral("127.0.0.1"), 5, QByteArray("u"), QByteArray("p"));
        QVERIFY(result.bFailed);
        QCOMPARE(result.strFailure, QStringLiteral("無法連線到遠端伺服器！"));
        QCOMPARE(host.statusTexts.last(), result.strFailure);
    }

    void serverTextSaysWhereToGo()
    {
        // A port in the account's server text wins over the default port.
        CFakePop3Server server(PreviewTurns(kUidl));
        Fixture f(server);
        // The default port points nowhere, so the preview can only succeed through the port
        // written in the server text.
        f.flows.SetPort(FreeLoopbackPort());
        const CFlowResult result = f.flows.PreviewMail(QStringLiteral("127.0.0.1:%1").arg(server.Port()), 5, "u", "p");
        QVERIFY2(!result.bFailed, qPrintable(result.strFailure));
        QCOMPARE(result.nCount, 3);
    }

    void malformedServerTextIsNeverSent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("failure");
        QTest::newRow("port 0") << QStringLiteral("127.0.0.1:0") << QStringLiteral("連接埠必須是 1 到 65535 之間的數字。");
        QTest::newRow("unknown scheme") << QStringLiteral("imapx://127.0.0.1")
                                        << QStringLiteral("不支援的通訊協定「imapx」：請用 pop3://、pop3s://、imap:// 或 imaps://。");
        // An IMAP account is never spoken to in POP3 (nothing listens on the
        // IMAP port here).
        QTest::newRow("imap") << QStringLiteral("imap://127.0.0.1:%1").arg(FreeLoopbackPort())
                              << QStringLiteral("無法連線到遠端伺服器！");
        // A line break in the host name is rejected before any connection.
        QTest::newRow("line break") << QStringLiteral("127.0.0.1\nUSER x") << QStringLiteral("伺服器名稱含有不允許的字元。");
        QTest::newRow("user name in the URL") << QStringLiteral("pop3://bob@127.0.0.1") << QStringLiteral("伺服器名稱前只能寫登入方式「;AUTH=+APOP@」。");
    }
    void malformedServerTextIsNeverSent()
    {
        QFETCH(QString, text);
        QFETCH(QString, failure);
        CFakePop3Server server(PreviewTurns(kUidl));
        Fixture f(server);
        const CFlowResult result = f.flows.PreviewMail(text, 5, "u", "p");
        QVERIFY(result.bFailed);
        QCOMPARE(result.strFailure, failure);
        QCOMPARE(f.host.statusTexts.last(), failure);
        // No malformed text leads to a connection; the imap row tries a different, empty port.
        QCOMPARE(server.Connections(), 0);
        // A good text afterwards goes through and says nothing of the old one.
        QVERIFY(!f.Preview().bFailed);
    }

    void autoPurgeDeletesTheSpamById()
    {
        settings::WriteInt(settings::kAutoPurge, 1);
        // The purge is a second session: login, UIDL to map ids to current numbers, DELE for the
        // two spam ids, then QUIT.
        CFakePop3Server server(PreviewTurns(kUidl)
                               + LoginTurns() + QList<FakeTurn>{kUidl, kOk, kOk, kOk});
        Fixture f(server);
        const CFlowResult result = f.Preview();
        QVERIFY(!result.bFailed);
        QCOMPARE(result.nCount, 3);
        QCOMPARE(f.rows.Subjects(), QStringList{"Lunch"});
        // mid(10) skips the ten commands of the preview session.
        QCOMPARE(server.Received().mid(10), Lines({"CAPA", "USER u", "PASS p", "UIDL", "DELE 2", "DELE 3", "QUIT"}));
    }

    void autoPurgeOffLeavesTheTicks()
    {
        settings::WriteInt(settings::kAutoPurge, 0);
        CFakePop3Server server(PreviewTurns(kUidl));
        Fixture f(server);
        QVERIFY(!f.Preview().bFailed);
        QCOMPARE(f.rows.Ticks(), (QList<bool>{false, true, true}));
        QCOMPARE(server.Connections(), 1);
    }

    void previewAndPurgeIgnoresTheSetting()
    {
        CFakePop3Server server(PreviewTurns(kUidl) + LoginTurns() + QList<FakeTurn>{kUidl, kOk, kOk, kOk});
        Fixture f(server);
        // PreviewAndPurge purges though init turned auto-purge off.
        const CFlowResult result = f.flows.PreviewAndPurge(QStringLiteral("127.0.0.1"), 5, QByteArray("u"), QByteArray("p"));
        QCOMPARE(result.nCount, 3);
        QCOMPARE(f.rows.RowCount(), 1);
    }

    void messageDeletedElsewhereIsNotHitByNumber()
    {
        CFakePop3Server server(PreviewTurns(kUidl));
        Fixture f(server);
        QVERIFY(!f.Preview().bFailed);
        // Meanwhile another program deleted message 2 (id-b): id-c is now 2.
        CFakePop3Server later(LoginTurns() + QList<FakeTurn>{Multi("1 id-a\r\n2 id-c\r\n"), kOk, kOk});
        f.flows.SetPort(later.Port());
        f.prompts.answers = {true};
        const CFlowResult result = f.Delete();
        QVERIFY(!result.bFailed);
        QCOMPARE(result.nCount, 1);
        // Only DELE 2 goes out, for id-c; id-b is no longer listed, so nothing is sent for it, yet
        // both ticked rows leave the list and one deletion is counted.
        QCOMPARE(later.Received(), Lines({"CAPA", "USER u", "PASS p", "UIDL", "DELE 2", "QUIT"}));
        QCOMPARE(f.rows.Subjects(), QStringList{"Lunch"});
    }

    void rowWithoutAnIdIsNotHitByNumberWhenTheServerGaveIds()
    {
        // UIDL answered, but left out message 2; only that row is ticked.
        CFakePop3Server server(PreviewTurns(Multi("1 id-a\r\n3 id-c\r\n")));
        Fixture f(server);
        f.host.blacklist.clear();
        // The blacklist is cleared and Hello blocked so that only the row without an id is ticked.
        f.host.blocked = {QStringLiteral("Hello")};
        QVERIFY(!f.Preview().bFailed);
        QCOMPARE(f.rows.Ticks(), (QList<bool>{false, true, false}));
        CFakePop3Server later(LoginTurns() + QList<FakeTurn>{Multi("1 id-a\r\n2 id-c\r\n"), kOk, kOk});
        f.flows.SetPort(later.Port());
        f.prompts.answers = {true};
        QCOMPARE(f.Delete().nCount, 0);
        // Number 2 is id-c now: nothing may be deleted by number.
        QCOMPARE(later.Received(), Lines({"CAPA", "USER u", "PASS p", "UIDL", "QUIT"}));
        // No row was deleted, so all three remain.
        QCOMPARE(f.rows.RowCount(), 3);
    }

    void withoutUidlTheListedNumbersAreUsed()
    {
        CFakePop3Server server(PreviewTurns(kNoUidl));
        Fixture f(server);
        QVERIFY(!f.Preview().bFailed);
        // With no ids from the preview, the delete sends no UIDL and uses the listed numbers 2 and
        // 3.
        CFakePop3Server later(LoginTurns() + QList<FakeTurn>{kOk, kOk, kOk});
        f.flows.SetPort(later.Port());
        f.prompts.answers = {true};
        QCOMPARE(f.Delete().nCount, 2);
        QCOMPARE(later.Received(), Lines({"CAPA", "USER u", "PASS p", "DELE 2", "DELE 3", "QUIT"}));
    }

    void failedDeleStopsTheLoop()
    {
        CFakePop3Server server(PreviewTurns(kNoUidl));
        Fixture f(server);
        QVERIFY(!f.Preview().bFailed);
        // The first DELE is refused; no second DELE follows, only QUIT, and both rows stay ticked.
        CFakePop3Server later(LoginTurns() + QList<FakeTurn>{Say("-ERR locked\r\n"), kOk});
        f.flows.SetPort(later.Port());
        f.prompts.answers = {true};
        const CFlowResult result = f.Delete();
        QCOMPARE(result.nCount, 0);
        QCOMPARE(f.rows.Ticks(), (QList<bool>{false, true, true}));
        QCOMPARE(later.Received(), Lines({"CAPA", "USER u", "PASS p", "DELE 2", "QUIT"}));
    }

    void unconfirmedQuitIsNotACount()
    {
        CFakePop3Server server(PreviewTurns(kNoUidl));
        Fixture f(server);
        QVERIFY(!f.Preview().bFailed);
        // Both DELEs succeed, but QUIT fails and the connection closes, so POP3 never commits the
        // deletions and the flow reports failure.
        CFakePop3Server later(LoginTurns() + QList<FakeTurn>{kOk, kOk, SayAndClose("-ERR cannot commit\r\n")});
        f.flows.SetPort(later.Port());
        f.prompts.answers = {true};
        const CFlowResult result = f.Delete();
        QVERIFY(result.bFailed);
        QCOMPARE(result.strFailure, QStringLiteral("伺服器沒有回應！"));
        QCOMPARE(f.host.statusTexts.last(), QStringLiteral("伺服器沒有回應！"));
    }

    void deleteAsksFirst()
    {
        CFakePop3Server server(PreviewTurns(kNoUidl));
        Fixture f(server);
        QVERIFY(!f.Preview().bFailed);
        // A server that only greets; the refused prompt means it is never contacted.
        CFakePop3Server later({Say("+OK\r\n")});
        f.flows.SetPort(later.Port());
        f.prompts.answers = {false};
        QCOMPARE(f.Delete().nCount, 0);
        QCOMPARE(f.prompts.asked.size(), 1);
        QCOMPARE(f.prompts.asked[0].text, QStringLiteral("您確定要刪除所有選取的郵件訊息？"));
        QCOMPARE(f.prompts.asked[0].caption, QStringLiteral("刪除郵件訊息"));
        QVERIFY(f.prompts.asked[0].icon == IPrompts::Icon::Question);
        QCOMPARE(later.Connections(), 0);
        QCOMPARE(f.rows.RowCount(), 3);
    }

    void nothingTickedAsksNothing()
    {
        CFakeRows rows;
        CFakeHost host;
        CScriptedPrompts prompts;
        CPreviewFlows flows(rows, host, prompts);
        // One unticked row: with nothing ticked, DeleteChecked returns at once without a prompt.
        rows.AppendRow("a", "b", "", "", {1, {}, {}, -1, {}});
        QCOMPARE(flows.DeleteChecked(QStringLiteral("127.0.0.1"), 5, QByteArray("u"), QByteArray("p")).nCount, 0);
        QVERIFY(prompts.asked.isEmpty());
        // FindFirstChecked returns -1 when no row is ticked.
        QCOMPARE(flows.FindFirstChecked(), -1);
    }
};

QTEST_GUILESS_MAIN(TestPreviewFlows)
#include "tst_previewflows.moc"
