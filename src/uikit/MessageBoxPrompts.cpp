/*
 * Carries out the IPrompts questions with modal QMessageBox dialogs over one parent widget. Every
 * call goes through Ask. Ask maps the interface's icon and uses a fixed caption when none is
 * given. It also makes the first listed button the default and relabels the standard buttons. It
 * then returns the button that closed the box.
 */
#include "uikit/MessageBoxPrompts.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace {

QMessageBox::Icon ToIcon(IPrompts::Icon icon)
{
    switch (icon) {
    case IPrompts::Icon::Question: return QMessageBox::Question;
    case IPrompts::Icon::Exclamation: return QMessageBox::Warning;
    case IPrompts::Icon::Information: return QMessageBox::Information;
    case IPrompts::Icon::Stop: return QMessageBox::Critical;
    case IPrompts::Icon::None: break;
    }
    // Icon::None, and any value outside the enum, show no icon.
    return QMessageBox::NoIcon;
}

int Ask(QWidget* parent, const QString& text, const QString& caption, IPrompts::Icon icon,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(ToIcon(icon), caption.isEmpty() ? QStringLiteral("Mailbrake") : caption, text,
                    buttons, parent);
    box.setDefaultButton(defaultButton);
    // The interface speaks Traditional Chinese; Qt's own buttons would say
    // "Yes" and "Cancel" without a translation installed.
    const std::pair<QMessageBox::StandardButton, const char*> texts[] = {
        {QMessageBox::Yes, "是(&Y)"}, {QMessageBox::No, "否(&N)"}, {QMessageBox::Ok, "確定"}, {QMessageBox::Cancel, "取消"}};
    for (const auto& [button, label] : texts) {
        if (QAbstractButton* shown = box.button(button))
            shown->setText(QString::fromUtf8(label));
    }
    // exec runs a modal loop and returns the pressed standard button as an int.
    return box.exec();
}

} // namespace

bool CMessageBoxPrompts::AskYesNo(const QString& text, const QString& caption, Icon icon)
{
    // Only an explicit Yes gives true; any other way of closing the box gives false.
    return Ask(m_pParent, text, caption, icon, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

bool CMessageBoxPrompts::AskOkCancel(const QString& text, const QString& caption, Icon icon)
{
    // Only OK gives true; Cancel or any other way of closing the box gives false.
    return Ask(m_pParent, text, caption, icon, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
        == QMessageBox::Ok;
}

void CMessageBoxPrompts::Inform(const QString& text, const QString& caption, Icon icon)
{
    // The result is ignored; Inform just returns once the box is closed.
    Ask(m_pParent, text, caption, icon, QMessageBox::Ok, QMessageBox::Ok);
}
