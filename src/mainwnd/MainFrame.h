#pragma once

#include "common/BusyGate.h"
#include "data/Database.h"
#include "data/DatabaseFile.h"
#include "data/PasswordScrambler.h"
#include "mainwnd/DeleteAllSpamCommand.h"
#include "mainwnd/FrameTexts.h"
#include "mainwnd/ImportCommands.h"
#include "mainwnd/QuietPreviewHost.h"
#include "mainwnd/TimedScreening.h"
#include "preview/MessageRowStore.h"
#include "preview/MessageRows.h"
#include "preview/PreviewFlows.h"
#include "preview/SkimmerDoc.h"
#include "uikit/OwnerDrawMenu.h"

#include <QMainWindow>

#include <memory>
#include <optional>
#include <vector>

class CAccountToolBar;
class CDeletionRecord;
class CImapIdleWatcher;
struct CDeletionEntry;
class CLearntJudge;
class ICertificatePrompt;
class CColorEdit;
class CCommandSet;
class CTrayIcon;
class CFrameSplitter;
class CSkimmerView;
class QLabel;
class QSystemTrayIcon;
class QToolBar;

// The main window: the account bar on the left, the message list above the
// header pane on the right, the toolbar, the menu and the status bar. It owns
// the accounts and the rule lists, loads them at start and saves them at
// close, and carries the account and mail commands. A busy gate keeps a
// second mail operation from starting while one waits for its server.
// What a frame may be given instead of its own ways of asking and waiting
// (tests give scripted answers and short pauses).
struct CFrameSeams
{
    IPrompts* prompts = nullptr;                // message boxes when null
    CImportCommands::ChooseFile chooseFile;     // a file dialog when empty
    int accountPauseMs = 1000;                  // between two accounts of the run over all accounts
    ICertificatePrompt* certificatePrompt = nullptr; // the certificate dialog when null
    QString recordPath; // the deletion record; in the per-user data folder when empty
    // Where the record window saves a kept message; a file dialog when empty.
    std::function<QString(const QString& title, const QString& name, const QString& filter)> chooseSaveFile;
    QString learningPath; // what the learnt judgement learnt; in the per-user data folder when empty
};

