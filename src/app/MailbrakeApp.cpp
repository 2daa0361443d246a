#include "app/MailbrakeApp.h"

#include "app/OptionsDialog.h"
#include "data/AppSettings.h"
#include "mainwnd/MainFrame.h"
#include "preview/Prompts.h"
#include "uikit/CommandIds.h"
#include "uikit/HyperLink.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <QUrl>

bool TakeInstanceLock(QLockFile& lock)
{
    // A running copy keeps its lock however long it runs; only a lock whose
    // process has gone is stale.
    lock.setStaleLockTime(0);
    return lock.tryLock(0);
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
    m_pLock = std::make_unique<QLockFile>(LockFilePath());
    if (!TakeInstanceLock(*m_pLock)) {
        m_prompts.Inform(QStringLiteral("程式已經執行！"), QStringLiteral("Mailbrake"), IPrompts::Icon::Information);
        return false;
    }

    m_pFrame = std::make_unique<CMainFrame>();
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
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString failure = ApplyOptions(dialog, QCoreApplication::applicationFilePath());
    if (!failure.isEmpty())
        m_prompts.Inform(failure, QString(), IPrompts::Icon::Information);
}
