// The timed preview: its rules against a scripted host, then the window's
// timed runs against Dovecot.
#include "common/BusyGate.h"
#include "data/AppSettings.h"
#include "data/DeletionRecord.h"
#include "data/PasswordScrambler.h"
#include "mainwnd/ColorEdit.h"
#include "mainwnd/MainFrame.h"
#include "mainwnd/TimedScreening.h"
#include "preview/SkimmerView.h"
#include "uikit/Resources.h"

#include "imap/ImapIdleWatcher.h"

#include "DovecotServer.h"
#include "FakePop3Server.h"
#include "ImapProbe.h"
#include "PreviewFakes.h"
#include "SampleMailbox.h"

#include <QApplication>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Accounts whose previews give what the test says.
class ScriptedHost : public CTimedScreening::IHost
{
public:
    // Each scripted result stands for one account, so the account count is the length of results
    // and account indexes follow its order.
    int AccountCount() const override { return int(results.size()); }
    // Names are "account0", "account1" and so on; failingAccountIsSaidOnce expects the failure
    // text to quote "account1" for index 1.
    QString AccountName(int index) const override { return QStringLiteral("account%1").arg(index); }
    // Records every previewed index so tests can check the order, and check that a refused run
    // previewed nothing; the scripted result is returned unchecked, so results must cover every
    // index the screening asks for.
    CFlowResult PreviewInBackground(int index) override
    {
        previewed << index;
        return results[index];
    }
    // Lists the accounts whose rows the screening handed on; a failed account is expected not to
    // appear here.
    void OfferRows(int index) override { offered << index; }
    // Collects every report; the rule tests expect one report per RunNow and read reports[0].
    void Report(const CTimedReport& report) override { reports << report; }

    QList<CFlowResult> results;
    QList<int> previewed, offered;
    QList<CTimedReport> reports;
};

// Builds a successful preview from its counts. In runAddsUpTheAccountsInBarOrder, spam that is not
// deleted ends up ticked: Found(4, 2, 1, 1) adds 2 new, 1 deleted and 0 ticked, and Found(3, 1, 2,
// 0) adds 2 ticked.
CFlowResult Found(int listed, int fresh, int spam, int deleted)
{
    CFlowResult result;
    result.nCount = listed;
    result.nNew = fresh;
    result.nSpam = spam;
    result.nDeleted = deleted;
    return result;
}

// A failed preview; its text is quoted after the account name in the report's failures.
CFlowResult FailedWith(const QString& text)
{
    CFlowResult result;
    result.bFailed = true;
    result.strFailure = text;
    return result;
}

// Turns LF line ends into CRLF, the form in which a kept copy is expected to equal the message the
// server gave out; the parameter is a copy, so the caller's array is unchanged.
QByteArray Pop3Form(QByteArray message)
{
    return message.replace("\n", "\r\n");
}

// The spam sample: its sender is expected to hit the blacklist rule, and its line that starts with
// a dot must come back intact through POP3 dot-stuffing for the kept copy to equal
// Pop3Form(kSpam).
const QByteArray kSpam = "From: Winner <lucky@spam.example>\nTo: bob@example.org\nSubject: You have won\n"
                         "Date: Thu, 08 Nov 2007 01:00:00 +0000\nMessage-ID: <won@example>\n\n"
                         ".a line that starts with a dot\nClaim now.\n";

} // namespace

