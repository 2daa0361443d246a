#include "app/MailbrakeApp.h"

#include "analysis/LearntJudge.h"
#include "app/OptionsDialog.h"
#include "app/SignalWatcher.h"
#include "data/AppSettings.h"
#include "mainwnd/MainFrame.h"
#include "common/Prompts.h"
#include "uikit/CommandIds.h"
#include "uikit/HyperLink.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLockFile>
#include <QSessionManager>
#include <QStandardPaths>
#include <QUrl>

bool TakeInstanceLock(QLockFile& lock)
{
    // A running copy keeps its lock however long it runs; only a lock whose
    // process has gone is stale.
    lock.setStaleLockTime(0);
    return lock.tryLock(0);
}

QString LockFailureText(const QLockFile& lock, const QString& path)
{
    if (lock.error() == QLockFile::NoError || lock.error() == QLockFile::LockFailedError)
        return {};
    const QFileInfo folder(QFileInfo(path).absolutePath());
    QString reason = QStringLiteral("未知的錯誤");
    if (!folder.isDir())
        reason = QStringLiteral("資料夾 %1 不存在").arg(folder.filePath());
    else if (lock.error() == QLockFile::PermissionError || !folder.isWritable())
        reason = QStringLiteral("沒有資料夾 %1 的寫入權限").arg(folder.filePath());
    return QStringLiteral("無法建立執行鎖定檔 %1：%2。").arg(path, reason);
}

CMailbrakeApp::CMailbrakeApp(IPrompts& prompts) : m_prompts(prompts)
{
}

CMailbrakeApp::~CMailbrakeApp() = default;

QString CMailbrakeApp::LockFilePath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(kInstanceName + QStringLiteral(".lock"));
}

QString CMailbrakeApp::HelpFilePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Mailbrake.html"));
}

bool CMailbrakeApp::InitInstance()
{
    // Watched from the start: a signal that comes while the window is being
    // made waits in the watcher until the event loop runs.
    m_pSignals = std::make_unique<CSignalWatcher>();
    const QString lockPath = LockFilePath();
    m_pLock = std::make_unique<QLockFile>(lockPath);
    if (!TakeInstanceLock(*m_pLock)) {
        const QString failure = LockFailureText(*m_pLock, lockPath);
        if (failure.isEmpty())
            m_prompts.Inform(QStringLiteral("程式已經執行！"), QStringLiteral("Mailbrake"), IPrompts::Icon::Information);
        else
            m_prompts.Inform(failure, QStringLiteral("Mailbrake"), IPrompts::Icon::Stop);
        return false;
    }

    m_pFrame = std::make_unique<CMainFrame>();
    // A window hidden in the tray closes without being the last visible
    // one, so the application is ended here, not by Qt's last-window rule.
    connect(m_pFrame.get(), &CMainFrame::Closed, QCoreApplication::instance(), &QCoreApplication::quit,
            Qt::QueuedConnection);
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Logout or shutdown: keep this run's changes. The session manager
        // may end the process right after, so save now, without questions.
        connect(gui, &QGuiApplication::commitDataRequest, m_pFrame.get(),
                [this](QSessionManager&) { m_pFrame->SaveDatabase(); });
    }
    connect(m_pSignals.get(), &CSignalWatcher::Received, m_pFrame.get(), &CMainFrame::ShutDown);
    for (const auto& [id, handler] : {std::pair{int(ID_OPTIONS), &CMailbrakeApp::OnOptions},
                                      std::pair{int(ID_APP_ABOUT), &CMailbrakeApp::OnAbout},
                                      std::pair{int(ID_HELP_MANUAL), &CMailbrakeApp::OnHelp}}) {
        QAction* action = m_pFrame->Command(id);
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, handler);
    }

    // Hidden at start only where the tray icon is a way back.
    if (settings::ReadInt(settings::kStartInTray, 0) != 0 && m_pFrame->HasTray())
        m_pFrame->hide();
    else
        m_pFrame->show();
    return true;
}

void CMailbrakeApp::OnHelp()
{
    // A missing document opens nothing and says nothing.
    QDesktopServices::openUrl(QUrl::fromLocalFile(HelpFilePath()));
}

void CMailbrakeApp::OnAbout()
{
    CAboutDlg dialog(m_pFrame.get());
    dialog.exec();
}

void CMailbrakeApp::OnOptions()
{
    COptionsDialog dialog(m_pFrame->HasTray(), m_pFrame.get());
    dialog.LoadSettings();
    CLearntJudge& learnt = m_pFrame->Learnt();
    dialog.SetLearning(learnt.AccuracyText(), [this, &learnt]() -> std::optional<QString> {
        if (!m_prompts.AskYesNo(QStringLiteral("確定要忘記所有學習內容？\n學習判斷將從頭開始學習，準確度紀錄也會清除。"),
                                QStringLiteral("忘記學習內容"), IPrompts::Icon::Question))
            return std::nullopt;
        if (!learnt.ForgetAll()) {
            m_prompts.Inform(QStringLiteral("無法清除學習資料：%1").arg(learnt.LastError()), QString(),
                             IPrompts::Icon::Exclamation);
            return std::nullopt;
        }
        return learnt.AccuracyText();
    });
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString failure = ApplyOptions(dialog, QCoreApplication::applicationFilePath());
    m_pFrame->ApplyTimedSettings();
    m_pFrame->ApplyLearningSettings();
    if (!failure.isEmpty())
        m_prompts.Inform(failure, QString(), IPrompts::Icon::Information);
}
