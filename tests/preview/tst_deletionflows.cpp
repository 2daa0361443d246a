// Deleting records every message first, with a copy of it, and settles the
// record once the server has confirmed (or not) the end of the session.
#include "data/AppSettings.h"
#include "data/DeletionRecord.h"
#include "preview/PreviewFlows.h"

#include "FakePop3Server.h"
#include "PreviewFakes.h"
#include "RecordSubjects.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

const FakeTurn kOk = Say("+OK\r\n");
// A server refusing CAPA advertises no PIPELINING, so the client sends one command at a time;
// kCapaPipelining lists it.
const FakeTurn kNoCapa = Say("-ERR unknown command\r\n");
const FakeTurn kCapaPipelining = Say("+OK\r\nTOP\r\nUSER\r\nUIDL\r\nPIPELINING\r\n.\r\n");

// Wraps a body, which must end in CR LF, as a positive multi-line reply.
FakeTurn Multi(const QByteArray& body)
{
    return Say("+OK\r\n" + body + ".\r\n");
}

QList<QByteArray> Lines(std::initializer_list<const char*> lines)
{
    QList<QByteArray> list;
    for (const char* line : lines)
        list << QByteArray(line);
    return list;
}

// Message 2's sender matches the blacklist entry "SPAM.example" despite the letter case; message
// 3's subject is an encoded word, and the record keeps it decoded, with the blocked word in it.
const QByteArray kHeader2 = "Subject: Hello\r\nFrom: Promo <deals@spam.example>\r\nDate: Tue, 06 Nov 2007 10:00:00 +0800\r\n";
const QByteArray kHeader3 = "Subject: =?utf-8?B?5YWN6LK76LSI5ZOB?=\r\nFrom: someone@example.net\r\n";
// Message 2 whole, as the server keeps it and as it sends it (dot-stuffed).
const QByteArray kMessage2 = kHeader2 + "\r\n.hidden\r\nbody\r\n..\r\n";
// On the wire each line starting with "." gets one more, so ".." becomes "..."; the copy kept must
// equal kMessage2, not this.
const QByteArray kMessage2OnTheWire = kHeader2 + "\r\n..hidden\r\nbody\r\n...\r\n";
const QByteArray kMessage3 = kHeader3 + "\r\nfree gifts\r\n";

// Three messages: an ordinary one, spam by sender, spam by subject; the
// third is `size3` octets long.
QList<FakeTurn> PreviewTurns(const FakeTurn& capa, int size3 = 300)
{
    // Turns of the preview session: greeting, CAPA, user, password, STAT, the size list with
    // message 2's real size, the unique-id list, a header reply for each message, and the closing
    // OK.
    return QList<FakeTurn>{Say("+OK ready\r\n"), capa, kOk, kOk, Say("+OK 3 600\r\n"),
                           Multi("1 100\r\n2 " + QByteArray::number(kMessage2.size()) + "\r\n3 "
                                 + QByteArray::number(size3) + "\r\n"),
                           Multi("1 id-a\r\n2 id-b\r\n3 id-c\r\n"),
                           Multi("Subject: Lunch\r\nFrom: friend@example.org\r\n\r\n"), Multi(kHeader2 + "\r\n"),
                           Multi(kHeader3 + "\r\n"), kOk};
}

QList<FakeTurn> DeleteLogin(const FakeTurn& capa)
{
    // Login of the purge session, ending with the unique-id list that ties rows to messages.
    return {Say("+OK ready\r\n"), capa, kOk, kOk, Multi("1 id-a\r\n2 id-b\r\n3 id-c\r\n")};
}

} // namespace

