// The main window through its real actions, on the offscreen platform.
#include "data/AppSettings.h"
#include "data/PasswordScrambler.h"
#include "dialogs/AccountPropertyPage.h"
#include "dialogs/InputDialog.h"
#include "dialogs/RuleListDialogs.h"
#include "mainwnd/AccountToolBar.h"
#include "mainwnd/ColorEdit.h"
#include "mainwnd/FrameSplitter.h"
#include "mainwnd/MessageHeaderView.h"
#include "mainwnd/OutlookBarView.h"
#include "mainwnd/MainFrame.h"
#include "preview/SkimmerView.h"
#include "uikit/CommandIds.h"
#include "uikit/CommandTable.h"
#include "uikit/Resources.h"

#include "DovecotServer.h"
#include "FakePop3Server.h"
#include "ModalGuard.h"
#include "PreviewFakes.h"
#include "SampleMailbox.h"
#include "TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// A test keeps the returned guard in a local while it triggers the command that opens the modal.
// [[nodiscard]] stops a caller from dropping the guard at once.
[[nodiscard]] std::unique_ptr<CModalGuard> OnNextModal(std::function<void(QWidget*)> act)
{
    return std::make_unique<CModalGuard>(std::move(act));
}

// Fills the account sheet's name, server, user, timeout and password, then presses OK. The timeout
// is always 10, which firstAccountIsCreatedSelectedAndPreviewed checks after the save.
void FillSheet(QWidget* modal, const QString& name, const QString& server, const QString& user, const QString& password)
{
    auto* sheet = qobject_cast<CAccountPropertySheet*>(modal);
    // A failed cast ends only this helper; QTest still records the failure.
    QVERIFY(sheet);
    sheet->findChild<QLineEdit*>(QStringLiteral("name"))->setText(name);
    sheet->findChild<QLineEdit*>(QStringLiteral("server"))->setText(server);
    sheet->findChild<QLineEdit*>(QStringLiteral("user"))->setText(user);
    sheet->findChild<QLineEdit*>(QStringLiteral("timeout"))->setText(QStringLiteral("10"));
    QLineEdit* password_field = sheet->findChild<QLineEdit*>(QStringLiteral("password"));
    // The password is typed as key clicks into the focused field, as a user would enter it, rather
    // than set with setText.
    password_field->setFocus();
    QTest::keyClicks(password_field, password);
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
}

} // namespace

// Exercises CMainFrame through its actions, its modal dialogs and a real or scripted POP3 server.
// The user database sits at a temporary path named in the MAILBRAKE_DB environment variable.
class TestMainFrame : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set once in initTestCase. init deletes this file, so each test starts with no database
    // unless it writes one.
    QString m_dbPath;
    // Answers queued in answers are used by the frame's questions in order, and each question is
    // recorded in asked. init empties both.
    CScriptedPrompts m_prompts;
    std::unique_ptr<CMainFrame> m_frame;
    // Encodes the server, user and password of every written account, and decodes stored passwords
    // back for the checks.
    const CPasswordScrambler m_scrambler{};

    // Saves accountCount accounts named "account 0", "account 1" and so on, each with user "u",
    // password "p" and a timeout of 30.
    void WriteDatabase(int accountCount)
    {
        CUserDatabase db;
        for (int i = 0; i < accountCount; ++i) {
            db.m_arrAccounts.append(Account(i, QStringLiteral("account %1").arg(i), "u", "p", 30));
        }
        QVERIFY(db.Save(m_dbPath));
    }
    // An account on 127.0.0.1 with a user name and password as stored bytes.
    CPop3Account Account(int position, const QString& name, const QByteArray& user, const QByteArray& password,
                         int timeout) const
    {
        // Starts from the program's own new-account defaults for that position, then overrides the
        // name, server, login and timeout.
        CPop3Account account = accounts::NewAccount(position);
        account.m_strName = name;
        // The server goes through EncodeText, while the user and password go through Encode. Their
        // raw bytes are stored as given, which loginSendsTheStoredBytes relies on.
        account.m_strServer = m_scrambler.EncodeText(QStringLiteral("127.0.0.1"));
        account.m_strUser = m_scrambler.Encode(user);
        account.m_strPassword = m_scrambler.Encode(password);
        account.m_nTimeout = timeout;
        return account;
    }
    void Open()
    {
        // The frame reads the database named by MAILBRAKE_DB. Tests that need another POP3 port
        // call SetPop3Port after this.
        m_frame = std::make_unique<CMainFrame>(&m_prompts);
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        // Once that posted selection has run, SelectedId shows the first account rather than -1
        // whenever the database has one.
        QTest::qWait(0); // the posted selection of the first account
        QApplication::processEvents();
    }
    // Collects the account buttons' tooltips, which carry the account names, in bar order.
    QStringList Labels() const
    {
        QStringList labels;
        for (int i = 0; i < m_frame->AccountBar()->ButtonCount(); ++i)
            labels << m_frame->AccountBar()->Button(i)->toolTip();
        return labels;
    }

