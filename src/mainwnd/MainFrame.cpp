/*
 * Builds and runs the main window: the account bar, the message list and header pane, the menus,
 * toolbar, status bar and tray icon, with their commands wired to handlers here. Mail work goes
 * through RunFlow, which decodes an account's stored server and credentials and calls a
 * CPreviewFlows member on either the on-screen flows or a background set used by timed screening.
 * A busy gate allows one run at a time and holds a close that arrives mid-run until the run ends.
 * The account data, deletion record and learning store are loaded in the constructor and the data
 * is saved on close, while RefreshPush keeps IMAP watchers in step with the account list.
 */
#include "mainwnd/MainFrame.h"

#include "analysis/LearntJudge.h"
#include "common/TextCodec.h"
#include "data/AppSettings.h"
#include "data/ContactReaders.h"
#include "data/DeletionRecord.h"
#include "imap/ImapIdleWatcher.h"
#include "pop3/ServerAddress.h"
#include "imap/ImapMoveBack.h"
#include "data/ListImport.h"
#include "dialogs/AccountPropertyPage.h"
#include "dialogs/CertificateDialogPrompt.h"
#include "dialogs/InputDialog.h"
#include "dialogs/ContactImportDialog.h"
#include "mainwnd/DeletionRecordDialog.h"
#include "dialogs/RuleListDialogs.h"
#include "mainwnd/AccountToolBar.h"
#include "mainwnd/ColorEdit.h"
#include "mainwnd/FrameSplitter.h"
#include "mainwnd/MessageHeaderView.h"
#include "mainwnd/OutlookBarView.h"
#include "mainwnd/TrayIcon.h"
#include "preview/SkimmerView.h"
#include "uikit/CommandIds.h"
#include "uikit/CommandSet.h"
#include "uikit/MessageBoxPrompts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QScopeGuard>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QCryptographicHash>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace frametext;

// Uses no injected prompts, certificate prompt, choosers or paths, and a pause of 1000 between
// accounts for the delete-all command.
CMainFrame::CMainFrame(IPrompts* prompts, QWidget* parent) : CMainFrame(CFrameSeams{prompts, {}, 1000, nullptr, {}, {}, {}}, parent)
{
}

