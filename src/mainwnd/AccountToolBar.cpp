/*
 * A vertical strip of checkable picture buttons, one per account, painted over a top-to-bottom
 * gradient. Each button carries its command number and its full label as dynamic properties, so
 * updates, lookups and rewrapping read them back from the button itself. Positions index m_buttons
 * in bar order, while Find, IsChecked and CheckButton look buttons up by command. A click leaves
 * the check unchanged and only emits commandTriggered; the owner then sets the check through
 * CheckButton.
 */
#include "mainwnd/AccountToolBar.h"

#include "uikit/AccountPictures.h"
#include "uikit/OwnerDrawMenu.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QColor kTop{173, 183, 222};
const QColor kBottom{238, 246, 255};
constexpr const char* kCommandProperty = "command";
constexpr const char* kLabelProperty = "label";
} // namespace

QString TwoLineLabel(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    qsizetype fit = 0;
    // Grows the first line one character at a time while it still fits. At least one character
    // always goes on the first line, even when none fits. Example: if 8 characters fit, line one
    // holds those 8 and line two holds the rest, elided to the width.
    while (fit < text.size() && metrics.horizontalAdvance(text.left(fit + 1)) <= width)
        ++fit;
    fit = qMax<qsizetype>(fit, 1);
    return text.left(fit) + u'\n' + metrics.elidedText(text.mid(fit), Qt::ElideRight, width);
}

CAccountToolBar::CAccountToolBar(QWidget* parent) : QWidget(parent), m_pLayout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("accountBar"));
    m_pLayout->setContentsMargins(4, 4, 4, 4);
    m_pLayout->setSpacing(2);
    // The trailing stretch keeps the buttons packed at the top, and AddAccountButton inserts each
    // new button before it at index m_buttons.size().
    m_pLayout->addStretch();
}

void CAccountToolBar::Configure(QToolButton* button, const QString& label, int command, int image)
{
    button->setProperty(kCommandProperty, command);
    button->setProperty(kLabelProperty, label);
    // The object name follows the command, so SetCommand renames the button as well.
    button->setObjectName(QStringLiteral("account%1").arg(command));
    button->setIcon(AccountPicture(image));
    // The text width is the strip's width less 16 pixels, never under 40; resizeEvent recomputes
    // it by the same formula from the stored label.
    button->setText(TwoLineLabel(label, button->fontMetrics(), qMax(40, width() - 16)));
    button->setToolTip(label);
}

void CAccountToolBar::AddAccountButton(const QString& label, int command, int image)
{
    auto* button = new QToolButton(this);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(32, 32));
    button->setAutoRaise(true);
    button->setCheckable(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setStyleSheet(QStringLiteral(
        "QToolButton { color: white; border: none; padding: 4px; }"
        "QToolButton:checked { background: rgba(255, 255, 255, 90); border: 1px solid rgba(0, 0, 128, 120); }"
        "QToolButton:hover { background: rgba(255, 244, 204, 160); }"));
    // White labels on the pale end of the gradient need a little shadow to be read.
    auto* shadow = new QGraphicsDropShadowEffect(button);
    shadow->setBlurRadius(4);
    shadow->setOffset(1, 1);
    shadow->setColor(QColor(20, 30, 80, 170));
    button->setGraphicsEffect(shadow);
    Configure(button, label, command, image);
    connect(button, &QToolButton::clicked, this, [this, button]() {
        // The frame decides what is checked: undo the button's own toggle.
        button->setChecked(!button->isChecked());
        emit commandTriggered(button->property(kCommandProperty).toInt());
    });
    m_pLayout->insertWidget(int(m_buttons.size()), button);
    m_buttons.append(button);
}

void CAccountToolBar::UpdateAccountButton(int position, const QString& label, int image)
{
    // QList::value gives null for an out-of-range position, so a bad position does nothing here or
    // in SetCommand, and CommandOf returns -1 for it.
    if (QToolButton* button = m_buttons.value(position))
        Configure(button, label, button->property(kCommandProperty).toInt(), image);
}

void CAccountToolBar::DeleteAccountButton(int position)
{
    if (position < 0 || position >= m_buttons.size())
        return;
    // Deleting the widget also takes it out of the layout, and the positions after it shift down
    // by one.
    delete m_buttons.takeAt(position);
}

int CAccountToolBar::CommandOf(int position) const
{
    const QToolButton* button = m_buttons.value(position);
    return button ? button->property(kCommandProperty).toInt() : -1;
}

void CAccountToolBar::SetCommand(int position, int command)
{
    if (QToolButton* button = m_buttons.value(position)) {
        button->setProperty(kCommandProperty, command);
        button->setObjectName(QStringLiteral("account%1").arg(command));
    }
}

QToolButton* CAccountToolBar::Find(int command) const
{
    // Linear scan in bar order; if two buttons share a command, the first one wins.
    for (QToolButton* button : m_buttons) {
        if (button->property(kCommandProperty).toInt() == command)
            return button;
    }
    return nullptr;
}

bool CAccountToolBar::IsChecked(int command) const
{
    const QToolButton* button = Find(command);
    return button && button->isChecked();
}

void CAccountToolBar::CheckButton(int command, bool checked)
{
    if (QToolButton* button = Find(command))
        button->setChecked(checked);
}

void CAccountToolBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    FillGradient(painter, rect(), kTop, kBottom, Qt::Vertical);
}

void CAccountToolBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Labels wrap to the new width: every button is as wide as the strip.
    for (QToolButton* button : m_buttons)
        button->setText(TwoLineLabel(button->property(kLabelProperty).toString(), button->fontMetrics(),
                                     qMax(40, width() - 16)));
}