// One Dovecot server serves every test; each Open builds a new frame on a database and record file
// of its own in the shared temporary directory.
class TestTimedScreening : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Started once in initTestCase with the single user bob and password b; each test sets the
    // mailbox content it needs.
    CDovecotServer m_server;
    // The questions the frame shows are collected in asked, which init clears, so each test counts
    // only its own prompts.
    CScriptedPrompts m_prompts;
    std::unique_ptr<CMainFrame> m_frame;
    // Bumped by every Open, so each frame gets distinct database and record file names.
    int m_nFrames = 0;

    // Uses the current frame number, and Open calls it only after bumping that number, so the
    // record name matches that frame's database name.
    QString RecordPath() const { return m_dir.filePath(QStringLiteral("record%1.sqlite").arg(m_nFrames)); }

    // Saves the sample accounts to a new database file, sets MAILBRAKE_DB to its path before the
    // frame is built, and falls back to RecordPath() when no record path is given.
    void Open(const QList<SampleAccount>& accountList, const QString& recordPath = QString())
    {
        CUserDatabase db = SampleDatabase(accountList);
        ++m_nFrames;
        const QString dbPath = m_dir.filePath(QStringLiteral("timed%1.db").arg(m_nFrames));
        QVERIFY(db.Save(dbPath));
        qputenv("MAILBRAKE_DB", QFile::encodeName(dbPath));
        m_frame = std::make_unique<CMainFrame>(
            CFrameSeams{&m_prompts, {}, 20, nullptr, recordPath.isEmpty() ? RecordPath() : recordPath, {}, {}});
        // Accounts given as a bare host use this port, which points them at the test server's POP3
        // service.
        m_frame->SetPop3Port(m_server.Port());
        m_frame->show();
        // Waiting for exposure lets focus and painting behave as in real use before the test goes
        // on.
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        QApplication::processEvents();
        // The user is somewhere else than the list.
        m_frame->HeaderEdit()->setFocus();
    }

    // Lets the timer run once, and the report.
    CTimedReport RunOnce()
    {
        // The spy exists before the timer is switched on, so a run that ends right after the short
        // first interval is still caught.
        QSignalSpy finished(&m_frame->Timed(), &CTimedScreening::RunFinished);
        m_frame->Timed().Configure(true, 50);
        // QVERIFY ends its function with a bare return, which would not compile in a function
        // returning CTimedReport; the lambda takes that return, so after a timeout the last report
        // is still returned.
        [&] { QVERIFY(finished.wait(20000)); }();
        // Switching off right after the first finish keeps a second run from changing the window
        // while the test inspects it.
        m_frame->Timed().Configure(false, 0);
        return m_frame->Timed().LastReport();
    }

    // Subjects of every row in the preview list, from top to bottom.
    QStringList ListedSubjects() const
    {
        QStringList subjects;
        for (int row = 0; row < m_frame->View()->RowCount(); ++row)
            subjects << m_frame->View()->RowSubject(row);
        return subjects;
    }