// Order matters: the prompts exist before the busy gate and the imports that hold them, and the
// command set, record and learning store before BuildPanes hands them to the flows. The account
// buttons exist before BuildMenu, and m_timed is created before ApplyTimedSettings, whose
// RefreshPush treats a null m_timed as off.
CMainFrame::CMainFrame(const CFrameSeams& seams, QWidget* parent) : QMainWindow(parent), m_file(DatabasePath())
{
    m_pPrompts = seams.prompts;
    // Injected objects are only borrowed. When none is given, the frame makes its own and keeps it
    // in the m_pOwn pointer.
    if (!m_pPrompts) {
        m_pOwnPrompts = std::make_unique<CMessageBoxPrompts>(this);
        m_pPrompts = m_pOwnPrompts.get();
    }
    m_pCertificatePrompt = seams.certificatePrompt;
    if (!m_pCertificatePrompt) {
        m_pOwnCertificatePrompt = std::make_unique<CCertificateDialogPrompt>(this);
        m_pCertificatePrompt = m_pOwnCertificatePrompt.get();
    }
    // With no injected chooser, imports use a native open dialog parented to the frame.
    CImportCommands::ChooseFile chooseFile = seams.chooseFile;
    if (!chooseFile) {
        chooseFile = [this](const QString& title, const QString& filter) {
            return QFileDialog::getOpenFileName(this, title, QString(), filter);
        };
    }
    m_busy = std::make_unique<CBusyGate>(*m_pPrompts, kBusy);
    m_imports = std::make_unique<CImportCommands>(this, *m_pPrompts, chooseFile);
    m_deleteAll = std::make_unique<CDeleteAllSpamCommand>(*this, *m_busy, seams.accountPauseMs);
    m_pCommands = new CCommandSet(this);
    setObjectName(QStringLiteral("mainFrame"));
    m_chooseSaveFile = seams.chooseSaveFile;
    // An empty path in the seams means the store's default location.
    m_pRecord = std::make_unique<CDeletionRecord>(seams.recordPath.isEmpty() ? CDeletionRecord::DefaultPath()
                                                                              : seams.recordPath);
    m_pLearnt = std::make_unique<CLearntJudge>(seams.learningPath.isEmpty() ? CLearningStore::DefaultPath()
                                                                            : seams.learningPath);

    BuildPanes();
    BuildCommands();
    BuildToolBar();
    BuildStatusBar();

    // MAILBRAKE_POP3_PORT points every session at another port (demos, tests).
    if (const int port = qEnvironmentVariableIntValue("MAILBRAKE_POP3_PORT"); port > 0 && port < 65536)
        SetPop3Port(quint16(port));
    LoadDatabase();
    // Each account gets a button whose command id comes from its index, the mapping
    // OnSelectAccount later reverses.
    for (int i = 0; i < m_data.m_arrAccounts.size(); ++i) {
        const CPop3Account& account = m_data.m_arrAccounts[i];
        m_pAccountBar->AddAccountButton(account.m_strName, accounts::CommandId(i), account.m_nIcon);
    }
    BuildMenu();
    BuildTrayIcon();
    m_timed = std::make_unique<CTimedScreening>(*this, *m_busy, this);
    ApplyTimedSettings();
    // An empty title shows just the program name.
    SetDocumentTitle(QString());
    UpdateAccountCommands();
    // Selects the first account once the event loop runs.
    QTimer::singleShot(0, this, [this]() { OnSelectAccount(accounts::kFirstAccountCommand); });
    resize(900, 640);
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::LoadDatabase()
{
    // The notice string is captured by value, because the lambda runs after this method has
    // returned.
    const QString notice = m_file.Load(m_data);
    // Told once, after the window is up.
    if (!notice.isEmpty())
        QTimer::singleShot(0, this, [this, notice]() { m_pPrompts->Inform(notice, QString(), IPrompts::Icon::Exclamation); });
    // So is a record that was damaged and set aside, or cannot be written:
    // nothing will be deleted until it can.
    if (const QString problem = m_pRecord->Problem(); !problem.isEmpty())
        QTimer::singleShot(0, this, [this, problem]() { m_pPrompts->Inform(problem, QString(), IPrompts::Icon::Exclamation); });
    // And what learning found wrong with its store; the program goes on,
    // learning afresh or not at all.
    if (const QString problem = m_pLearnt->Problem(); !problem.isEmpty())
        QTimer::singleShot(0, this, [this, problem]() { m_pPrompts->Inform(problem, QString(), IPrompts::Icon::Exclamation); });
}

void CMainFrame::ApplyLearningSettings()
{
    // Learning is on unless the setting is stored as 0. The same switch controls whether the list
    // shows scores.
    const bool on = settings::ReadInt(settings::kUseLearning, 1) != 0;
    m_pLearnt->SetEnabled(on);
    m_pView->SetScoresShown(on);
}

bool CMainFrame::SaveDatabase(QString* error)
{
    return m_file.Save(m_data, error);
}

// The force flag makes closeEvent skip both the force-quit question and the question after a
// failed save.
void CMainFrame::ShutDown()
{
    m_bForceClose = true;
    close();
}

void CMainFrame::BuildPanes()
{
    m_pSplitter = new CFrameSplitter(Qt::Horizontal, this);
    m_pSplitter->setObjectName(QStringLiteral("splitter"));
    // The account bar and the list are created without a parent and taken over when added to a
    // splitter.
    auto* bar = new COutlookBarView;
    m_pAccountBar = bar->AccountBar();
    connect(m_pAccountBar, &CAccountToolBar::commandTriggered, this, &CMainFrame::OnSelectAccount);
    m_pRightSplitter = new CFrameSplitter(Qt::Vertical);
    m_pRightSplitter->setObjectName(QStringLiteral("rightSplitter"));
    m_pView = new CSkimmerView(*this, *m_pPrompts, m_pCommands);
    m_pView->Flows().SetCertificatePrompt(m_pCertificatePrompt);
    m_pView->Flows().SetDeletionRecord(m_pRecord.get());
    // The timed preview lists out of sight, asks nobody, and shares the
    // list's header cache, so neither fetches a header twice.
    m_pQuietHost = std::make_unique<CQuietPreviewHost>(*this);
    // The background flows fill m_backgroundRows and answer to the quiet host, so timed runs
    // neither touch the visible list nor ask the user anything.
    m_pBackgroundFlows = std::make_unique<CPreviewFlows>(m_backgroundRows, *m_pQuietHost, *m_pPrompts);
    m_pBackgroundFlows->ShareHeaderCache(m_pView->Flows());
    m_pBackgroundFlows->SetDeletionRecord(m_pRecord.get());
    // Both lists are scored; only the one on screen is taught, by the user.
    m_pView->Flows().SetLearntJudge(m_pLearnt.get());
    m_pBackgroundFlows->SetLearntJudge(m_pLearnt.get());
    ApplyLearningSettings();
    connect(m_pView, &CSkimmerView::HeaderChanged, this, &CMainFrame::SetHeaderText);
    connect(m_pView, &CSkimmerView::AddToListRequested, this, &CMainFrame::OnAddToList);
    connect(m_pView, &CSkimmerView::RowTickedByUser, this, &CMainFrame::OnRowTickedByUser);
    connect(m_pView, &CSkimmerView::RowMarked, this, &CMainFrame::OnRowMarked);
    auto* header = new CMessageHeaderView;
    m_pHeaderEdit = header->HeaderEdit();
    m_pRightSplitter->addWidget(m_pView);
    m_pRightSplitter->addWidget(header);
    m_pSplitter->addWidget(bar);
    m_pSplitter->addWidget(m_pRightSplitter);
    m_pSplitter->setStretchFactor(1, 1);
    // Left pane 150 wide; the list takes seven tenths of the height, the header three.
    m_pRightSplitter->setStretchFactor(0, 7);
    m_pRightSplitter->setStretchFactor(1, 3);
    setCentralWidget(m_pSplitter);
}

// Pane sizes are set once, on the first show, when the splitters have their real sizes. Later
// shows, such as a restore from the tray, keep what the user dragged.
void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_bShownOnce)
        return;
    m_bShownOnce = true;
    // For example, 600 pixels of height gives h = 60 and a split of 420 and 180, and 900 pixels of
    // width gives 150 and 750, with the right pane never below 100.
    const int h = m_pSplitter->height() / 10;
    m_pSplitter->setSizes({150, qMax(100, m_pSplitter->width() - 150)});
    m_pRightSplitter->setSizes({7 * h, 3 * h});
}

