#pragma once

#include <QKeySequence>
#include <QList>

// Where a command appears besides its shortcut.
enum class CommandMenu { None, Account, Mail, Tools, Help };

// One row of the program's command table: everything that describes a
// command. Adding a command is adding a row; CCommandSet builds the actions,
// the menus, the toolbar and the message list's context menu from it.
struct CommandRow
{
    int id;                     // CommandId
    const char* text;           // menu text, with its "&" mnemonic
    QList<QKeySequence> keys;   // shortcuts, the first one shown
    const char* prompt;         // status-bar text, then "\n" and the tool tip
    const char* image;          // picture base name under :/res/icons, or nullptr
    CommandMenu menu;           // the menu it is listed in, in table order
    bool separatorBefore;       // in that menu
    const char* toolLabel;      // toolbar label, or nullptr when not on the toolbar
    int toolOrder;              // place on the toolbar
    bool toolSeparatorBefore;   // on the toolbar
};

// The table, in menu order.
const QList<CommandRow>& CommandTable();
// The row of a command; nullptr for an id not in the table.
const CommandRow* FindCommandRow(int id);
// The menu titles, in menu-bar order.
QList<QPair<CommandMenu, const char*>> MenuTitles();
