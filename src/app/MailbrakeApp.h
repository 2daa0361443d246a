#pragma once

#include <QObject>
#include <QString>

#include <memory>

class CMainFrame;
class CSignalWatcher;
class IPrompts;
class QLockFile;

// The application: one copy per user, the main window shown or left in the
// tray, and the application-wide commands (options, about, manual).
class CMailbrakeApp : public QObject
{
    Q_OBJECT

public:
    static inline const QString kInstanceName = QStringLiteral("Mailbrake 2.0");

    explicit CMailbrakeApp(IPrompts& prompts);
    ~CMailbrakeApp() override;

    // False when this copy must end (another one runs, or the lock cannot be
    // made). From then on the program ends when the window closes, from
    // wherever the close came, and the end of the desktop session or a
    // termination signal saves the database first.
    bool InitInstance();
    CMainFrame* Frame() const { return m_pFrame.get(); }

    void OnHelp();
    void OnAbout();
    void OnOptions();

    // Where the single-instance lock lives: the per-user runtime folder, or
    // the temporary folder when there is none.
    static QString LockFilePath();
    // The help document beside the executable.
    static QString HelpFilePath();

private:
    IPrompts& m_prompts;
    std::unique_ptr<QLockFile> m_pLock;
    std::unique_ptr<CMainFrame> m_pFrame;
    std::unique_ptr<CSignalWatcher> m_pSignals;
};

// Takes the single-instance lock; false when a live copy holds it or the lock
// cannot be made (lock.error() tells which). A lock left by a copy that died
// is taken over.
bool TakeInstanceLock(QLockFile& lock);

// Why the lock could not be taken, for the user; empty when another copy
// holds it.
QString LockFailureText(const QLockFile& lock, const QString& path);