QAction* CMainFrame::Command(int id) const
{
    // The restore command belongs to the tray icon, and every other id is looked up in the command
    // set.
    return id == ID_RESTORE_WINDOW ? m_pTray->RestoreAction() : m_pCommands->Action(id);
}

void CMainFrame::BuildCommands()
{
    // The frame's own commands; the message list connects its own, and the
    // application options, about and the manual.
    const std::pair<int, void (CMainFrame::*)()> handlers[] = {
        {ID_NEW_ACCOUNT, &CMainFrame::OnNewAccount},       {ID_REMOVE_ACCOUNT, &CMainFrame::OnRemoveAccount},
        {ID_ACCOUNT_SETTINGS, &CMainFrame::OnAccountSettings}, {ID_APP_EXIT, &CMainFrame::OnExit},
        {ID_MANAGE_SUBJECTS, &CMainFrame::OnManageSubjects}, {ID_MANAGE_BLACKLIST, &CMainFrame::OnManageBlacklist},
        {ID_MANAGE_SAFE_LIST, &CMainFrame::OnManageSafeList}, {ID_IMPORT_SUBJECTS, &CMainFrame::OnImportSubjects},
        {ID_IMPORT_CONTACTS, &CMainFrame::OnImportContacts}, {ID_DELETE_ALL_SPAM, &CMainFrame::OnDeleteAllSpam},
        {ID_DELETION_RECORD, &CMainFrame::OnDeletionRecord},
    };
    // Each id is bound to the member function paired with it in the table.
    for (const auto& [id, handler] : handlers)
        m_pCommands->Connect(id, this, handler);
    // F5 and Del say at once that they were heard.
    m_pCommands->Connect(ID_RECEIVE_MAIL, this, [this]() {
        SetStatusText(QStringLiteral("連線中..."));
        OnReceiveMail();
    });
    m_pCommands->Connect(ID_DELETE_MAIL, this, [this]() {
        SetStatusText(previewtext::kDeleting);
        OnDeleteMail();
    });
}

void CMainFrame::BuildMenu()
{
    // Parented to the frame so it is deleted with it. The same style draws the menu bar and the
    // command set's menus.
    m_pMenuStyle = new COwnerDrawMenuStyle;
    m_pMenuStyle->setParent(this);
    QMenuBar* bar = menuBar();
    bar->setStyle(m_pMenuStyle);
    m_pCommands->SetMenuStyle(m_pMenuStyle);
    // Menus are added in the order MenuTitles gives, and the command set supplies each menu.
    for (const auto& [menu, title] : MenuTitles())
        bar->addMenu(m_pCommands->Menu(menu));
    m_pMailMenu = m_pCommands->Menu(CommandMenu::Mail);
}

void CMainFrame::BuildToolBar()
{
    m_pToolBar = addToolBar(QStringLiteral("Mailbrake"));
    m_pToolBar->setObjectName(QStringLiteral("toolBar"));
    m_pToolBar->setMovable(false);
    m_pToolBar->setIconSize(QSize(24, 24));
    m_pToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_pCommands->FillToolBar(m_pToolBar);
}

void CMainFrame::BuildStatusBar()
{
    m_pPane0 = new QLabel(QStringLiteral("就緒"));
    m_pPane0->setObjectName(QStringLiteral("pane0"));
    statusBar()->addWidget(m_pPane0, 1);
    // Lock indicators: Qt reports no lock states, so they show their names dimmed.
    for (const char* name : {"CAP", "NUM", "SCRL"}) {
        auto* indicator = new QLabel(QLatin1String(name));
        indicator->setEnabled(false);
        indicator->setObjectName(QStringLiteral("indicator") + QLatin1String(name));
        statusBar()->addPermanentWidget(indicator);
    }
}