class TestDeletionFlows : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Wires CPreviewFlows to fake rows, host and prompts; those are declared before flows, so they
    // exist when it is built. The blacklist and blocked word make messages 2 and 3 spam.
    struct Fixture
    {
        Fixture(CFakePop3Server& server, CDeletionRecord& record) : flows(rows, host, prompts)
        {
            flows.SetPort(server.Port());
            flows.SetDeletionRecord(&record);
            flows.SetAccountName(QStringLiteral("home"));
            host.blacklist = {QStringLiteral("SPAM.example")};
            host.blocked = {QStringLiteral("贈品")};
        }
        CFlowResult Preview() { return flows.PreviewMail(QStringLiteral("127.0.0.1"), 5, QByteArray("u"), QByteArray("p")); }
        CFlowResult Purge() { return flows.PurgeChecked(QStringLiteral("127.0.0.1"), 5, QByteArray("u"), QByteArray("p")); }

        CFakeRows rows;
        CFakeHost host;
        CScriptedPrompts prompts;
        CPreviewFlows flows;
    };

    // One database per test function and data row, so no row sees another's record.
    QString RecordPath()
    {
        return m_dir.filePath(QStringLiteral("%1-%2.sqlite").arg(QTest::currentTestFunction(), QTest::currentDataTag()));
    }

