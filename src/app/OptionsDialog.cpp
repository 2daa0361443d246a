/*
 * Builds the options dialog and carries its values in the public int members. LoadSettings fills
 * them from the settings store and the startup entry, and exec copies them into the widgets.
 * accept copies the widgets back only once the interval is a whole number in range. ApplyOptions
 * then writes the members out and creates or removes the startup shortcut. The forget-learning
 * button runs the callback given through SetLearning, and may replace the accuracy text with what
 * that callback returns.
 */
#include "app/OptionsDialog.h"

#include "app/Autostart.h"
#include "data/AppSettings.h"
#include "uikit/DialogButtons.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The widgets start without a parent; adding them to the layouts below reparents them to the
// dialog, which then deletes them with itself.
COptionsDialog::COptionsDialog(bool trayAvailable, QWidget* parent)
    : QDialog(parent),
      m_pAutoStart(new QCheckBox(kAutoStartText)),
      m_pStartInTray(new QCheckBox(QStringLiteral("程式執行後自動最小化"))),
      m_pAutoPurge(new QCheckBox(QStringLiteral("預覽後自動刪除垃圾郵件"))),
      m_pAutoReceive(new QCheckBox(QStringLiteral("定時自動預覽"))),
      m_pInterval(new QLineEdit),
      m_pIntervalError(new QLabel),
      m_pKeepCopies(new QCheckBox(QStringLiteral("刪除前保留郵件副本 30 天，以便救回誤刪的郵件"))),
      m_pAccuracy(new QLabel),
      m_pUseLearning(new QCheckBox(QStringLiteral("使用學習判斷（從您刪除與保留的郵件學習）"))),
      m_pForget(new QPushButton(QStringLiteral("忘記學習內容(&F)...")))
{
    setWindowTitle(QStringLiteral("選項"));
    // Fixed object names let code find each control with findChild without depending on its
    // displayed text.
    m_pAutoStart->setObjectName(QStringLiteral("autoStart"));
    m_pStartInTray->setObjectName(QStringLiteral("startInTray"));
    m_pAutoPurge->setObjectName(QStringLiteral("autoPurge"));
    m_pAutoReceive->setObjectName(QStringLiteral("autoReceive"));
    m_pInterval->setObjectName(QStringLiteral("interval"));
    m_pIntervalError->setObjectName(QStringLiteral("intervalError"));
    m_pKeepCopies->setObjectName(QStringLiteral("keepCopies"));
    m_pAccuracy->setObjectName(QStringLiteral("accuracy"));
    m_pUseLearning->setObjectName(QStringLiteral("useLearning"));
    m_pForget->setObjectName(QStringLiteral("forgetLearning"));

    auto* start = new QGroupBox(QStringLiteral("程式執行"));
    auto* startLayout = new QVBoxLayout(start);
    startLayout->addWidget(m_pAutoStart);
    startLayout->addWidget(m_pStartInTray);
    // The start-in-tray box stays usable without a tray; the note only explains that the window
    // will still be shown, since InitInstance hides it only when a tray exists.
    if (!trayAvailable) {
        auto* needsTray = new QLabel(QStringLiteral("此選項需要系統匣；目前的桌面沒有系統匣，程式會正常顯示視窗。"));
        needsTray->setObjectName(QStringLiteral("needsTray"));
        needsTray->setWordWrap(true);
        startLayout->addWidget(needsTray);
    }

    auto* timed = new QGroupBox(QStringLiteral("定時預覽"));
    auto* timedLayout = new QVBoxLayout(timed);
    auto* intervalRow = new QHBoxLayout;
    intervalRow->addWidget(m_pAutoReceive);
    intervalRow->addStretch(1);
    auto* intervalLabel = new QLabel(QStringLiteral("間隔(分)："));
    intervalLabel->setBuddy(m_pInterval);
    intervalRow->addWidget(intervalLabel);
    // Five characters at most, and the field is sized to five digits plus padding; accept still
    // checks the range.
    m_pInterval->setMaxLength(5);
    m_pInterval->setFixedWidth(m_pInterval->fontMetrics().horizontalAdvance(QStringLiteral("88888")) + 16);
    intervalRow->addWidget(m_pInterval);
    timedLayout->addLayout(intervalRow);
    m_pIntervalError->setWordWrap(true);
    m_pIntervalError->setStyleSheet(QStringLiteral("color: #b00020;"));
    m_pIntervalError->hide();
    timedLayout->addWidget(m_pIntervalError);
    // Keeps the field's enabled state in step with later clicks; toggled fires only on a change,
    // so exec sets the starting state itself.
    connect(m_pAutoReceive, &QCheckBox::toggled, m_pInterval, &QWidget::setEnabled);

    auto* purge = new QGroupBox(QStringLiteral("自動刪除"));
    auto* purgeLayout = new QVBoxLayout(purge);
    purgeLayout->addWidget(m_pAutoPurge);
    // How far the learnt judgement can be trusted, where the user decides
    // whether to let it delete.
    m_pAccuracy->setContentsMargins(20, 0, 0, 0);
    m_pAccuracy->setWordWrap(true);
    m_pAccuracy->hide();
    purgeLayout->addWidget(m_pAccuracy);
    purgeLayout->addWidget(new QLabel(QStringLiteral("【注意】")));
    auto* warning = new QLabel(QStringLiteral("郵件刪除後將無法再復原。\r\n由於程式具有學習功能，建議使用一段時間後，根據判斷的準確度，再啟用本項功能。"));
    warning->setWordWrap(true);
    purgeLayout->addWidget(warning);
    purgeLayout->addWidget(m_pKeepCopies);

    auto* learning = new QGroupBox(QStringLiteral("學習判斷"));
    auto* learningLayout = new QHBoxLayout(learning);
    learningLayout->addWidget(m_pUseLearning);
    learningLayout->addStretch(1);
    learningLayout->addWidget(m_pForget);
    // Stays disabled until SetLearning supplies a callback.
    m_pForget->setEnabled(false);
    connect(m_pForget, &QPushButton::clicked, this, [this]() {
        if (!m_forgetAll)
            return;
        // An empty result means the user declined or forgetting failed, so the old accuracy text
        // stays.
        if (const std::optional<QString> accuracy = m_forgetAll())
            m_pAccuracy->setText(*accuracy);
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(start);
    layout->addWidget(timed);
    layout->addWidget(purge);
    layout->addWidget(learning);
    layout->addLayout(OkCancelRow(this, QStringLiteral("確定"), QStringLiteral("取消")));
    setMinimumWidth(320);
}

void COptionsDialog::SetLearning(const QString& accuracy, std::function<std::optional<QString>()> forgetAll)
{
    m_pAccuracy->setText(accuracy);
    // An empty accuracy text hides the label, so no blank line is left under the automatic
    // deletion box.
    m_pAccuracy->setVisible(!accuracy.isEmpty());
    m_forgetAll = std::move(forgetAll);
    // An empty std::function converts to false, so passing no callback leaves the button disabled.
    m_pForget->setEnabled(bool(m_forgetAll));
}

void COptionsDialog::LoadSettings()
{
    // Auto-receive, auto-purge and start-in-tray keep whatever integer is stored, while
    // keep-copies and use-learning are folded to 0 or 1 and default to on.
    m_bAutoReceive = settings::ReadInt(settings::kAutoReceive, 0);
    m_bAutoPurge = settings::ReadInt(settings::kAutoPurge, 0);
    m_nInterval = settings::ReadInterval();
    m_bKeepCopies = settings::ReadInt(settings::kKeepCopies, 1) != 0 ? 1 : 0;
    m_bUseLearning = settings::ReadInt(settings::kUseLearning, 1) != 0 ? 1 : 0;
    // Whether the entry exists now, not a stored flag that may have gone stale.
    m_bAutoStart = StartupShortcutExists(QString::fromUtf8(kStartupShortcutName)) ? 1 : 0;
    m_bStartInTray = settings::ReadInt(settings::kStartInTray, 0);
}

// The members reach the widgets here, on every run, so values set by LoadSettings or by the caller
// after construction are shown.
int COptionsDialog::exec()
{
    m_pAutoStart->setChecked(m_bAutoStart != 0);
    m_pStartInTray->setChecked(m_bStartInTray != 0);
    m_pAutoPurge->setChecked(m_bAutoPurge != 0);
    m_pAutoReceive->setChecked(m_bAutoReceive != 0);
    m_pInterval->setText(QString::number(m_nInterval));
    // Set directly because the toggled connection would not run when the box is already in the
    // state being set.
    m_pInterval->setEnabled(m_bAutoReceive != 0);
    m_pKeepCopies->setChecked(m_bKeepCopies != 0);
    m_pUseLearning->setChecked(m_bUseLearning != 0);
    return QDialog::exec();
}

void COptionsDialog::accept()
{
    m_bAutoStart = m_pAutoStart->isChecked() ? 1 : 0;
    m_bStartInTray = m_pStartInTray->isChecked() ? 1 : 0;
    m_bAutoPurge = m_pAutoPurge->isChecked() ? 1 : 0;
    bool number = false;
    // Trimmed first, so " 15 " reads as 15; "15m" or an empty field sets number to false and
    // fails.
    const int interval = m_pInterval->text().trimmed().toInt(&number);
    if (!number || interval < settings::kMinInterval || interval > settings::kMaxInterval) {
        // Said beside the field; the dialog stays open until it reads.
        m_pIntervalError->setText(QStringLiteral("間隔必須是 %1 到 %2 之間的整數（分鐘）。")
                                      .arg(settings::kMinInterval)
                                      .arg(settings::kMaxInterval));
        m_pIntervalError->show();
        // Enabled even when auto-receive is off, so the user can correct the value before the
        // dialog can close.
        m_pInterval->setEnabled(true);
        m_pInterval->setFocus();
        m_pInterval->selectAll();
        // Returning before QDialog::accept keeps exec running with the dialog open.
        return;
    }
    m_pIntervalError->hide();
    m_nInterval = interval;
    // The remaining members change only after the interval is valid.
    m_bAutoReceive = m_pAutoReceive->isChecked() ? 1 : 0;
    m_bKeepCopies = m_pKeepCopies->isChecked() ? 1 : 0;
    m_bUseLearning = m_pUseLearning->isChecked() ? 1 : 0;
    QDialog::accept();
}


// Reads the members rather than the widgets, so it stores what the last accepted run of the dialog
// left there.
QString ApplyOptions(const COptionsDialog& dialog, const QString& executable)
{
    QString failure;
    settings::WriteInt(settings::kAutoPurge, dialog.m_bAutoPurge);
    const QString name = QString::fromUtf8(kStartupShortcutName);
    // Only a failed creation produces text; removing the entry reports nothing.
    if (dialog.m_bAutoStart) {
        if (!CreateStartupShortcut(executable, name))
            failure = QStringLiteral("無法在啟動功能表新增捷徑");
    } else {
        DeleteStartupShortcut(name);
    }
    // The other settings are written whether or not the shortcut step succeeded.
    settings::WriteInt(settings::kStartInTray, dialog.m_bStartInTray);
    settings::WriteInt(settings::kAutoReceive, dialog.m_bAutoReceive);
    settings::WriteInt(settings::kInterval, dialog.m_nInterval);
    settings::WriteInt(settings::kKeepCopies, dialog.m_bKeepCopies);
    settings::WriteInt(settings::kUseLearning, dialog.m_bUseLearning);
    return failure;
}
