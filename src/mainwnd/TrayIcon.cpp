/*
 * Builds the tray icon's menu and turns its activations into signals; the window decides what they
 * do.
 */
#include "mainwnd/TrayIcon.h"

#include "uikit/CommandIds.h"

#include <QMenu>

CTrayIcon::CTrayIcon(const QIcon& icon, QWidget* window) : QSystemTrayIcon(icon, window), m_pMenu(new QMenu(window))
{
    setObjectName(QStringLiteral("trayIcon"));
    setToolTip(QStringLiteral("Mailbrake 2.0"));
    m_pRestore = m_pMenu->addAction(QStringLiteral("開啟視窗"), this, &CTrayIcon::RestoreRequested);
    // The object name and data carry ID_RESTORE_WINDOW, so the action can be found by that command
    // id.
    m_pRestore->setObjectName(QStringLiteral("command%1").arg(ID_RESTORE_WINDOW));
    m_pRestore->setData(int(ID_RESTORE_WINDOW));
    m_pMenu->addSeparator();
    m_pMenu->addAction(QStringLiteral("結束"), this, &CTrayIcon::ExitRequested)->setObjectName(QStringLiteral("trayExit"));
    setContextMenu(m_pMenu);
    connect(this, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a double click restores; other activations do nothing here.
        if (reason == QSystemTrayIcon::DoubleClick)
            emit RestoreRequested();
    });
}