private slots:
    void initTestCase()
    {
        InitMailbrakeResources();
        m_dbPath = m_dir.filePath(QStringLiteral("frame.db"));
        // Set before any frame is built, because every Open reads the database from this path.
        qputenv("MAILBRAKE_DB", QFile::encodeName(m_dbPath));
        // Keeps QSettings writes, such as the purge setting, inside the temporary folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    }
    void init()
    {
        QFile::remove(m_dbPath);
        m_prompts.asked.clear();
        m_prompts.answers.clear();
    }
    void cleanup()
    {
        // A test that failed in the middle of a receive is aborted first, so the frame can then be
        // destroyed.
        if (m_frame && m_frame->IsBusy())
            m_frame->View()->Flows().Abort();
        m_frame.reset();
    }

    void emptyDatabase()
    {
        Open();
        QCOMPARE(m_frame->AccountBar()->ButtonCount(), 0);
        QCOMPARE(m_frame->Document().GetTitle(), QStringLiteral("無可用帳號"));
        QCOMPARE(m_frame->SelectedId(), -1);
        QVERIFY(!m_frame->Command(ID_ACCOUNT_SETTINGS)->isEnabled());
        QVERIFY(!m_frame->Command(ID_REMOVE_ACCOUNT)->isEnabled());
        // F5 with no account opens the new-account sheet; Cancel does nothing else.
        const auto guard1 = OnNextModal([](QWidget* modal) {
            QCOMPARE(modal->windowTitle(), QStringLiteral("新增帳號"));
            qobject_cast<QDialog*>(modal)->reject();
        });
        // With no account, receive opens the new-account sheet instead of connecting.
        m_frame->Command(ID_RECEIVE_MAIL)->trigger();
        QCOMPARE(m_frame->AccountBar()->ButtonCount(), 0);
        QVERIFY(!m_frame->IsBusy());
    }

    void firstAccountIsCreatedSelectedAndPreviewed()
    {
        CDovecotServer server;
        QString error;
        // Starts a real Dovecot server with one user. If it cannot start, error holds the reason,
        // which is shown with the failure.
        QVERIFY2(server.Start({{QStringLiteral("bob"), QStringLiteral("secret")}}, &error), qPrintable(error));
        QList<QByteArray> texts;
        for (const SampleMessage& message : SampleMailbox())
            texts << message.text;
        QVERIFY(server.SetMailbox(QStringLiteral("bob"), texts));
        Open();
        // Set before the receive, so the frame connects to this server's port.
        m_frame->SetPop3Port(server.Port());
        const auto guard2 = OnNextModal([](QWidget* modal) {
            FillSheet(modal, QStringLiteral("我的信箱"), QStringLiteral("127.0.0.1"), QStringLiteral("bob"),
                      QStringLiteral("secret"));
        });
        // The key goes to the list view, showing that F5 reaches the receive command from there.
        QTest::keyClick(m_frame->View(), Qt::Key_F5);
        QCOMPARE(m_frame->AccountBar()->ButtonCount(), 1);
        // Account command ids begin at 4000, so the first account is 4000 and the seventh is 4006.
        QCOMPARE(m_frame->SelectedId(), 4000);
        QVERIFY(m_frame->AccountBar()->IsChecked(4000));
        QCOMPARE(m_frame->Document().GetTitle(), QStringLiteral("我的信箱"));
        // Shown as soon as the preview is done, none held back for a batch.
        QCOMPARE(m_frame->View()->topLevelItemCount(), int(texts.size()));
        // The view's RowCount agrees with its top-level item count.
        QCOMPARE(m_frame->View()->RowCount(), int(texts.size()));
        QCOMPARE(m_frame->StatusText(), QStringLiteral("郵件接收完成"));
        const CPop3Account& stored = m_frame->Data().m_arrAccounts[0];
        // The password typed into the sheet is stored scrambled and decodes back to the typed
        // text.
        QCOMPARE(m_scrambler.DecodeText(stored.m_strPassword), QStringLiteral("secret"));
        QCOMPARE(stored.m_nTimeout, 10);
    }

    void eightMegabyteSubjectPreviewsAndPurges()
    {
        // A spammer's 8 MB Subject between two ordinary messages: the list
        // shows it clipped, judges it whole, and the purge after the preview
        // deletes the spam before it and after it.
        CDovecotServer server;
        QString error;
        QVERIFY2(server.Start({{QStringLiteral("bob"), QStringLiteral("secret")}}, &error), qPrintable(error));
        // 8 MiB of 'x' followed by the blocked subject word in UTF-8. The word only appears at the
        // very end, so only a judgement of the whole subject finds it.
        const QByteArray huge = "From: deals@example.com\nSubject: " + QByteArray(8 * 1024 * 1024, 'x')
            + QStringLiteral(" 免費").toUtf8() + "\n\nbody\n";
        const QByteArray lunch = "From: friend@example.org\nSubject: Lunch\n\nbody\n";
        const QByteArray promo = "From: Promo <a@spam.example>\nSubject: Hello\n\nbody\n";
        // Four messages: spam by sender, spam by subject, wanted mail, and spam by sender again.
        // After the purge only the lunch message remains.
        QVERIFY(server.SetMailbox(QStringLiteral("bob"), {promo, huge, lunch, promo}));
        CUserDatabase db;
        db.m_arrAccounts.append(Account(0, QStringLiteral("bob"), "bob", "secret", 10));
        db.m_arrBlockedSubjects = {QStringLiteral("免費")};
        db.m_arrBlacklist = {QStringLiteral("spam.example")};
        QVERIFY(db.Save(m_dbPath));
        settings::WriteInt(settings::kAutoPurge, 1);
        // The purge setting persists in QSettings. This guard turns it back off even when a check
        // fails.
        const auto resetPurge = qScopeGuard([]() { settings::WriteInt(settings::kAutoPurge, 0); });
        Open();
        m_frame->SetPop3Port(server.Port());
        // Called directly rather than through the action. The checks right after it rely on the
        // preview and the purge having finished.
        m_frame->OnReceiveMail();
        QCOMPARE(m_frame->StatusText(), QStringLiteral("郵件接收完成"));
        QCOMPARE(server.Mailbox(QStringLiteral("bob")), QList<QByteArray>{lunch});
        QCOMPARE(m_frame->View()->RowCount(), 1);
        // grab forces a paint of the window that holds the long row.
        m_frame->grab(); // and the window paints
    }

    void accountLimit()
    {
        // Fills the database up to the 25-account limit named in the message below.
        WriteDatabase(25);
        Open();
        QCOMPARE(m_frame->AccountBar()->ButtonCount(), 25);
        // A 26th account is refused with one prompt, and the account list stays at 25.
        m_frame->Command(ID_NEW_ACCOUNT)->trigger();
        QCOMPARE(m_prompts.asked.size(), 1);
        QCOMPARE(m_prompts.asked[0].text, QStringLiteral("超過帳號數限制！\r\n\r\n每一資料庫最多只能建立 25 個帳號！"));
        QCOMPARE(m_prompts.asked[0].caption, QStringLiteral("超過帳號數限制"));
        QCOMPARE(m_frame->Data().m_arrAccounts.size(), 25);
    }

    void seventhAccountStartsWithPictureZero()
    {
        // Six accounts, so the new account is the seventh, at index 6.
        WriteDatabase(6);
        Open();
        const auto guard3 = OnNextModal([](QWidget* modal) {
            FillSheet(modal, QStringLiteral("seven"), QStringLiteral("pop.example.org"), QString(), QString());
        });
        m_frame->Command(ID_NEW_ACCOUNT)->trigger();
        QCOMPARE(m_frame->Data().m_arrAccounts.size(), 7);
        QCOMPARE(m_frame->Data().m_arrAccounts[6].m_nIcon, 0);
        QCOMPARE(m_frame->SelectedId(), 4006);
    }

    void removingTheMiddleAccountRenumbers()
    {
        WriteDatabase(3);
        Open();
        // Clicking the second button selects account 1, whose id is 4001.
        m_frame->AccountBar()->Button(1)->click();
        QCOMPARE(m_frame->SelectedId(), 4001);
        // A row and a status text put there only to check that removing an account leaves them
        // alone.
        m_frame->View()->AppendRow(QStringLiteral("kept"), QStringLiteral("row"), {}, {}, {});
        m_frame->SetStatusText(QStringLiteral("before"));
        // Answers yes to the confirmation question.
        m_prompts.answers = {true};
        m_frame->Command(ID_REMOVE_ACCOUNT)->trigger();
        QCOMPARE(m_prompts.asked[0].text, QStringLiteral("您確定要移除帳號 'account 1'?"));
        QCOMPARE(m_prompts.asked[0].caption, QStringLiteral("移除帳號"));
        QCOMPARE(Labels(), (QStringList{"account 0", "account 2"}));
        // The third account moves to position 1 and takes id 4001. Ids follow positions rather
        // than staying with an account.
        QCOMPARE(m_frame->AccountBar()->CommandOf(1), 4001);
        // Selection falls back to the first account.
        QCOMPARE(m_frame->SelectedId(), 4000);
        QVERIFY(m_frame->AccountBar()->IsChecked(4000));
        QVERIFY(!m_frame->AccountBar()->IsChecked(4001));
        // The list and the status text stay as they were.
        QCOMPARE(m_frame->View()->RowCount(), 1);
        QCOMPARE(m_frame->StatusText(), QStringLiteral("before"));
    }

    void removingTheLastAccount()
    {
        WriteDatabase(1);
        Open();
        // Confirms the removal; the frame then returns to the state checked in emptyDatabase.
        m_prompts.answers = {true};
        m_frame->Command(ID_REMOVE_ACCOUNT)->trigger();
        QCOMPARE(m_frame->AccountBar()->ButtonCount(), 0);
        QCOMPARE(m_frame->SelectedId(), -1);
        QCOMPARE(m_frame->Document().GetTitle(), QStringLiteral("無可用帳號"));
        QVERIFY(!m_frame->Command(ID_REMOVE_ACCOUNT)->isEnabled());
    }

    void settingsRenameKeepsTheCheck()
    {
        WriteDatabase(2);
        Open();
        QToolButton* button = m_frame->AccountBar()->Button(0);
        const auto guard4 = OnNextModal([](QWidget* modal) {
            QCOMPARE(modal->windowTitle(), QStringLiteral("帳號設定"));
            // The stored one-character password "p" is shown as one mask character.
            QCOMPARE(modal->findChild<QLineEdit*>(QStringLiteral("password"))->displayText(), QStringLiteral("*"));
            modal->findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("renamed"));
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
        });
        m_frame->Command(ID_ACCOUNT_SETTINGS)->trigger();
        QCOMPARE(Labels().first(), QStringLiteral("renamed"));
        // The rename keeps the same button object instead of rebuilding it.
        QCOMPARE(m_frame->AccountBar()->Button(0), button);
        QVERIFY(m_frame->AccountBar()->IsChecked(4000));
        QCOMPARE(m_frame->Document().GetTitle(), QStringLiteral("renamed"));
        // The untouched password is saved unchanged.
        QCOMPARE(m_scrambler.DecodeText(m_frame->Data().m_arrAccounts[0].m_strPassword), QStringLiteral("p"));

        // A second edit changes only the timeout; the earlier rename survives it.
        const auto guard5 = OnNextModal([](QWidget* modal) {
            modal->findChild<QLineEdit*>(QStringLiteral("timeout"))->setText(QStringLiteral("5"));
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
        });
        m_frame->Command(ID_ACCOUNT_SETTINGS)->trigger();
        QCOMPARE(m_frame->Data().m_arrAccounts[0].m_nTimeout, 5);
        QCOMPARE(Labels().first(), QStringLiteral("renamed"));
    }

    void busyRefusesAndEmptiesTheHeader()
    {
        // After four replies the server stays silent. The receive waits there and the frame stays
        // busy until it is aborted.
        CFakePop3Server silent({Say("+OK\r\n"), Say("-ERR\r\n"), Say("+OK\r\n"), Say("+OK\r\n"), Silence(), Say("+OK\r\n")});
        WriteDatabase(2);
        Open();
        m_frame->SetPop3Port(silent.Port());
        m_frame->SetHeaderText(QStringLiteral("Subject: shown"));
        bool checked = false;
        // Runs inside the event loop that OnReceiveMail spins while the session waits. checked
        // shows that the lambda ran.
        QTimer::singleShot(200, m_frame.get(), [&]() {
            QVERIFY(m_frame->IsBusy());
            // Switching accounts while busy is refused with a prompt and empties the header pane.
            m_frame->AccountBar()->Button(1)->click();
            checked = true;
            QVERIFY(m_frame->HeaderEdit()->toPlainText().isEmpty());
            QCOMPARE(m_prompts.asked.last().text, QStringLiteral("信件處理中，請稍候..."));
            m_frame->Command(ID_RECEIVE_MAIL)->trigger(); // refused as well
            QCOMPARE(m_prompts.asked.size(), 2);
            // Aborting lets OnReceiveMail return to the test.
            m_frame->View()->Flows().Abort();
        });
        m_frame->OnReceiveMail();
        QVERIFY(checked);
        // The refused click left the first account selected.
        QCOMPARE(m_frame->SelectedId(), 4000);
        QVERIFY(!m_frame->IsBusy());
    }

    void damagedDatabaseKeepsWhatItCouldReadAndTheOriginal_data()
    {
        QTest::addColumn<bool>("foreign");
        QTest::newRow("cut in the third of 25 accounts") << false;
        QTest::newRow("another program's file") << true;
    }
    void damagedDatabaseKeepsWhatItCouldReadAndTheOriginal()
    {
        QFETCH(bool, foreign);
        // Removes the aside copy left by the previous data row, so the checks see this run's file.
        QFile::remove(m_dbPath + QStringLiteral(".damaged"));
        WriteDatabase(25);
        const QByteArray whole = ReadFileBytes(m_dbPath);
        // Signature, count, two accounts of 10 + 10 + 4 + 2 + 2 + 4 bytes, and
        // a few bytes of the third.
        const QByteArray original = foreign ? QByteArray("not ours at all") : whole.left(27 + 2 + 2 * 32 + 5);
        QVERIFY(WriteFileBytes(m_dbPath, original));
        Open();
        QCOMPARE(m_frame->AccountBar()->ButtonCount(), foreign ? 0 : 2);
        // The report comes after the window is up, so the check waits for it.
        QTRY_COMPARE(m_prompts.asked.size(), 1);
        QVERIFY(m_prompts.asked[0].text.contains(m_dbPath + QStringLiteral(".damaged")));
        // The damaged file is kept unchanged beside the database, under the .damaged name.
        QCOMPARE(ReadFileBytes(m_dbPath + QStringLiteral(".damaged")), original);
        // Closing saves what was read, so the file then loads as sound.
        QVERIFY(m_frame->close());
        CUserDatabase saved;
        QCOMPARE(saved.Load(m_dbPath), CUserDatabase::LoadResult::Loaded);
        QCOMPARE(saved.m_arrAccounts.size(), foreign ? 0 : 2);
        // Told once: the next start finds a sound file and says nothing.
        m_frame.reset();
        m_prompts.asked.clear();
        Open();
        // A short wait, so that any posted report would have arrived.
        QTest::qWait(20);
        QVERIFY(m_prompts.asked.isEmpty());
        // Leaves no .damaged file for the next data row.
        QFile::remove(m_dbPath + QStringLiteral(".damaged"));
    }

    void loginSendsTheStoredBytes()
    {
        // A user name and password stored in code page 950 by an older
        // program (the password ends in a lone lead byte) go out unchanged.
        const QByteArray user = QByteArray::fromHex("b169a4e5");
        const QByteArray password = QByteArray::fromHex("a4a4a4e561a4");
        CUserDatabase db;
        db.m_arrAccounts.append(Account(0, QStringLiteral("big5"), user, password, 10));
        QVERIFY(db.Save(m_dbPath));
        // The fourth reply refuses the password, so the session ends after login.
        CFakePop3Server server({Say("+OK\r\n"), Say("-ERR\r\n"), Say("+OK\r\n"), Say("-ERR no\r\n"), Say("+OK bye\r\n")});
        Open();
        m_frame->SetPop3Port(server.Port());
        m_frame->OnReceiveMail();
        // value() returns an empty array when fewer lines arrived. A short session then fails the
        // comparison instead of reading out of range.
        QCOMPARE(server.Received().value(1), "USER " + user);
        QCOMPARE(server.Received().value(2), "PASS " + password);
    }

    void closeQuestionCancelKeepsTheWindow()
    {
        CFakePop3Server silent({Say("+OK\r\n"), Say("-ERR\r\n"), Say("+OK\r\n"), Say("+OK\r\n"), Silence(), Say("+OK\r\n")});
        WriteDatabase(1);
        Open();
        m_frame->SetPop3Port(silent.Port());
        // Deleting the database file lets the last check show that no save followed.
        QFile::remove(m_dbPath);
        QTimer::singleShot(200, m_frame.get(), [&]() {
            // Answering no to the question refuses the close.
            m_prompts.answers = {false};
            QVERIFY(!m_frame->close());
            QCOMPARE(m_prompts.asked.last().text, QStringLiteral("程式還在連線中，您確定要強制結束連線嗎？"));
            QCOMPARE(m_prompts.asked.last().caption, QStringLiteral("強制結束"));
            QVERIFY(m_frame->isVisible());
            m_frame->View()->Flows().Abort();
        });
        m_frame->OnReceiveMail();
        QVERIFY(m_frame->isVisible());
        QVERIFY(!QFile::exists(m_dbPath)); // not saved
    }

    void closeDuringAReceiveEndsTheSessionAndSaves()
    {
        CFakePop3Server silent({Say("+OK\r\n"), Say("-ERR\r\n"), Say("+OK\r\n"), Say("+OK\r\n"), Silence(), Say("+OK bye\r\n")});
        WriteDatabase(1);
        Open();
        m_frame->SetPop3Port(silent.Port());
        // A change made during the receive; it must reach the saved file.
        m_frame->Data().m_arrBlacklist = {QStringLiteral("added while running")};
        QFile::remove(m_dbPath);
        QTimer::singleShot(200, m_frame.get(), [&]() {
            // Answering yes ends the connection and closes the window.
            m_prompts.answers = {true};
            m_frame->close();
        });
        m_frame->OnReceiveMail();
        QTRY_VERIFY(!m_frame->isVisible());
        // The session is ended with QUIT before the window goes away.
        QCOMPARE(silent.Received().last(), QByteArray("QUIT"));
        CUserDatabase saved;
        QCOMPARE(saved.Load(m_dbPath), CUserDatabase::LoadResult::Loaded);
        QCOMPARE(saved.m_arrBlacklist, QStringList{"added while running"});
    }

    void listDialogsRoundTrip_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("subjects") << int(ID_MANAGE_SUBJECTS);
        QTest::newRow("blacklist") << int(ID_MANAGE_BLACKLIST);
        QTest::newRow("safe list") << int(ID_MANAGE_SAFE_LIST);
    }
    void listDialogsRoundTrip()
    {
        QFETCH(int, command);
        Open();
        // Binds a reference to the list this data row's command edits, so the checks after the
        // dialog see the frame's own data.
        QStringList& list = command == ID_MANAGE_SUBJECTS ? m_frame->Data().m_arrBlockedSubjects
                          : command == ID_MANAGE_BLACKLIST ? m_frame->Data().m_arrBlacklist
                                                           : m_frame->Data().m_arrSafeList;
        list = {QStringLiteral("one"), QStringLiteral("two")};
        const auto guard6 = OnNextModal([](QWidget* modal) {
            auto* dialog = qobject_cast<CRuleListDialog*>(modal);
            QVERIFY(dialog);
            // OnAdd opens its own modal prompt. This zero timer fills and accepts that prompt once
            // the prompt's event loop runs.
            QTimer::singleShot(0, []() {
                auto* prompt = qobject_cast<CInputDialog*>(QApplication::activeModalWidget());
                QVERIFY(prompt);
                prompt->findChild<QLineEdit*>(QStringLiteral("value"))->setText(QStringLiteral("three"));
                prompt->accept();
            });
            // Returns only after the nested prompt has been accepted.
            dialog->OnAdd();
            dialog->accept();
        });
        m_frame->Command(command)->trigger();
        QCOMPARE(list, (QStringList{"one", "two", "three"}));
        const auto guard7 = OnNextModal([](QWidget* modal) {
            // The entry is deleted in the dialog, but reject discards the change, so the frame's
            // list keeps all three entries.
            qobject_cast<CRuleListDialog*>(modal)->OnDelete();
            qobject_cast<QDialog*>(modal)->reject();
        });
        m_frame->Command(command)->trigger();
        QCOMPARE(list, (QStringList{"one", "two", "three"}));
    }

    void databaseIsSavedAtCloseAndLoadedAtStart()
    {
        Open();
        const auto guard8 = OnNextModal([](QWidget* modal) {
            FillSheet(modal, QStringLiteral("saved"), QStringLiteral("pop.example.org"), QStringLiteral("me"),
                      QStringLiteral("pw"));
        });
        m_frame->Command(ID_NEW_ACCOUNT)->trigger();
        // Added through the frame directly, without a dialog.
        m_frame->AddToSafeList(QStringLiteral("friend@example.org"));
        // Closing saves the database, and the reopened frame reads it back.
        QVERIFY(m_frame->close());
        m_frame.reset();
        Open();
        QCOMPARE(Labels(), QStringList{"saved"});
        QCOMPARE(m_frame->Data().m_arrSafeList, QStringList{"friend@example.org"});
        QCOMPARE(m_frame->SelectedId(), 4000);
    }

    void failedSaveAsksBeforeClosing()
    {
        Open();
        m_frame->AddToBlacklist(QStringLiteral("unsaved@example.org"));
        // A folder where the database file should be: the save cannot succeed.
        QVERIFY(QDir().mkpath(m_dbPath));
        // Answering no to closing without a save keeps the window open.
        m_prompts.answers = {false};
        QVERIFY(!m_frame->close());
        QVERIFY(m_frame->isVisible());
        QCOMPARE(m_prompts.asked.size(), 1);
        QVERIFY(m_prompts.asked[0].text.startsWith(QStringLiteral("無法儲存資料庫 ")));
        m_prompts.answers = {true};
        QVERIFY(m_frame->close()); // closing anyway is the user's choice
        // Removes the folder, so later tests can write the database file there.
        QVERIFY(QDir(m_dbPath).removeRecursively());
    }

    void rowCommandsAddThroughTheOnePrompt_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("F6") << int(ID_BLOCK_SUBJECT) << QStringLiteral("加入封鎖郵件主旨") << QStringLiteral("輸入封鎖郵件主旨")
                            << QStringLiteral("Free gift");
        QTest::newRow("F8") << int(ID_ADD_BLACKLIST) << QStringLiteral("加入郵件黑名單") << QStringLiteral("輸入郵件帳號或網域名稱")
                            << QStringLiteral("deals@spam.example");
        QTest::newRow("F7") << int(ID_ADD_SAFE_LIST) << QStringLiteral("加入安全名單") << QStringLiteral("輸入郵件帳號或網域名稱")
                            << QStringLiteral("deals@spam.example");
    }
    void rowCommandsAddThroughTheOnePrompt()
    {
        QFETCH(int, command);
        QFETCH(QString, title);
        QFETCH(QString, prompt);
        QFETCH(QString, proposed);
        Open();
        CSkimmerView* view = m_frame->View();
        // One row with a subject and a sender. The command proposes the subject for F6 and the
        // bare address for F7 and F8.
        view->AppendRow(QStringLiteral("Free gift"), QStringLiteral("Promo <deals@spam.example>"), {}, {}, CMessageItem{1, "Subject: Free gift\r\n", {}, -1, {}});
        QTRY_COMPARE(view->topLevelItemCount(), 1);
        view->setCurrentItem(view->topLevelItem(0));
        // A reference to the frame's list that this data row's command appends to.
        const QStringList& list = command == ID_BLOCK_SUBJECT ? m_frame->Data().m_arrBlockedSubjects
                                : command == ID_ADD_BLACKLIST ? m_frame->Data().m_arrBlacklist
                                                              : m_frame->Data().m_arrSafeList;
        QString seenTitle, seenPrompt, seenValue;
        {
            const auto guard = OnNextModal([&](QWidget* modal) {
                auto* dialog = qobject_cast<CInputDialog*>(modal);
                QVERIFY(dialog);
                seenTitle = dialog->windowTitle();
                seenPrompt = dialog->findChild<QLabel*>(QStringLiteral("prompt"))->text();
                seenValue = dialog->findChild<QLineEdit*>(QStringLiteral("value"))->text();
                dialog->accept();
            });
            m_frame->Command(command)->trigger();
        }
        QCOMPARE(seenTitle, title);
        QCOMPARE(seenPrompt, prompt);
        QCOMPARE(seenValue, proposed);
        QCOMPARE(list, QStringList{proposed});
        // An emptied box still adds an entry; Cancel adds nothing.
        {
            const auto guard = OnNextModal([](QWidget* modal) {
                modal->findChild<QLineEdit*>(QStringLiteral("value"))->clear();
                qobject_cast<QDialog*>(modal)->accept();
            });
            m_frame->Command(command)->trigger();
        }
        {
            // Cancelling the prompt appends nothing.
            const auto guard = OnNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
            m_frame->Command(command)->trigger();
        }
        // Cancelling appended nothing, so the list holds only the proposed value and the empty
        // string.
        QCOMPARE(list, (QStringList{proposed, QString()}));
    }

    void receiveAndDeleteSayTheyWereHeard()
    {
        Open(); // no account: nothing to connect to afterwards
        m_frame->Command(ID_DELETE_MAIL)->trigger();
        // The status text changes at once, even though there is no account to delete from.
        QCOMPARE(m_frame->StatusText(), QStringLiteral("正在刪除郵件..."));
        {
            const auto guard = OnNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
            // With no account, receive opens the new-account sheet. Cancelling it leaves the
            // connecting text shown.
            m_frame->Command(ID_RECEIVE_MAIL)->trigger();
        }
        QCOMPARE(m_frame->StatusText(), QStringLiteral("連線中..."));
    }

    void everyRowOfTheCommandTableIsAnAction()
    {
        Open();
        // Every command-table row must have a matching action carrying its id, name, text, keys,
        // tips and icon.
        for (const CommandRow& row : CommandTable()) {
            QAction* action = m_frame->Command(row.id);
            QVERIFY2(action, qPrintable(QString::number(row.id)));
            QCOMPARE(action->objectName(), QStringLiteral("command%1").arg(row.id));
            QCOMPARE(action->data().toInt(), row.id);
            QCOMPARE(action->text(), QString::fromUtf8(row.text));
            QCOMPARE(action->shortcuts(), row.keys);
            const QString prompt = QString::fromUtf8(row.prompt);
            // The prompt's first line is the status tip. Any text after the first newline is the
            // tooltip.
            QCOMPARE(action->statusTip(), prompt.section(u'\n', 0, 0));
            if (prompt.contains(u'\n'))
                QCOMPARE(action->toolTip(), prompt.section(u'\n', 1));
            // An action has an icon exactly when its row names an image.
            QCOMPARE(action->icon().isNull(), row.image == nullptr);
        }
    }

    void menusAndToolbarFollowTheTable()
    {
        Open();
        const QList<QAction*> menus = m_frame->menuBar()->actions();
        // There is one top-level menu per MenuTitles entry, in the same order.
        QCOMPARE(menus.size(), MenuTitles().size());
        for (int m = 0; m < menus.size(); ++m) {
            const auto [placement, title] = MenuTitles()[m];
            QCOMPARE(menus[m]->text(), QString::fromUtf8(title));
            QStringList shown;
            for (QAction* item : menus[m]->menu()->actions())
                shown << (item->isSeparator() ? QStringLiteral("-") : QString::number(item->data().toInt()));
            QStringList expected;
            for (const CommandRow& row : CommandTable()) {
                if (row.menu != placement)
                    continue;
                // A separator is expected only when something precedes it in the menu, so a
                // leading separator is dropped.
                if (row.separatorBefore && !expected.isEmpty())
                    expected << QStringLiteral("-");
                expected << QString::number(row.id);
            }
            QCOMPARE(shown, expected);
        }
        // The mail menu is also the list's context menu.
        QCOMPARE(m_frame->MailMenu(), menus[1]->menu());

        // Toolbar rows are those with a tool label. They are placed by toolOrder rather than by
        // table order.
        QList<const CommandRow*> tools;
        for (const CommandRow& row : CommandTable()) {
            if (row.toolLabel)
                tools << &row;
        }
        std::sort(tools.begin(), tools.end(), [](auto* a, auto* b) { return a->toolOrder < b->toolOrder; });
        QStringList shown;
        QStringList expected;
        for (QAction* item : m_frame->findChild<QToolBar*>(QStringLiteral("toolBar"))->actions()) {
            if (item->isSeparator()) {
                shown << QStringLiteral("-");
                continue;
            }
            // Each toolbar action is shown as a QToolButton named after its command id, with the
            // tool label as its text.
            auto* button = qobject_cast<QToolButton*>(m_frame->findChild<QToolBar*>(QStringLiteral("toolBar"))->widgetForAction(item));
            QVERIFY(button);
            shown << button->objectName() + u'=' + button->text();
        }
        for (const CommandRow* row : tools) {
            // The same leading-separator rule as in the menus.
            if (row->toolSeparatorBefore && !expected.isEmpty())
                expected << QStringLiteral("-");
            expected << QStringLiteral("toolButton%1=").arg(row->id) + QString::fromUtf8(row->toolLabel);
        }
        QCOMPARE(shown, expected);
    }
};

QTEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
