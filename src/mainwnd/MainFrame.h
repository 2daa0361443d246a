#pragma once

#include "common/BusyGate.h"
#include "data/Database.h"
#include "data/PasswordScrambler.h"
#include "preview/SkimmerDoc.h"
#include "preview/PreviewFlows.h"
#include "preview/SkimmerFrame.h"
#include "uikit/OwnerDrawMenu.h"

#include <QHash>
#include <QMainWindow>

#include <functional>
#include <optional>

#include <memory>

class CAccountToolBar;
class CTrayIcon;
class CCommandSet;
class CColorEdit;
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
class CMainFrame : public QMainWindow, public ISkimmerFrame
{
    Q_OBJECT

public:
    // Without prompts of its own the frame asks through message boxes.
    explicit CMainFrame(IPrompts* prompts = nullptr, QWidget* parent = nullptr);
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
    void SetPop3Port(quint16 port); // tests point the sessions at their own server

    // The tray icon: minimising hides the window where a tray exists.
    QSystemTrayIcon* TrayIcon() const;
    bool HasTray() const;
    void RestoreWindow();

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

    // Picks the file to import (title, filter); empty when cancelled. A file
    // dialog unless a test says otherwise.
    std::function<QString(const QString&, const QString&)> m_chooseFile;
    // The pause between two accounts of OnDeleteAllSpam.
    int m_nAccountPauseMs = 1000;

    // ISkimmerFrame
    void SetStatusText(const QString& text) override;
    const QStringList& BlockedSubjects() const override { return m_data.m_arrBlockedSubjects; }
    const QStringList& Blacklist() const override { return m_data.m_arrBlacklist; }
    const QStringList& SafeList() const override { return m_data.m_arrSafeList; }
    void AddBlockedSubject(const QString& text) override { m_data.m_arrBlockedSubjects.append(text); }
    void AddToBlacklist(const QString& text) override { m_data.m_arrBlacklist.append(text); }
    void AddToSafeList(const QString& text) override { m_data.m_arrSafeList.append(text); }
    void SetHeaderText(const QString& text) override;
    // The mail menu, also the message list's context menu.
    QMenu* MailMenu() const { return m_pMailMenu; }
    void OnReceiveMail() override;
    void OnDeleteMail() override;
    IPrompts& Prompts() override { return *m_pPrompts; }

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
    using MailFlow = CFlowResult (CSkimmerView::*)(const QString&, int, const QByteArray&, const QByteArray&);
    // Runs a flow of the message list for account `index`, in clear texts.
    CFlowResult RunFlow(int index, MailFlow flow);
    // The same for the selected account, as a long command; nothing when no
    // account is selected or another command runs.
    std::optional<CFlowResult> RunOnSelectedAccount(MailFlow flow);
    void LoadDatabase();

    std::unique_ptr<IPrompts> m_pOwnPrompts;
    IPrompts* m_pPrompts;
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
    bool m_bShownOnce = false;
    bool m_bForceClose = false;  // ShutDown: close without asking
    // Set when a damaged file could not be kept aside: saving over it would
    // destroy what could not be read, so the save is refused with this text.
    QString m_strSaveBlocked;
};

namespace frametext {
inline const QString kBusy = QStringLiteral("信件處理中，請稍候...");
inline const QString kNoAccount = QStringLiteral("無可用帳號");
inline const QString kReceived = QStringLiteral("郵件接收完成");
inline const QString kNoNewMail = QStringLiteral("沒有新的郵件");
inline const QString kForceQuit = QStringLiteral("程式還在連線中，您確定要強制結束連線嗎？");
inline const QString kForceQuitCaption = QStringLiteral("強制結束");
} // namespace frametext