class CMainFrame : public QMainWindow,
                   public IPreviewHost,
                   public CDeleteAllSpamCommand::IHost,
                   public CTimedScreening::IHost
{
    Q_OBJECT

public:
    // Without prompts of its own the frame asks through message boxes.
    explicit CMainFrame(IPrompts* prompts = nullptr, QWidget* parent = nullptr);
    explicit CMainFrame(const CFrameSeams& seams, QWidget* parent = nullptr);
    ~CMainFrame() override;

    QAction* Command(int id) const;
    CSkimmerView* View() const { return m_pView; }
    CAccountToolBar* AccountBar() const { return m_pAccountBar; }
    CColorEdit* HeaderEdit() const { return m_pHeaderEdit; }
    CUserDatabase& Data() { return m_data; }
    const CSkimmerDoc& Document() const { return m_doc; }
    int SelectedId() const { return m_nSelectedId; }
    bool IsBusy() const { return m_busy && m_busy->IsBusy(); }
    QString StatusText() const;
    // The port of every session (MAILBRAKE_POP3_PORT; 110 otherwise).
    void SetPop3Port(quint16 port);

    // The tray icon: minimising hides the window where a tray exists.
    QSystemTrayIcon* TrayIcon() const;
    bool HasTray() const;
    void RestoreWindow();

    // The timed preview, set from "AutoReceive" and "Interval".
    CTimedScreening& Timed() { return *m_timed; }
    // The IDLE watcher of account `index`, while timed screening is on and
    // the account is IMAP; null otherwise.
    CImapIdleWatcher* PushWatcher(int index) const;
    void ApplyTimedSettings();
    // The rows of the last account the timed preview looked at.
    const CMessageRowStore& BackgroundRows() const { return m_backgroundRows; }

    // Writes the database now; false with the reason when it could not.
    bool SaveDatabase(QString* error = nullptr);
    // Ends the program without a question: a running session is ended (it
    // still says QUIT), the database saved, and the window closed. For the
    // end of the desktop session and for termination signals.
    void ShutDown();

    // Commands.
    void OnNewAccount();
    void OnRemoveAccount();
    void OnAccountSettings();
    void OnSelectAccount(int id);
    void OnExit();
    void OnManageSubjects();
    void OnManageBlacklist();
    void OnManageSafeList();
    void OnDeleteAllSpam();
    void OnImportSubjects();
    void OnImportContacts();
    void OnDeletionRecord();
    // Moves a recorded IMAP message back to its account's inbox; empty when
    // done, else why not.
    QString MoveBack(const CDeletionEntry& entry);
    void OnReceiveMail();
    void OnDeleteMail();
    // What the message list proposes for a list, through the one-line prompt.
    void OnAddToList(int command, const QString& proposal);
    // What the user's hand on a row teaches the learnt judgement.
    void OnRowTickedByUser(int row, bool ticked);
    void OnRowMarked(int row, bool spam);

    // IPreviewHost
    void SetStatusText(const QString& text) override;
    const QStringList& BlockedSubjects() const override { return m_data.m_arrBlockedSubjects; }
    const QStringList& Blacklist() const override { return m_data.m_arrBlacklist; }
    const QStringList& SafeList() const override { return m_data.m_arrSafeList; }

    void AddBlockedSubject(const QString& text) { m_data.m_arrBlockedSubjects.append(text); }
    void AddToBlacklist(const QString& text) { m_data.m_arrBlacklist.append(text); }
    void AddToSafeList(const QString& text) { m_data.m_arrSafeList.append(text); }
    void SetHeaderText(const QString& text);
    // The mail menu, also the message list's context menu.
    QMenu* MailMenu() const { return m_pMailMenu; }
    IPrompts& Prompts() { return *m_pPrompts; }
    CDeletionRecord& Record() { return *m_pRecord; }
    CLearntJudge& Learnt() { return *m_pLearnt; }
    // Turns the learnt judgement on or off as "UseLearning" says.
    void ApplyLearningSettings();

signals:
    // The window accepted its close: the program should end now, whether the
    // window was on screen or hidden in the tray.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildPanes();
    void BuildCommands();
    void BuildMenu();
    void BuildToolBar();
    void BuildStatusBar();
    void BuildTrayIcon();
    int FindSelectedAccount() const;
    void UpdateAccountCommands();
    void SetDocumentTitle(const QString& title);
    void ManageList(class CRuleListDialog& dialog, QStringList& list);
    using MailFlow = CFlowResult (CPreviewFlows::*)(const QString&, int, const QByteArray&, const QByteArray&);
    // Runs a flow of the message list for account `index`, in clear texts.
    // `flows` are the list's own, or the timed preview's.
    CFlowResult RunFlow(int index, MailFlow flow, CPreviewFlows& flows);
    CFlowResult RunFlow(int index, MailFlow flow);
    // The same for the selected account, as a long command; nothing when no
    // account is selected or another command runs.
    std::optional<CFlowResult> RunOnSelectedAccount(MailFlow flow);
    void LoadDatabase();
    // Teaches the learnt judgement what the user decided about a row.
    void TeachRow(int row, bool spam);

    // CDeleteAllSpamCommand::IHost
    int AccountButtonCount() const override;
    int AccountCount() const override { return int(m_data.m_arrAccounts.size()); }
    void SelectAccountButton(int index) override;
    QString AccountUser(int index) const override;
    CFlowResult PreviewAndPurge(int index) override;

    // CTimedScreening::IHost
    QString AccountName(int index) const override;
    CFlowResult PreviewInBackground(int index) override;
    void OfferRows(int index) override;
    void Report(const CTimedReport& report) override;
    void OnBalloonClicked();

    std::unique_ptr<IPrompts> m_pOwnPrompts;
    std::unique_ptr<ICertificatePrompt> m_pOwnCertificatePrompt;
    ICertificatePrompt* m_pCertificatePrompt = nullptr;
    IPrompts* m_pPrompts;
    CDatabaseFile m_file;
    CUserDatabase m_data;
    CPasswordScrambler m_scrambler;
    CSkimmerDoc m_doc;
    COwnerDrawMenuStyle* m_pMenuStyle = nullptr;
    CFrameSplitter* m_pSplitter = nullptr;
    CFrameSplitter* m_pRightSplitter = nullptr;
    CAccountToolBar* m_pAccountBar = nullptr;
    CSkimmerView* m_pView = nullptr;
    CColorEdit* m_pHeaderEdit = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QMenu* m_pMailMenu = nullptr;
    QLabel* m_pPane0 = nullptr;
    CTrayIcon* m_pTray = nullptr;
    CCommandSet* m_pCommands = nullptr;
    int m_nSelectedId = -1;
    std::unique_ptr<CBusyGate> m_busy;
    std::unique_ptr<CImportCommands> m_imports;
    std::unique_ptr<CDeletionRecord> m_pRecord;
    std::unique_ptr<CLearntJudge> m_pLearnt;
    // The timed preview's own list and flows, out of sight.
    CMessageRowStore m_backgroundRows;
    std::unique_ptr<CQuietPreviewHost> m_pQuietHost;
    std::unique_ptr<CPreviewFlows> m_pBackgroundFlows;
    std::unique_ptr<CTimedScreening> m_timed;
    // New mail pushed by IMAP servers (IDLE): a watcher per IMAP account,
    // keyed by what it was started with, while timed screening is on.
    struct PushWatch
    {
        QString key;
        std::unique_ptr<CImapIdleWatcher> watcher;
    };
    std::vector<PushWatch> m_push;
    void RefreshPush();
    int m_nBalloonAccount = -1;
    std::function<QString(const QString&, const QString&, const QString&)> m_chooseSaveFile;
    std::unique_ptr<CDeleteAllSpamCommand> m_deleteAll;
    bool m_bShownOnce = false;
    bool m_bForceClose = false;  // ShutDown: close without asking
};