private slots:
    void initTestCase()
    {
        InitMailbrakeResources();
        // Redirects user-scope native settings into the temporary directory, so settings written
        // by the tests stay inside it.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QString error;
        // The error text given by Start is shown when Dovecot cannot be started.
        QVERIFY2(m_server.Start({{QStringLiteral("bob"), QStringLiteral("b")}}, &error), qPrintable(error));
    }
    void init()
    {
        // Every test starts with auto purge off, copies kept and timed receiving off; tests that
        // need other values write them before calling Open.
        settings::WriteInt(settings::kAutoPurge, 0);
        settings::WriteInt(settings::kKeepCopies, 1);
        settings::WriteInt(settings::kAutoReceive, 0);
        m_prompts.asked.clear();
    }
    // Dropping the frame after each test makes the next Open start with no window state left over.
    void cleanup() { m_frame.reset(); }

    // --- the rules, with a scripted host

    void reportSaysNewDeletedAndTicked_data()
    {
        QTest::addColumn<int>("fresh");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<int>("ticked");
        QTest::addColumn<QString>("text");
        // With no counts at all the report text is empty.
        QTest::newRow("nothing") << 0 << 0 << 0 << "";
        QTest::newRow("new mail") << 3 << 0 << 0 << "3 封新郵件";
        QTest::newRow("new and deleted") << 3 << 2 << 0 << "3 封新郵件，2 封垃圾郵件已刪除";
        // Ticked spam appears in the text, but the IsWorthSaying check below leaves it out.
        QTest::newRow("ticked, kept") << 2 << 0 << 1 << "2 封新郵件，1 封垃圾郵件已勾選待確認";
    }
    void reportSaysNewDeletedAndTicked()
    {
        QFETCH(int, fresh);
        QFETCH(int, deleted);
        QFETCH(int, ticked);
        QFETCH(QString, text);
        CTimedReport report;
        report.nNew = fresh;
        report.nDeleted = deleted;
        report.nTicked = ticked;
        report.time = QDateTime(QDate(2026, 12, 13), QTime(9, 41));
        QCOMPARE(report.Text(), text);
        // A report is worth saying exactly when it has new or deleted mail; ticked messages alone
        // are not.
        QCOMPARE(report.IsWorthSaying(), fresh > 0 || deleted > 0);
        // The tooltip shows report.time as hours and minutes together with the new and deleted
        // counts; the ticked count is not in it.
        QCOMPARE(report.ToolTip(), QStringLiteral("Mailbrake 2.0\n上次檢查：09:41\n新郵件 %1 封，刪除垃圾郵件 %2 封").arg(fresh).arg(deleted));
    }

    void runAddsUpTheAccountsInBarOrder()
    {
        CScriptedPrompts prompts;
        CBusyGate busy(prompts, QStringLiteral("busy"));
        ScriptedHost host;
        // Tracing the sums: new is 0+2+1 = 3, deleted is 0+1+0 = 1, and ticked is the spam left
        // undeleted, (1-1)+(2-0) = 2.
        host.results = {Found(5, 0, 0, 0), Found(4, 2, 1, 1), Found(3, 1, 2, 0)};
        CTimedScreening timed(host, busy);
        // RunNow returns true when a run actually took place.
        QVERIFY(timed.RunNow());
        QCOMPARE(host.previewed, (QList<int>{0, 1, 2}));
        QCOMPARE(host.offered, (QList<int>{0, 1, 2}));
        QCOMPARE(host.reports.size(), 1);
        const CTimedReport& report = host.reports[0];
        QCOMPARE(report.nNew, 3);
        QCOMPARE(report.nDeleted, 1);
        QCOMPARE(report.nTicked, 2);
        // Account 0 had no new mail, so the first account with new mail is index 1.
        QCOMPARE(report.nFirstAccount, 1);
        // The run releases the busy gate when it ends.
        QVERIFY(!busy.IsBusy());
    }

    void busyProgramIsNeverInterrupted()
    {
        CScriptedPrompts prompts;
        CBusyGate busy(prompts, QStringLiteral("busy"));
        ScriptedHost host;
        host.results = {Found(1, 1, 0, 0)};
        CTimedScreening timed(host, busy);
        {
            // While the guard from Begin lives, RunNow refuses without previewing; the closing
            // brace ends the guard and frees the gate for the second RunNow.
            const auto command = busy.Begin(); // the user's own command runs
            QVERIFY(!timed.RunNow());
        }
        QVERIFY(host.previewed.isEmpty());
        QVERIFY(prompts.asked.isEmpty()); // and nobody was told it was busy
        QVERIFY(timed.RunNow());
        QCOMPARE(host.previewed, QList<int>{0});
    }

    void failingAccountIsSaidOnce()
    {
        CScriptedPrompts prompts;
        CBusyGate busy(prompts, QStringLiteral("busy"));
        ScriptedHost host;
        const QString refused = QStringLiteral("登入失敗，請檢查帳號與密碼！");
        host.results = {Found(1, 0, 0, 0), FailedWith(refused)};
        CTimedScreening timed(host, busy);
        const QString said = QStringLiteral("「account1」無法檢查：") + refused;
        // value(0) gives an empty report, and so no failures, when a run produced no report.
        auto failuresOfRun = [&]() {
            host.reports.clear();
            [&] { QVERIFY(timed.RunNow()); }();
            return host.reports.value(0).failures;
        };
        QCOMPARE(failuresOfRun(), QStringList{said});
        // The same failure with the same text is not repeated on the next run.
        QCOMPARE(failuresOfRun(), QStringList());                  // not again
        host.results[1] = FailedWith(QStringLiteral("伺服器沒有回應！"));
        QCOMPARE(failuresOfRun().size(), 1);                       // another reason is news
        host.results[1] = Found(1, 0, 0, 0);
        QCOMPARE(failuresOfRun(), QStringList());                  // it works again
        host.results[1] = FailedWith(refused);
        QCOMPARE(failuresOfRun(), QStringList{said});              // and fails anew
        // Over the five runs account 1 succeeded only in the fourth, so its rows were offered
        // exactly once.
        QCOMPARE(host.offered.count(1), 1);                        // a failed account offers no rows
    }

    // --- the window, against Dovecot

    void timedRunDeletesNewSpamWithRecordAndCopy()
    {
        // With auto purge on, spam is deleted from the server rather than only ticked.
        settings::WriteInt(settings::kAutoPurge, 1);
        const QList<SampleMessage> sample = SampleMailbox();
        // Two non-spam samples: the first run lists both as new and deletes nothing.
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), {sample[0].text, sample[2].text}));
        Open({{"127.0.0.1", "bob", "b"}});
        CTimedReport report = RunOnce();
        QCOMPARE(report.nNew, 2);
        QCOMPARE(report.nDeleted, 0);
        QCOMPARE(ListedSubjects(), (QStringList{sample[0].subject, sample[2].subject}));

        // New spam arrives; the next run fetches only its header, and deletes it.
        QVERIFY(m_server.Deliver(QStringLiteral("bob"), kSpam));
        // Only the delivered spam is new, and it is deleted within the same run.
        report = RunOnce();
        QCOMPARE(report.nNew, 1);
        QCOMPARE(report.nDeleted, 1);
        QCOMPARE(m_frame->StatusText(), QStringLiteral("1 封新郵件，1 封垃圾郵件已刪除"));
        // The server mailbox is back to the two originals, so the spam is gone from the server,
        // and the list still shows only them.
        QCOMPARE(m_server.Mailbox(QStringLiteral("bob")), (QList<QByteArray>{sample[0].text, sample[2].text}));
        QCOMPARE(ListedSubjects(), (QStringList{sample[0].subject, sample[2].subject}));

        const QList<CDeletionEntry> entries = m_frame->Record().Entries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].subject, QStringLiteral("You have won"));
        QCOMPARE(entries[0].account, QStringLiteral("bob"));
        QVERIFY2(entries[0].reason.startsWith(QStringLiteral("寄件者符合黑名單")), qPrintable(entries[0].reason));
        QCOMPARE(entries[0].state, CDeletionEntry::State::Confirmed);
        // A copy exists because init sets kKeepCopies to 1.
        QCOMPARE(entries[0].copy, CDeletionEntry::Copy::Kept);
        // The copy is the message as the server gave it out.
        QCOMPARE(m_frame->Record().CopyOf(entries[0].id), Pop3Form(kSpam));

        // Nothing new: nothing fetched, nothing said.
        report = RunOnce();
        // A third run finds nothing new, is not worth saying and prompts nothing.
        QCOMPARE(report.nNew, 0);
        QVERIFY(!report.IsWorthSaying());
        QVERIFY(m_prompts.asked.isEmpty());
    }

    void manySpamAreKeptInBatches()
    {
        // More spam than one batch of copies: every copy is its own message.
        settings::WriteInt(settings::kAutoPurge, 1);
        const QList<SampleMessage> sample = SampleMailbox();
        QList<QByteArray> mailbox{sample[0].text};
        QHash<QString, QByteArray> spamBySubject;
        // Two full batches plus five left over, so copies are written across more than one batch;
        // each spam gets its own subject and a body lengthened by 50 times i repeats of "line ",
        // so no two copies are alike.
        for (int i = 0; i < 2 * CPreviewFlows::kCopyBatch + 5; ++i) {
            QByteArray spam = kSpam;
            spam.replace("You have won", "You have won " + QByteArray::number(i));
            spam.append(QByteArray("line ").repeated(i * 50) + "\n");
            mailbox << spam;
            spamBySubject.insert(QStringLiteral("You have won %1").arg(i), Pop3Form(spam));
        }
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), mailbox));
        Open({{"127.0.0.1", "bob", "b"}});
        const CTimedReport report = RunOnce();
        // Every spam is deleted and only the one non-spam message stays on the server.
        QCOMPARE(report.nDeleted, int(spamBySubject.size()));
        QCOMPARE(m_server.Mailbox(QStringLiteral("bob")), QList<QByteArray>{sample[0].text});
        const QList<CDeletionEntry> entries = m_frame->Record().Entries();
        QCOMPARE(entries.size(), spamBySubject.size());
        for (const CDeletionEntry& entry : entries) {
            QCOMPARE(entry.state, CDeletionEntry::State::Confirmed);
            // Each entry's copy must match the message with that entry's subject, so batching
            // never swaps copies between messages.
            QCOMPARE(m_frame->Record().CopyOf(entry.id), spamBySubject.value(entry.subject));
        }
    }

    // Auto purge stays off from init, so the spam stays on the server, is ticked in the list, and
    // no record entry is written.
    void withoutAutoPurgeSpamIsOnlyTicked()
    {
        const QList<SampleMessage> sample = SampleMailbox();
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), {sample[0].text, kSpam}));
        Open({{"127.0.0.1", "bob", "b"}});
        const CTimedReport report = RunOnce();
        QCOMPARE(report.nNew, 2);
        QCOMPARE(report.nDeleted, 0);
        QCOMPARE(report.nTicked, 1);
        QCOMPARE(m_server.Mailbox(QStringLiteral("bob")).size(), 2);
        QVERIFY(m_frame->Record().Entries().isEmpty());
        QCOMPARE(ListedSubjects(), (QStringList{sample[0].subject, "You have won"}));
        QVERIFY(!m_frame->View()->IsRowTicked(0));
        QVERIFY(m_frame->View()->IsRowTicked(1));
        // The ticked row's tooltip gives the rule that matched.
        QVERIFY(m_frame->View()->topLevelItem(1)->toolTip(0).startsWith(QStringLiteral("寄件者符合黑名單")));
    }

    void listTheUserWorksWithIsLeftAlone()
    {
        const QList<SampleMessage> sample = SampleMailbox();
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), {sample[0].text}));
        Open({{"127.0.0.1", "bob", "b"}});
        QCOMPARE(RunOnce().nNew, 1);
        QCOMPARE(ListedSubjects(), QStringList{sample[0].subject});
        // The user ticks the row by hand; new mail arrives meanwhile.
        m_frame->View()->topLevelItem(0)->setCheckState(0, Qt::Checked);
        QVERIFY(m_frame->View()->IsUserWorking());
        QVERIFY(m_server.Deliver(QStringLiteral("bob"), sample[2].text));
        QCOMPARE(RunOnce().nNew, 1);
        // The run still counts the new message, but the list and the hand-ticked row are left as
        // the user had them.
        QCOMPARE(ListedSubjects(), QStringList{sample[0].subject});
        QVERIFY(m_frame->View()->IsRowTicked(0));
    }

    void unusableRecordDeletesNothing()
    {
        settings::WriteInt(settings::kAutoPurge, 1);
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), {kSpam}));
        // A plain file stands where the record's folder should be, so the record cannot be created
        // under it.
        const QString blocker = m_dir.filePath(QStringLiteral("not-a-folder"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        Open({{"127.0.0.1", "bob", "b"}}, blocker + QStringLiteral("/record.sqlite"));
        // The failure is reported once, when the window comes up, and may arrive after later event
        // processing.
        QTRY_COMPARE(m_prompts.asked.size(), 1); // told once, when the window came up
        const CTimedReport report = RunOnce();
        QCOMPARE(report.nDeleted, 0);
        QCOMPARE(report.failures.size(), 1);
        QVERIFY2(report.failures[0].contains(QStringLiteral("無法寫入刪除紀錄")), qPrintable(report.failures[0]));
        // With no usable record nothing is deleted, and the run reports it as a failure instead of
        // asking.
        QCOMPARE(m_server.Mailbox(QStringLiteral("bob")), QList<QByteArray>{kSpam});
        QCOMPARE(m_prompts.asked.size(), 1); // the timed run asked nothing
    }

    void closingDuringARunEndsItWithoutAQuestion()
    {
        // A server that never greets: the run waits inside its session.
        CFakePop3Server silent({Silence()});
        // The account points at the silent server, so the run stays inside a session that never
        // progresses.
        Open({{QStringLiteral("127.0.0.1:%1").arg(silent.Port()), "bob", "b"}});
        QSignalSpy closed(m_frame.get(), &CMainFrame::Closed);
        // Scheduled before RunNow, so it fires while the run is still waiting on the silent
        // server; that is the moment IsRunning must hold and the window is closed.
        QTimer::singleShot(300, m_frame.get(), [this]() {
            QVERIFY(m_frame->Timed().IsRunning());
            m_frame->close();
        });
        QVERIFY(m_frame->Timed().RunNow());
        QTRY_COMPARE(closed.size(), 1);
        QVERIFY(m_prompts.asked.isEmpty());
        QVERIFY(!m_frame->IsBusy());
        // Closing leaves the program not busy and timed screening switched off.
        QVERIFY(!m_frame->Timed().IsOn());
    }

    void balloonOpensTheWindowOnTheAccount()
    {
        const QList<SampleMessage> sample = SampleMailbox();
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), {sample[0].text, sample[2].text}));
        // The first account has nothing to say (it fails, said once); the second has news.
        Open({{"127.0.0.1", "nobody", "x"}, {"127.0.0.1", "bob", "b"}});
        // Hidden, so that clicking the tray balloon must bring the window back.
        m_frame->hide();
        const CTimedReport report = RunOnce();
        QCOMPARE(report.nFirstAccount, 1);
        QCOMPARE(report.failures.size(), 1);
        // The status text gives the new-mail count first, then the failure of "nobody".
        QVERIFY(m_frame->StatusText().startsWith(QStringLiteral("2 封新郵件；「nobody」無法檢查：")));
        // Emitting messageClicked stands for the user clicking the balloon; the window shows the
        // account named by nFirstAccount.
        emit m_frame->TrayIcon()->messageClicked();
        QVERIFY(m_frame->isVisible());
        QCOMPARE(m_frame->SelectedId(), accounts::CommandId(1));
        QCOMPARE(ListedSubjects(), (QStringList{sample[0].subject, sample[2].subject}));
    }

    void recordSurvivesARestartAndDamageIsSetAside()
    {
        settings::WriteInt(settings::kAutoPurge, 1);
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), {kSpam}));
        const QString path = m_dir.filePath(QStringLiteral("restart.sqlite"));
        Open({{"127.0.0.1", "bob", "b"}}, path);
        // Closing and resetting the frame and then opening on the same path acts as a restart.
        QCOMPARE(RunOnce().nDeleted, 1);
        m_frame->close();
        m_frame.reset();

        Open({{"127.0.0.1", "bob", "b"}}, path);
        QCOMPARE(m_frame->Record().Entries().size(), 1);
        // The entry and its copy are read back from the file after the restart.
        QCOMPARE(m_frame->Record().CopyOf(m_frame->Record().Entries()[0].id), Pop3Form(kSpam));
        m_frame->close();
        m_frame.reset();

        // Damaged between two runs: told, set aside whole, and the program works.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(0);
        // Overwriting the first 4096 bytes destroys the SQLite header, so the file no longer opens
        // as a database.
        file.write(QByteArray(4096, '\x5A'));
        file.close();
        // Without the journal, SQLite cannot roll the damage back.
        QFile::remove(path + QStringLiteral("-journal"));
        // Kept to check that the whole damaged file, unchanged in size, is what gets set aside.
        const qint64 damagedSize = QFileInfo(path).size();
        m_prompts.asked.clear();
        Open({{"127.0.0.1", "bob", "b"}}, path);
        QTRY_COMPARE(m_prompts.asked.size(), 1);
        // The prompt must name the set-aside path, and a fresh empty record must be open in its
        // place.
        const QString aside = m_frame->Record().SetAsidePath();
        QVERIFY(!aside.isEmpty());
        QVERIFY2(m_prompts.asked[0].text.contains(aside), qPrintable(m_prompts.asked[0].text));
        QCOMPARE(QFileInfo(aside).size(), damagedSize);
        QVERIFY(m_frame->Record().IsOpen());
        QVERIFY(m_frame->Record().Entries().isEmpty());
        QVERIFY(m_server.Deliver(QStringLiteral("bob"), kSpam));
        // The new record works: newly delivered spam is deleted and recorded.
        QCOMPARE(RunOnce().nDeleted, 1);
        QCOMPARE(m_frame->Record().Entries().size(), 1);
    }

    // An IMAP account whose server idles is screened as soon as new mail
    // arrives, long before the next timed run: spam appended by another
    // client goes to Junk. Turning timed screening off ends the watching.
    void imapServerPushesNewMail()
    {
        settings::WriteInt(settings::kAutoReceive, 1);
        // With the interval in minutes (seven gives 420000 ms in settingsTurnItOn), a 60-minute
        // timer cannot explain a run that finishes within the ten-second wait below.
        settings::WriteInt(settings::kInterval, 60);
        settings::WriteInt(settings::kAutoPurge, 1);
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), {SampleMailbox()[0].text}));
        const QString imap = QStringLiteral("imap://127.0.0.1:%1").arg(m_server.ImapPort());
        Open({{"127.0.0.1", "bob", "b"}, {imap, "bob", "b"}});
        // Only the IMAP account gets a push watcher; the POP3 one has none.
        QVERIFY(!m_frame->PushWatcher(0)); // POP3: timed runs only
        QVERIFY(m_frame->PushWatcher(1));
        // Mail appended before the watcher is idling could be missed by it, so the test waits for
        // idling first.
        QTRY_VERIFY_WITH_TIMEOUT(m_frame->PushWatcher(1)->IsIdling(), 10000);

        QSignalSpy finished(&m_frame->Timed(), &CTimedScreening::RunFinished);
        CImapProbe other(m_server.ImapPort(), "bob", "b");
        QVERIFY(other.IsOpen());
        // A second client appends the spam in CRLF form, as an IMAP append carries it.
        QVERIFY(other.Append("INBOX", Pop3Form(kSpam)));
        QVERIFY(finished.wait(10000));
        const CTimedReport report = m_frame->Timed().LastReport();
        QCOMPARE(report.nDeleted, 1);
        QCOMPARE(report.nFirstAccount, 1);
        // On IMAP the spam is moved to Junk instead of being removed.
        QCOMPARE(other.Subjects("Junk"), QByteArrayList{"You have won"});
        QVERIFY(m_prompts.asked.isEmpty());

        settings::WriteInt(settings::kAutoReceive, 0);
        // Re-reading the settings with auto receive off removes the watcher.
        m_frame->ApplyTimedSettings();
        QVERIFY(!m_frame->PushWatcher(1));
    }

    void settingsTurnItOn()
    {
        settings::WriteInt(settings::kAutoReceive, 1);
        settings::WriteInt(settings::kInterval, 7);
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), {}));
        Open({{"127.0.0.1", "bob", "b"}});
        QVERIFY(m_frame->Timed().IsOn());
        // Seven minutes becomes 7 × 60 × 1000 = 420000 ms.
        QCOMPARE(m_frame->Timed().IntervalMs(), 7 * 60 * 1000);
        // F5 while it waits works as ever.
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), {SampleMailbox()[0].text}));
        // A manual receive while the timer waits fills the list at once and prompts nothing.
        m_frame->OnReceiveMail();
        QCOMPARE(ListedSubjects(), QStringList{SampleMailbox()[0].subject});
        QVERIFY(m_prompts.asked.isEmpty());
        settings::WriteInt(settings::kAutoReceive, 0);
        m_frame->ApplyTimedSettings();
        QVERIFY(!m_frame->Timed().IsOn());
    }
};

QTEST_MAIN(TestTimedScreening)
#include "tst_timedscreening.moc"
