#pragma once

#include "uikit/CommandTable.h"

#include <QAction>
#include <QHash>
#include <QIcon>
#include <QObject>

class QMenu;
class QStyle;
class QToolBar;
class QWidget;

// The actions of the command table, made once for a window: text,
// shortcuts, status prompt, tool tip, picture, the command id as data and
// "command<id>" as object name. Whoever carries out a command connects to
// its action; the menus, the toolbar and the list's context menu are built
// from the table's placements.
class CCommandSet : public QObject
{
    Q_OBJECT

public:
    // The actions belong to `owner`, whose window their shortcuts serve.
    explicit CCommandSet(QWidget* owner);

    QAction* Action(int id) const { return m_actions.value(id); }
    // Carries out command `id` with `slot` of `receiver`, and enables it: an
    // action nobody carries out stays disabled.
    template <typename Receiver, typename Slot>
    QAction* Connect(int id, const Receiver* receiver, Slot slot)
    {
        QAction* action = Action(id);
        connect(action, &QAction::triggered, receiver, slot);
        action->setEnabled(true);
        return action;
    }

    // The menu of one placement, made on first use, in `style` when given
    // (the menus of one set share one style).
    QMenu* Menu(CommandMenu menu);
    void SetMenuStyle(QStyle* style) { m_pStyle = style; }
    // The toolbar's buttons, in their order, with their own labels and the
    // 24 x 24 pictures, all as wide as the widest.
    void FillToolBar(QToolBar* toolBar);

private:
    QWidget* m_pOwner;
    QHash<int, QAction*> m_actions;
    QHash<CommandMenu, QMenu*> m_menus;
    QStyle* m_pStyle = nullptr;
};

// A command's picture at 16 or 24 pixels; disabled it keeps its colours.
QIcon CommandIcon(const char* image, int size);
