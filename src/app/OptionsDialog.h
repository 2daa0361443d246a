#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What the autostart box does, said the way this system does it.
#ifdef Q_OS_WIN
inline const QString kAutoStartText = QStringLiteral("Windows 開機自動執行");
#else
inline const QString kAutoStartText = QStringLiteral("登入桌面時自動執行");
#endif

// "選項": starting with the session, starting in the tray, previewing every
// few minutes, deleting spam right after each preview (with how accurate the
// learnt judgement has been), keeping a copy of what is deleted, and the
// learnt judgement itself.
class COptionsDialog : public QDialog
{
    Q_OBJECT

public:
    // trayAvailable: without a tray, starting hidden would leave no way
    // back, so the dialog says the option needs one.
    explicit COptionsDialog(bool trayAvailable, QWidget* parent = nullptr);

    int m_bAutoReceive = 0;
    int m_bAutoPurge = 0;
    int m_nInterval = 0;
    int m_bAutoStart = 0;
    int m_bStartInTray = 0;
    int m_bKeepCopies = 1;
    int m_bUseLearning = 1;

    // How accurate the learnt judgement has been, shown under the automatic
    // deletion box, and what forgets everything learnt: it asks the user and
    // returns the new accuracy text, or nothing when it did not forget.
    void SetLearning(const QString& accuracy, std::function<std::optional<QString>()> forgetAll);

    // Members from the settings store (and the autostart entry), into the boxes.
    void LoadSettings();
    int exec() override;
    void accept() override;

private:
    QCheckBox* m_pAutoStart;
    QCheckBox* m_pStartInTray;
    QCheckBox* m_pAutoPurge;
    QCheckBox* m_pAutoReceive;
    QLineEdit* m_pInterval;
    QLabel* m_pIntervalError;
    QCheckBox* m_pKeepCopies;
    QLabel* m_pAccuracy;
    QCheckBox* m_pUseLearning;
    QPushButton* m_pForget;
    std::function<std::optional<QString>()> m_forgetAll;
};


// The options command: runs the dialog and, on OK, stores "AutoPurge",
// "StartInTray", "AutoReceive", "Interval", "KeepCopies" and "UseLearning" and creates or
// removes the autostart entry for `executable`.
// Returns the text to show when the entry could not be written, else empty.
QString ApplyOptions(const COptionsDialog& dialog, const QString& executable);
