#pragma once

#include <QSystemTrayIcon>

class QAction;
class QMenu;

// The program's icon in the notification area: the tool tip "Mailbrake 2.0",
// a double click that asks for the window, and a plain menu with
// "開啟視窗" and "結束". It says what the user asked for; the window acts.
class CTrayIcon : public QSystemTrayIcon
{
    Q_OBJECT

public:
    // The menu belongs to `window`.
    CTrayIcon(const QIcon& icon, QWidget* window);

    QAction* RestoreAction() const { return m_pRestore; }
    // Whether this desktop shows tray icons at all.
    static bool IsAvailable() { return isSystemTrayAvailable(); }

signals:
    void RestoreRequested();
    void ExitRequested();

private:
    QMenu* m_pMenu;
    QAction* m_pRestore;
};
