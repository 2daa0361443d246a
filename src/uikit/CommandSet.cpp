/*
 * Turns the command table into live Qt objects. The constructor makes one disabled QAction per
 * table row, owned by and added to the owner widget. Menu and FillToolBar then reuse those same
 * actions, so a menu item, a shortcut and a toolbar button all share one action's enabled state
 * and trigger. Menus are built on first request and cached per placement. The toolbar takes only
 * the rows with a tool label and orders them by toolOrder.
 */
#include "uikit/CommandSet.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

QIcon CommandIcon(const char* image, int size)
{
    const QPixmap picture(QStringLiteral(":/res/icons/%1_%2.png").arg(QLatin1String(image)).arg(size));
    QIcon icon(picture);
    icon.addPixmap(picture, QIcon::Disabled); // disabled buttons keep their colours
    return icon;
}

CCommandSet::CCommandSet(QWidget* owner) : QObject(owner), m_pOwner(owner)
{
    for (const CommandRow& row : CommandTable()) {
        auto* action = new QAction(QString::fromUtf8(row.text), owner);
        action->setObjectName(QStringLiteral("command%1").arg(row.id));
        action->setData(row.id);
        action->setShortcuts(row.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        const QString prompt = QString::fromUtf8(row.prompt);
        // The prompt's first line becomes the status tip and everything after the first newline
        // becomes the tool tip: "A\nB" gives status "A" and tip "B". A prompt with no newline
        // leaves the tool tip at Qt's default.
        action->setStatusTip(prompt.section(u'\n', 0, 0));
        if (prompt.contains(u'\n'))
            action->setToolTip(prompt.section(u'\n', 1));
        if (row.image)
            action->setIcon(CommandIcon(row.image, 16));
        // Nothing carries it out until someone connects to it.
        action->setEnabled(false);
        // Adding the action to the owner is what lets its window-wide shortcut fire even when no
        // menu or button shows the action.
        owner->addAction(action);
        m_actions.insert(row.id, action);
    }
}

QMenu* CCommandSet::Menu(CommandMenu placement)
{
    // Each placement is built only once; later calls return the cached menu, so its actions are
    // never added a second time.
    if (QMenu* made = m_menus.value(placement))
        return made;
    QString title;
    for (const auto& [menu, text] : MenuTitles()) {
        if (menu == placement)
            title = QString::fromUtf8(text);
    }
    auto* menu = new QMenu(title, m_pOwner);
    if (m_pStyle)
        menu->setStyle(m_pStyle);
    for (const CommandRow& row : CommandTable()) {
        if (row.menu != placement)
            continue;
        // A separator goes only between entries, never at the top of a menu.
        if (row.separatorBefore && !menu->isEmpty())
            menu->addSeparator();
        menu->addAction(Action(row.id));
    }
    m_menus.insert(placement, menu);
    return menu;
}

void CCommandSet::FillToolBar(QToolBar* toolBar)
{
    QList<const CommandRow*> items;
    for (const CommandRow& row : CommandTable()) {
        if (row.toolLabel)
            items << &row;
    }
    // The table is in menu order, so the toolbar sorts by toolOrder instead. For example, safe
    // list (6) comes before blacklist (7), which comes before block subject (8).
    std::sort(items.begin(), items.end(), [](const CommandRow* a, const CommandRow* b) { return a->toolOrder < b->toolOrder; });
    QList<QToolButton*> buttons;
    for (const CommandRow* row : items) {
        if (row->toolSeparatorBefore && !buttons.isEmpty())
            toolBar->addSeparator();
        QAction* command = Action(row->id);
        // The toolbar shows its own label and the 24 x 24 picture.
        auto* button = new QToolButton(toolBar);
        const QString label = QString::fromUtf8(row->toolLabel);
        const QIcon icon = CommandIcon(row->image, 24);
        button->setDefaultAction(command);
        button->setText(label);
        button->setIcon(icon);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setObjectName(QStringLiteral("toolButton%1").arg(row->id));
        // The button follows its default action, so a change to the action, such as being enabled,
        // can overwrite its text and icon. Setting the toolbar's own label and 24-pixel icon again
        // after every change keeps them.
        connect(command, &QAction::changed, button, [button, label, icon]() {
            button->setText(label);
            button->setIcon(icon);
        });
        toolBar->addWidget(button);
        buttons << button;
    }
    // Every button as wide as the widest.
    int widest = 0;
    // Widths are measured only after every label and icon is set, because sizeHint depends on
    // both.
    for (QToolButton* button : buttons)
        widest = qMax(widest, button->sizeHint().width());
    for (QToolButton* button : buttons)
        button->setMinimumWidth(widest);
}