private slots:
    void initTestCase()
    {
        // Settings go to the temporary folder, so the tests never read or write the user's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }
    void init()
    {
        // Before every test: no automatic purge, and copies kept;
        // copiesOffOrTooLargeAreRecordedWithoutFetching changes the latter.
        settings::WriteInt(settings::kAutoPurge, 0);
        settings::WriteInt(settings::kKeepCopies, 1);
    }

    // One at a time and pipelined: the record and the copies are written
    // before the first DELE, and confirmed by QUIT.
    void recordsWithCopiesBeforeDeleting_data()
    {
        QTest::addColumn<bool>("pipelining");
        QTest::newRow("one at a time") << false;
        QTest::newRow("pipelined") << true;
    }
    void recordsWithCopiesBeforeDeleting()
    {
        QFETCH(bool, pipelining);
        const FakeTurn capa = pipelining ? kCapaPipelining : kNoCapa;
        CDeletionRecord record(RecordPath());
        CFakePop3Server server(PreviewTurns(capa));
        Fixture f(server, record);
        QVERIFY(!f.Preview().bFailed);
        const QString shownDate = f.rows.At(1).date;
        QVERIFY(!shownDate.isEmpty());
        // The first message comes late: a pipelining client has sent both RETRs by then.
        FakeTurn late = Multi(kMessage2OnTheWire);
        late.delayMs = 100;
        // Purge session: login, UIDL, RETR 2 (late), RETR 3, DELE 2, DELE 3, QUIT.
        CFakePop3Server later(DeleteLogin(capa) + QList<FakeTurn>{late, Multi(kMessage3), kOk, kOk, kOk});
        f.flows.SetPort(later.Port());
        const CFlowResult result = f.Purge();
        QVERIFY(!result.bFailed);
        QCOMPARE(result.nCount, 2);
        QVERIFY(result.strNotice.isEmpty());
        // mid(3) skips CAPA, USER and PASS; the order of commands is the same with or without
        // pipelining.
        QCOMPARE(later.Received().mid(3), Lines({"UIDL", "RETR 2", "RETR 3", "DELE 2", "DELE 3", "QUIT"}));
        // Write 5 is the reply to RETR 2: before it the server has CAPA, USER, PASS, UIDL and RETR
        // 2, five lines, plus RETR 3 when pipelined.
        QCOMPARE(later.LinesBeforeEachWrite().value(5), pipelining ? 6 : 5);

        const QList<CDeletionEntry> entries = record.Entries();
        QCOMPARE(entries.size(), 2);
        // Same time: newest id first.
        const CDeletionEntry& second = entries[1];
        const CDeletionEntry& third = entries[0];
        QCOMPARE(second.account, QStringLiteral("home"));
        QCOMPARE(second.server, QStringLiteral("127.0.0.1"));
        QCOMPARE(second.uid, QByteArray("id-b"));
        QCOMPARE(second.subject, QStringLiteral("Hello"));
        QCOMPARE(second.sender, QStringLiteral("Promo <deals@spam.example>"));
        QCOMPARE(second.date, shownDate); // as the list showed it
        // The size recorded is that of the message with the dot-stuffing removed.
        QCOMPARE(second.size, kMessage2.size());
        QCOMPARE(second.reason, QStringLiteral("寄件者符合黑名單「SPAM.example」"));
        QCOMPARE(third.reason, QStringLiteral("主旨含有封鎖字詞「贈品」"));
        for (const CDeletionEntry& entry : entries) {
            QCOMPARE(entry.state, CDeletionEntry::State::Confirmed);
            QCOMPARE(entry.copy, CDeletionEntry::Copy::Kept);
        }
        QCOMPARE(record.CopyOf(second.id), kMessage2);
        QCOMPARE(record.CopyOf(third.id), kMessage3);
    }

    // Same rows: one at a time and pipelined.
    void refusedCopyKeepsThatMessageOnTheServer_data() { recordsWithCopiesBeforeDeleting_data(); }
    void refusedCopyKeepsThatMessageOnTheServer()
    {
        QFETCH(bool, pipelining);
        const FakeTurn capa = pipelining ? kCapaPipelining : kNoCapa;
        CDeletionRecord record(RecordPath());
        CFakePop3Server server(PreviewTurns(capa));
        Fixture f(server, record);
        QVERIFY(!f.Preview().bFailed);
        // RETR 2 is refused, so there is no copy and no DELE 2; message 3 still goes through.
        CFakePop3Server later(DeleteLogin(capa)
                              + QList<FakeTurn>{Say("-ERR cannot read\r\n"), Multi(kMessage3), kOk, kOk});
        f.flows.SetPort(later.Port());
        const CFlowResult result = f.Purge();
        QVERIFY(!result.bFailed);
        QCOMPARE(result.nCount, 1);
        QCOMPARE(result.strNotice, QStringLiteral("1 封郵件無法保留副本，這次沒有刪除，仍保持勾選。"));
        QCOMPARE(later.Received().mid(3), Lines({"UIDL", "RETR 2", "RETR 3", "DELE 3", "QUIT"}));
        // The message without a copy is still listed and still ticked.
        QCOMPARE(f.rows.Subjects(), (QStringList{"Lunch", "Hello"}));
        QCOMPARE(f.rows.Ticks(), (QList<bool>{false, true}));
        // Only message 3 was recorded; message 2 left no entry.
        QCOMPARE(RecordSubjects(record.Entries()), QStringList{QStringLiteral("免費贈品")});
    }

    void unusableRecordDeletesNothing()
    {
        QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The record's folder would have to be an existing plain file, so the database cannot
        // open.
        CDeletionRecord record(blocker.fileName() + QStringLiteral("/record.sqlite"));
        QVERIFY(!record.IsOpen());
        CFakePop3Server server(PreviewTurns(kNoCapa));
        Fixture f(server, record);
        QVERIFY(!f.Preview().bFailed);
        CFakePop3Server later(DeleteLogin(kNoCapa) + QList<FakeTurn>{kOk});
        f.flows.SetPort(later.Port());
        const CFlowResult result = f.Purge();
        QVERIFY(result.bFailed);
        // Purge stops before any RETR or DELE, and the failure text is also the last status shown.
        QVERIFY(result.strFailure.startsWith(QStringLiteral("無法寫入刪除紀錄，沒有刪除任何郵件：")));
        QCOMPARE(f.host.statusTexts.last(), result.strFailure);
        QCOMPARE(later.Received().mid(3), Lines({"UIDL", "QUIT"}));
        // Rows and ticks are left as the preview made them.
        QCOMPARE(f.rows.Ticks(), (QList<bool>{false, true, true}));
    }

    void settlesWhatTheServerDidNotConfirm()
    {
        // DELE 3 refused: its entry leaves the record; QUIT unconfirmed:
        // the entry of message 2 says so.
        CDeletionRecord record(RecordPath());
        CFakePop3Server server(PreviewTurns(kNoCapa));
        Fixture f(server, record);
        QVERIFY(!f.Preview().bFailed);
        // RETR 2, RETR 3, DELE 2 OK, DELE 3 refused, then QUIT refused with the connection closed,
        // so Purge reports failure.
        CFakePop3Server later(DeleteLogin(kNoCapa)
                              + QList<FakeTurn>{Multi(kMessage2OnTheWire), Multi(kMessage3), kOk,
                                                Say("-ERR locked\r\n"), SayAndClose("-ERR cannot commit\r\n")});
        f.flows.SetPort(later.Port());
        QVERIFY(f.Purge().bFailed);
        const QList<CDeletionEntry> entries = record.Entries();
        QCOMPARE(RecordSubjects(entries), QStringList{"Hello"});
        QCOMPARE(entries[0].state, CDeletionEntry::State::Unconfirmed);
    }

    void copiesOffOrTooLargeAreRecordedWithoutFetching()
    {
        // Message 3 is over the limit; with copies off nothing is fetched.
        for (const bool keep : {true, false}) {
            // Each pass writes its own record file, named after the setting.
            settings::WriteInt(settings::kKeepCopies, keep ? 1 : 0);
            CDeletionRecord record(m_dir.filePath(QStringLiteral("large-%1.sqlite").arg(keep)));
            // Message 3 is listed one byte over kMaxCopyBytes, so the listed size alone decides it
            // gets no copy, and it is never fetched.
            CFakePop3Server server(PreviewTurns(kNoCapa, int(CDeletionRecord::kMaxCopyBytes + 1)));
            Fixture f(server, record);
            QVERIFY(!f.Preview().bFailed);
            QList<FakeTurn> turns = DeleteLogin(kNoCapa);
            if (keep)
                turns << Multi(kMessage2OnTheWire);
            turns << kOk << kOk << kOk;
            CFakePop3Server later(turns);
            f.flows.SetPort(later.Port());
            // Both messages are deleted and recorded whether copies are kept or not.
            QCOMPARE(f.Purge().nCount, 2);
            const QList<CDeletionEntry> entries = record.Entries();
            QCOMPARE(entries.size(), 2);
            if (keep) {
                QCOMPARE(later.Received().mid(3), Lines({"UIDL", "RETR 2", "DELE 2", "DELE 3", "QUIT"}));
                QCOMPARE(entries[1].copy, CDeletionEntry::Copy::Kept);
                QCOMPARE(entries[0].copy, CDeletionEntry::Copy::TooLarge);
            } else {
                QCOMPARE(later.Received().mid(3), Lines({"UIDL", "DELE 2", "DELE 3", "QUIT"}));
                QCOMPARE(entries[1].copy, CDeletionEntry::Copy::None);
                QCOMPARE(entries[0].copy, CDeletionEntry::Copy::None);
            }
        }
    }

    void userTickedRowSaysSo()
    {
        CDeletionRecord record(RecordPath());
        CFakePop3Server server(PreviewTurns(kNoCapa));
        Fixture f(server, record);
        // With no blacklist or blocked words no row is spam; the test ticks the first row itself.
        f.host.blacklist.clear();
        f.host.blocked.clear();
        QVERIFY(!f.Preview().bFailed);
        f.rows.TickRow(0);
        // The ticked message is fetched for its copy, deleted and the session closed.
        CFakePop3Server later(DeleteLogin(kNoCapa) + QList<FakeTurn>{Multi("Subject: Lunch\r\n\r\nhi\r\n"), kOk, kOk});
        f.flows.SetPort(later.Port());
        QCOMPARE(f.Purge().nCount, 1);
        QCOMPARE(record.Entries().value(0).reason, QStringLiteral("使用者勾選刪除"));
    }
};

// Gives the flows and scripted servers a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(TestDeletionFlows)
#include "tst_deletionflows.moc"