void CMainFrame::BuildTrayIcon()
{
    QIcon icon;
    // Every size is added to one icon, which serves both the window and the tray.
    for (int size : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/res/app_icon_%1.png").arg(size));
    setWindowIcon(icon);
    m_pTray = new CTrayIcon(icon, this);
    connect(m_pTray, &CTrayIcon::RestoreRequested, this, &CMainFrame::RestoreWindow);
    connect(m_pTray, &CTrayIcon::ExitRequested, this, &CMainFrame::OnExit);
    connect(m_pTray, &QSystemTrayIcon::messageClicked, this, &CMainFrame::OnBalloonClicked);
    m_pTray->show();
}

QSystemTrayIcon* CMainFrame::TrayIcon() const
{
    return m_pTray;
}

bool CMainFrame::HasTray() const
{
    // Reports whether the platform has a system tray, not whether the icon is visible.
    return CTrayIcon::IsAvailable();
}

void CMainFrame::RestoreWindow()
{
    showNormal();
    raise();
    activateWindow();
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Minimised, the window leaves the taskbar and the tray icon stays; without
    // a tray it stays minimised, so it can always be reached.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && HasTray())
        QTimer::singleShot(0, this, &QWidget::hide);
}

QString CMainFrame::StatusText() const
{
    return m_pPane0->text();
}

void CMainFrame::SetStatusText(const QString& text)
{
    m_pPane0->setText(text);
    // Painted at once rather than on the next event-loop pass, so the text shows while a
    // synchronous mail run keeps the loop from painting.
    m_pPane0->repaint();
}

void CMainFrame::SetHeaderText(const QString& text)
{
    m_pHeaderEdit->setPlainText(text);
}

void CMainFrame::SetPop3Port(quint16 port)
{
    m_pBackgroundFlows->SetPort(port);
    m_pView->Flows().SetPort(port);
}

void CMainFrame::SetDocumentTitle(const QString& title)
{
    m_doc.SetTitle(title);
    setWindowTitle(title.isEmpty() ? QStringLiteral("Mailbrake") : title + QStringLiteral(" - Mailbrake"));
}

void CMainFrame::UpdateAccountCommands()
{
    // -1 means no account is selected, and the two commands that act on one are disabled.
    const bool selected = m_nSelectedId != -1;
    Command(ID_ACCOUNT_SETTINGS)->setEnabled(selected);
    Command(ID_REMOVE_ACCOUNT)->setEnabled(selected);
}

// Finds the account by the buttons' checked state, not by m_nSelectedId. Returns -1 when no button
// is checked.
int CMainFrame::FindSelectedAccount() const
{
    for (int i = 0; i < m_pAccountBar->ButtonCount(); ++i) {
        if (m_pAccountBar->IsChecked(accounts::CommandId(i)))
            return i;
    }
    return -1;
}

void CMainFrame::OnExit()
{
    close(); // the close handling asks, saves and removes the tray icon
}

// The header pane is cleared even when the busy gate refuses the switch.
void CMainFrame::OnSelectAccount(int id)
{
    SetHeaderText(QString());
    if (m_busy->RefuseWhenBusy())
        return;
    // With no accounts, the title says so and nothing is selected.
    if (m_data.m_arrAccounts.isEmpty()) {
        SetDocumentTitle(kNoAccount);
        m_nSelectedId = -1;
        UpdateAccountCommands();
        return;
    }
    if (m_nSelectedId != -1)
        m_pAccountBar->CheckButton(m_nSelectedId, false);
    m_nSelectedId = id;
    m_pAccountBar->CheckButton(id, true);
    // Command ids map back to list indexes by subtracting the first account's id, and the title
    // changes only for an index in range.
    const int index = id - accounts::kFirstAccountCommand;
    if (index >= 0 && index < m_data.m_arrAccounts.size())
        SetDocumentTitle(m_data.m_arrAccounts[index].m_strName);
    UpdateAccountCommands();
}

void CMainFrame::OnNewAccount()
{
    // The limit check comes before any dialog is shown.
    if (!accounts::CanAdd(m_data.m_arrAccounts.size())) {
        m_pPrompts->Inform(QString::fromUtf8(accounts::kLimitText), QString::fromUtf8(accounts::kLimitCaption),
                           IPrompts::Icon::Exclamation);
        return;
    }
    CAccountPropertySheet sheet(QStringLiteral("新增帳號"), *m_pPrompts, this);
    LoadNewAccountPage(sheet.Page(), m_data.m_arrAccounts.size());
    if (sheet.exec() != QDialog::Accepted)
        return;
    CPop3Account account;
    // The page's fields, credentials included, are stored in scrambled form through m_scrambler.
    StoreAccountPage(sheet.Page(), account, m_scrambler);
    m_data.m_arrAccounts.append(account);
    const int index = int(m_data.m_arrAccounts.size() - 1);
    m_pAccountBar->AddAccountButton(account.m_strName, accounts::CommandId(index), account.m_nIcon);
    // Gives the new account a watcher when automatic screening is on and its server is IMAP.
    RefreshPush();
    OnSelectAccount(accounts::CommandId(index));
}

void CMainFrame::OnAccountSettings()
{
    const int index = FindSelectedAccount();
    if (index < 0)
        return;
    CPop3Account& account = m_data.m_arrAccounts[index];
    CAccountPropertySheet sheet(QStringLiteral("帳號設定"), *m_pPrompts, this);
    LoadAccountPage(sheet.Page(), account, m_scrambler);
    if (sheet.exec() != QDialog::Accepted)
        return;
    // The copy taken before storing is compared afterwards, so the button is redrawn only when its
    // name or icon changed.
    const CPop3Account before = account;
    StoreAccountPage(sheet.Page(), account, m_scrambler);
    if (account.m_strName != before.m_strName || account.m_nIcon != before.m_nIcon)
        m_pAccountBar->UpdateAccountButton(index, account.m_strName, account.m_nIcon);
    if (m_nSelectedId == accounts::CommandId(index))
        SetDocumentTitle(account.m_strName);
    RefreshPush();
}

void CMainFrame::OnRemoveAccount()
{
    const int index = FindSelectedAccount();
    if (index < 0)
        return;
    const QString question = QStringLiteral("您確定要移除帳號 '%1'?").arg(m_data.m_arrAccounts[index].m_strName);
    if (!m_pPrompts->AskYesNo(question, QStringLiteral("移除帳號"), IPrompts::Icon::Question))
        return;
    // Every later account moves up one index, so the waiting timed runs are dropped and the
    // watcher slot at this index is erased. The remaining watchers then line up with their
    // accounts again, and RefreshPush finds their keys unchanged.
    m_data.m_arrAccounts.removeAt(index);
    // The accounts after it moved up: their watchers and waiting runs too.
    m_timed->ForgetWaiting();
    if (index < int(m_push.size()))
        m_push.erase(m_push.begin() + index);
    RefreshPush();
    m_pAccountBar->DeleteAccountButton(index);
    // Buttons are renumbered so that each command id again matches its account's new index.
    for (int j = 0; j < m_pAccountBar->ButtonCount(); ++j)
        m_pAccountBar->SetCommand(j, accounts::CommandId(j));
    // After removal the first account is selected when any remain.
    m_nSelectedId = -1;
    if (!m_data.m_arrAccounts.isEmpty())
        m_nSelectedId = accounts::kFirstAccountCommand;
    OnSelectAccount(accounts::kFirstAccountCommand);
}

CFlowResult CMainFrame::RunFlow(int index, MailFlow flow)
{
    return RunFlow(index, flow, m_pView->Flows());
}

// Expects a valid index. The server is decoded as text, while user and password stay as stored
// bytes.
CFlowResult CMainFrame::RunFlow(int index, MailFlow flow, CPreviewFlows& flows)
{
    const CPop3Account& account = m_data.m_arrAccounts[index];
    flows.SetAccountName(account.m_strName);
    // The clear texts live only for this call.
    // User name and password go to the server as the bytes the database
    // holds: a password stored in code page 950 must not turn into UTF-8.
    return (flows.*flow)(m_scrambler.DecodeText(account.m_strServer), account.m_nTimeout,
                         m_scrambler.Decode(account.m_strUser), m_scrambler.Decode(account.m_strPassword));
}

std::optional<CFlowResult> CMainFrame::RunOnSelectedAccount(MailFlow flow)
{
    // The guard from Begin is held for the whole flow and released on return. A refused gate, or
    // no selected account, gives nullopt.
    const auto run = m_busy->Begin();
    if (!run)
        return std::nullopt;
    if (const int index = FindSelectedAccount(); index >= 0)
        return RunFlow(index, flow);
    return std::nullopt;
}

void CMainFrame::OnReceiveMail()
{
    if (m_busy->RefuseWhenBusy())
        return;
    // With no accounts, the new-account dialog is offered first. If it is cancelled, nothing is
    // selected and the run does not happen.
    if (m_data.m_arrAccounts.isEmpty())
        OnNewAccount();
    const std::optional<CFlowResult> result = RunOnSelectedAccount(&CPreviewFlows::PreviewMail);
    // A failed session keeps the reason the flow gave.
    if (result && !result->bFailed)
        SetStatusText(WithSecurity(result->nCount > 0 ? kReceived : kNoNewMail, *result));
}

void CMainFrame::OnDeleteMail()
{
    if (m_busy->RefuseWhenBusy())
        return;
    const std::optional<CFlowResult> result = RunOnSelectedAccount(&CPreviewFlows::DeleteChecked);
    if (result && !result->bFailed)
        SetStatusText(WithSecurity(QStringLiteral("共刪除 %1 封郵件 。").arg(result->nCount), *result));
}

void CMainFrame::OnAddToList(int command, const QString& proposal)
{
    // The row the proposal came from: adding its sender or subject to a list
    // is a decision about it.
    const int row = m_pView->SelectedRow();
    CInputDialog dialog(this);
    dialog.m_strValue = proposal;
    // Subjects are the default, and the blacklist dialog keeps the dialog's default prompt. Any
    // other command returns before a dialog opens.
    void (CMainFrame::*add)(const QString&) = &CMainFrame::AddBlockedSubject;
    if (command == ID_BLOCK_SUBJECT) {
        dialog.m_strTitle = QStringLiteral("加入封鎖郵件主旨");
        dialog.m_strPrompt = QStringLiteral("輸入封鎖郵件主旨");
    } else if (command == ID_ADD_BLACKLIST) {
        dialog.m_strTitle = QStringLiteral("加入郵件黑名單");
        add = &CMainFrame::AddToBlacklist;
    } else if (command == ID_ADD_SAFE_LIST) {
        dialog.m_strTitle = QStringLiteral("加入安全名單");
        add = &CMainFrame::AddToSafeList;
    } else {
        return;
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    (this->*add)(dialog.m_strValue);
    // The row is checked against the current count, since the list may have changed while the
    // dialog was open. Blocking a subject or a sender teaches spam, and the safe list teaches not
    // spam.
    if (row >= 0 && row < m_pView->RowCount())
        TeachRow(row, command != ID_ADD_SAFE_LIST);
}

// Does nothing when learning is off or the row has no uid or header. A failed write is shown in
// the status pane rather than in a prompt.
void CMainFrame::TeachRow(int row, bool spam)
{
    if (!m_pLearnt->IsEnabled())
        return;
    const CMessageItem item = m_pView->RowItem(row);
    if (item.m_strUid.isEmpty() || item.m_strHeader.isEmpty())
        return; // without a unique id a lesson could not be kept apart from others
    // A lesson is kept under the list's account and the message uid.
    if (!m_pLearnt->Teach({{m_pView->Flows().RowsAccount(), item.m_strUid, item.m_strHeader, spam}}))
        SetStatusText(QStringLiteral("無法寫入學習資料：%1").arg(m_pLearnt->LastError()));
}

void CMainFrame::OnRowTickedByUser(int row, bool ticked)
{
    if (!m_pLearnt->IsEnabled())
        return;
    if (!ticked) {
        // Unticked: the user wants this message.
        TeachRow(row, false);
        return;
    }
    // Ticked again: the earlier "wanted" no longer holds; whether it is spam
    // is learnt when it is deleted.
    const CMessageItem item = m_pView->RowItem(row);
    const QString account = m_pView->Flows().RowsAccount();
    // Forgets only a stored "not spam" lesson for this message. Any other lesson stays.
    if (!item.m_strUid.isEmpty() && m_pLearnt->LessonOf(account, item.m_strUid) == false)
        m_pLearnt->Forget(account, item.m_strUid);
}

// Unlike TeachRow, it tells the user in the status pane why nothing was learnt.
void CMainFrame::OnRowMarked(int row, bool spam)
{
    if (!m_pLearnt->IsEnabled()) {
        SetStatusText(QStringLiteral("學習判斷已關閉，可在「選項設定」開啟。"));
        return;
    }
    const CMessageItem item = m_pView->RowItem(row);
    if (item.m_strUid.isEmpty() || item.m_strHeader.isEmpty()) {
        SetStatusText(QStringLiteral("這封郵件沒有唯一識別碼（UIDL），無法學習。"));
        return;
    }
    TeachRow(row, spam);
    SetStatusText(spam ? QStringLiteral("已學習為垃圾郵件。") : QStringLiteral("已學習為正常郵件。"));
}

// The dialog edits a copy, and the list is replaced only when the dialog is accepted.
void CMainFrame::ManageList(CRuleListDialog& dialog, QStringList& list)
{
    dialog.m_arrList = list;
    if (dialog.exec() == QDialog::Accepted)
        list = dialog.m_arrList;
}

void CMainFrame::OnManageSubjects()
{
    CSubjectListDialog dialog(this);
    ManageList(dialog, m_data.m_arrBlockedSubjects);
}

void CMainFrame::OnManageBlacklist()
{
    CBlackListDialog dialog(this);
    ManageList(dialog, m_data.m_arrBlacklist);
}

void CMainFrame::OnManageSafeList()
{
    CSafeListDialog dialog(this);
    ManageList(dialog, m_data.m_arrSafeList);
}

void CMainFrame::OnDeleteAllSpam()
{
    m_deleteAll->Run();
}

int CMainFrame::AccountButtonCount() const
{
    return m_pAccountBar->ButtonCount();
}

// Changes only the checked button and the command states, without the busy check or title change
// OnSelectAccount makes.
void CMainFrame::SelectAccountButton(int index)
{
    if (m_nSelectedId != -1)
        m_pAccountBar->CheckButton(m_nSelectedId, false);
    m_nSelectedId = accounts::CommandId(index);
    m_pAccountBar->CheckButton(m_nSelectedId, true);
    UpdateAccountCommands();
}

QString CMainFrame::AccountUser(int index) const
{
    // Decodes the user name as text, for display.
    return m_scrambler.DecodeText(m_data.m_arrAccounts[index].m_strUser);
}

CFlowResult CMainFrame::PreviewAndPurge(int index)
{
    // The run over every account must not stop at a question: an account
    // whose certificate does not verify fails with its reason instead.
    m_pView->Flows().SetCertificatePrompt(nullptr);
    const auto ask = qScopeGuard([this]() { m_pView->Flows().SetCertificatePrompt(m_pCertificatePrompt); });
    return RunFlow(index, &CPreviewFlows::PreviewAndPurge);
}

void CMainFrame::OnImportSubjects()
{
    m_imports->ImportSubjects(m_data.m_arrBlockedSubjects);
}

void CMainFrame::OnImportContacts()
{
    m_imports->ImportContacts(m_data.m_arrSafeList);
}

// Three outcomes. During a timed run the close is postponed without a question. During another run
// the user is asked (unless forced) and the close is postponed. Otherwise the data is saved and
// the window closes.
void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (m_timed->IsRunning()) {
        // A timed run is the program's own business: it ends without a
        // question after the account it works on, and the window closes.
        m_timed->Stop();
        // The deferred close is called again once the run has unwound. QPointer keeps it from
        // touching a frame that no longer exists.
        m_busy->DeferClose([self = QPointer<CMainFrame>(this)]() {
            if (self)
                self->close();
        });
        // Only the background flows are aborted here, since that is where the timed run works.
        m_pBackgroundFlows->Abort();
        event->ignore();
        return;
    }
    if (m_busy->IsBusy()) {
        if (!m_bForceClose && !m_pPrompts->AskOkCancel(kForceQuit, kForceQuitCaption, IPrompts::Icon::Exclamation)) {
            event->ignore();
            return;
        }
        // The running flow is further down the stack, inside a wait: end its
        // session (it still says QUIT, so deletions made are kept) and close
        // once it has unwound.
        m_busy->DeferClose([self = QPointer<CMainFrame>(this)]() {
            if (self)
                self->close();
        });
        // The on-screen flows are aborted, since a run outside the timer works there.
        m_pView->Flows().Abort();
        event->ignore();
        return;
    }
    // A save that fails would lose this run's changes without a word: say so,
    // and let the user keep the window open to try again.
    QString error;
    // A failed save is shown with its path and error, and cancelling keeps the window open. A
    // forced close goes on without asking.
    if (!SaveDatabase(&error) && !m_bForceClose
        && !m_pPrompts->AskOkCancel(QStringLiteral("無法儲存資料庫 %1：%2\r\n\r\n仍要結束程式嗎？").arg(m_file.Path(), error),
                                    QString(), IPrompts::Icon::Exclamation)) {
        event->ignore();
        return;
    }
    // Timed runs are stopped and the watchers dropped only once the close is certain.
    m_timed->Stop();
    m_push.clear(); // the IDLE connections say LOGOUT and go
    m_pTray->hide();
    event->accept();
    emit Closed();
}

void CMainFrame::OnDeletionRecord()
{
    // Meets the dialog's contract: false when the address is already on the safe list, compared
    // without case, and true after adding it.
    auto addToSafeList = [this](const QString& address) {
        if (m_data.m_arrSafeList.contains(address, Qt::CaseInsensitive))
            return false;
        AddToSafeList(address);
        return true;
    };
    CDeletionRecordDialog dialog(*m_pRecord, *m_pPrompts, addToSafeList, m_chooseSaveFile, this);
    // The dialog is modal, so the lambda capturing this cannot outlive the frame.
    dialog.SetMoveBack([this](const CDeletionEntry& entry) { return MoveBack(entry); });
    dialog.exec();
}

QString CMainFrame::MoveBack(const CDeletionEntry& entry)
{
    // The account the entry names; one renamed since is found by its server.
    int index = -1;
    // An exact name match is looked for first. Only when none is found is each account's decoded
    // server compared with the entry's.
    for (int i = 0; i < m_data.m_arrAccounts.size() && index < 0; ++i) {
        if (m_data.m_arrAccounts[i].m_strName == entry.account)
            index = i;
    }
    for (int i = 0; i < m_data.m_arrAccounts.size() && index < 0; ++i) {
        if (m_scrambler.DecodeText(m_data.m_arrAccounts[i].m_strServer) == entry.server)
            index = i;
    }
    if (index < 0)
        return QStringLiteral("找不到帳號「%1」。").arg(entry.account);
    // A timed run may be under way: one session at a time.
    if (m_busy->IsBusy())
        return QStringLiteral("程式正在處理其他郵件工作，請稍後再試。");
    // The guard keeps the busy gate held for the whole IMAP move, and the certificate prompt lets
    // the user judge an unverified server.
    const auto run = m_busy->Begin();
    const CPop3Account& account = m_data.m_arrAccounts[index];
    SetStatusText(QStringLiteral("正在將郵件移回收件匣..."));
    const QString problem = MoveBackToInbox(entry, m_scrambler.DecodeText(account.m_strServer), account.m_nTimeout,
                                            m_scrambler.Decode(account.m_strUser),
                                            m_scrambler.Decode(account.m_strPassword), m_pCertificatePrompt);
    SetStatusText(problem.isEmpty() ? QStringLiteral("已將郵件移回收件匣。") : problem);
    return problem;
}

void CMainFrame::ApplyTimedSettings()
{
    // The interval is read in minutes and passed in milliseconds: 5 minutes gives 5 * 60 * 1000 =
    // 300000.
    m_timed->Configure(settings::ReadInt(settings::kAutoReceive, 0) != 0, settings::ReadInterval() * 60 * 1000);
    RefreshPush();
}

CImapIdleWatcher* CMainFrame::PushWatcher(int index) const
{
    // Returns null for an index out of range, which includes every index while automatic screening
    // is off.
    return index >= 0 && index < int(m_push.size()) ? m_push[index].watcher.get() : nullptr;
}

void CMainFrame::RefreshPush()
{
    // Automatic screening is what the user turned on; IMAP servers that
    // idle make it immediate, the timed runs cover the others.
    const bool on = m_timed && m_timed->IsOn();
    // When screening is off the count is 0, and resize drops every watcher.
    const int count = on ? int(m_data.m_arrAccounts.size()) : 0;
    m_push.resize(count);
    for (int index = 0; index < count; ++index) {
        const CPop3Account& account = m_data.m_arrAccounts[index];
        const QString server = m_scrambler.DecodeText(account.m_strServer);
        CServerAddress address;
        // Only a server text that parses as IMAP gets a watcher. Other accounts get an empty key
        // and rely on the timed runs.
        const bool imap = ParseServerText(server, address) && address.protocol == MailProtocol::Imap;
        const QByteArray user = m_scrambler.Decode(account.m_strUser);
        const QByteArray password = m_scrambler.Decode(account.m_strPassword);
        // What the watcher was started with; an unchanged account keeps its
        // connection. The password counts by its digest only.
        const QString key = imap ? server + u'\n' + QString::fromUtf8(user.toBase64()) + u'\n'
                                       + QString::fromLatin1(QCryptographicHash::hash(password, QCryptographicHash::Sha256).toHex())
                                 : QString();
        PushWatch& watch = m_push[index];
        // A slot is left alone when its key is unchanged and either it has a watcher or it needs
        // none. A slot whose key matches but has no watcher, such as one just added by resize, is
        // started. A changed password gives a new digest, so that watcher is replaced.
        if (watch.key == key && (watch.watcher || key.isEmpty()))
            continue;
        watch.key = key;
        watch.watcher.reset();
        if (key.isEmpty())
            continue;
        watch.watcher = std::make_unique<CImapIdleWatcher>();
        // Found by the watcher, not by the index it started at: accounts move
        // up when one before them is removed.
        CImapIdleWatcher* watcher = watch.watcher.get();
        connect(watcher, &CImapIdleWatcher::NewMail, this, [this, watcher]() {
            for (int i = 0; i < int(m_push.size()); ++i) {
                if (m_push[i].watcher.get() == watcher)
                    m_timed->ScreenSoon(i);
            }
        });
        // Started with the decoded credentials. The slot keeps only the key.
        watch.watcher->Start(address, user, password);
    }
}

QString CMainFrame::AccountName(int index) const
{
    return m_data.m_arrAccounts[index].m_strName;
}

CFlowResult CMainFrame::PreviewInBackground(int index)
{
    // Runs the preview on the background flows, which fill m_backgroundRows instead of the visible
    // list.
    return RunFlow(index, &CPreviewFlows::PreviewMail, *m_pBackgroundFlows);
}

void CMainFrame::OfferRows(int index)
{
    // The list on screen shows the selected account; it follows the timed
    // preview unless the user is working with it.
    if (index != FindSelectedAccount() || m_pView->IsUserWorking())
        return;
    // The row flags and account are copied only when the view took the rows, so that they describe
    // the rows it shows.
    if (m_pView->ReplaceRows(m_backgroundRows)) {
        m_pView->Flows().SetRowsHaveIds(m_pBackgroundFlows->RowsHaveIds());
        m_pView->Flows().SetRowsAccount(m_pBackgroundFlows->RowsAccount());
    }
}

void CMainFrame::Report(const CTimedReport& report)
{
    // The tooltip is updated on every report, even one not worth a message.
    m_pTray->setToolTip(report.ToolTip());
    if (!report.IsWorthSaying())
        return;
    m_nBalloonAccount = report.nFirstAccount;
    const QString text = report.Text();
    // Newlines become separators so the report fits the one-line status pane.
    SetStatusText(QString(text).replace(u'\n', QStringLiteral("；")));
    if (HasTray() && m_pTray->isVisible()) {
        // The warning icon is used when the report has neither new nor deleted mail, and the
        // balloon shows for 10000 ms.
        const bool onlyFailures = report.nNew == 0 && report.nDeleted == 0;
        m_pTray->showMessage(QStringLiteral("Mailbrake"), text,
                             onlyFailures ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information, 10000);
    }
}

void CMainFrame::OnBalloonClicked()
{
    RestoreWindow();
    // The window is always restored. The account is selected and received only when the stored
    // index is still valid and no run is going on.
    if (m_nBalloonAccount < 0 || m_nBalloonAccount >= m_data.m_arrAccounts.size() || m_busy->IsBusy())
        return;
    OnSelectAccount(accounts::CommandId(m_nBalloonAccount));
    OnReceiveMail();
}
