#include "app/OptionsDialog.h"

#include "app/Autostart.h"
#include "data/AppSettings.h"
#include "uikit/DialogButtons.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

COptionsDialog::COptionsDialog(bool trayAvailable, QWidget* parent)
    : QDialog(parent),
      m_pAutoStart(new QCheckBox(kAutoStartText)),
      m_pStartInTray(new QCheckBox(QStringLiteral("程式執行後自動最小化"))),
      m_pAutoPurge(new QCheckBox(QStringLiteral("預覽後自動刪除垃圾郵件")))
{
    setWindowTitle(QStringLiteral("選項"));
    m_pAutoStart->setObjectName(QStringLiteral("autoStart"));
    m_pStartInTray->setObjectName(QStringLiteral("startInTray"));
    m_pAutoPurge->setObjectName(QStringLiteral("autoPurge"));

    auto* start = new QGroupBox(QStringLiteral("程式執行"));
    auto* startLayout = new QVBoxLayout(start);
    startLayout->addWidget(m_pAutoStart);
    startLayout->addWidget(m_pStartInTray);
    if (!trayAvailable) {
        auto* needsTray = new QLabel(QStringLiteral("此選項需要系統匣；目前的桌面沒有系統匣，程式會正常顯示視窗。"));
        needsTray->setObjectName(QStringLiteral("needsTray"));
        needsTray->setWordWrap(true);
        startLayout->addWidget(needsTray);
    }

    auto* purge = new QGroupBox(QStringLiteral("自動刪除"));
    auto* purgeLayout = new QVBoxLayout(purge);
    purgeLayout->addWidget(m_pAutoPurge);
    purgeLayout->addWidget(new QLabel(QStringLiteral("【注意】")));
    auto* warning = new QLabel(QStringLiteral("郵件刪除後將無法再復原。\r\n由於程式具有學習功能，建議使用一段時間後，根據判斷的準確度，再啟用本項功能。"));
    warning->setWordWrap(true);
    purgeLayout->addWidget(warning);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(start);
    layout->addWidget(purge);
    layout->addLayout(OkCancelRow(this, QStringLiteral("確定"), QStringLiteral("取消")));
    setMinimumWidth(320);
}

void COptionsDialog::LoadSettings()
{
    m_bAutoReceive = settings::ReadInt(settings::kAutoReceive, 0);
    m_bAutoPurge = settings::ReadInt(settings::kAutoPurge, 0);
    m_nInterval = settings::ReadInt(settings::kInterval, 5);
    // Whether the entry exists now, not a stored flag that may have gone stale.
    m_bAutoStart = StartupShortcutExists(QString::fromUtf8(kStartupShortcutName)) ? 1 : 0;
    m_bStartInTray = settings::ReadInt(settings::kStartInTray, 0);
}

int COptionsDialog::exec()
{
    m_pAutoStart->setChecked(m_bAutoStart != 0);
    m_pStartInTray->setChecked(m_bStartInTray != 0);
    m_pAutoPurge->setChecked(m_bAutoPurge != 0);
    return QDialog::exec();
}

void COptionsDialog::accept()
{
    m_bAutoStart = m_pAutoStart->isChecked() ? 1 : 0;
    m_bStartInTray = m_pStartInTray->isChecked() ? 1 : 0;
    m_bAutoPurge = m_pAutoPurge->isChecked() ? 1 : 0;
    QDialog::accept();
}

QString ApplyOptions(const COptionsDialog& dialog, const QString& executable)
{
    QString failure;
    settings::WriteInt(settings::kAutoPurge, dialog.m_bAutoPurge);
    const QString name = QString::fromUtf8(kStartupShortcutName);
    if (dialog.m_bAutoStart) {
        if (!CreateStartupShortcut(executable, name))
            failure = QStringLiteral("無法在啟動功能表新增捷徑");
    } else {
        DeleteStartupShortcut(name);
    }
    settings::WriteInt(settings::kStartInTray, dialog.m_bStartInTray);
    return failure;
}
