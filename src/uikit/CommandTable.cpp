/*
 * Holds the program's single command table, built on first call into a static list, plus lookups
 * over it. Each row gives an action's text, shortcuts, prompt, icon name, menu placement and
 * toolbar slot. CCommandSet reads the rows to build actions, menus and the toolbar, and menus list
 * their rows in table order. The table is returned by reference, so each row's address stays valid
 * for the program's life. FindCommandRow's result and the toolbar's pointer list rely on this.
 */
#include "uikit/CommandTable.h"

#include "uikit/CommandIds.h"

namespace {

using M = CommandMenu;

// Wraps one key combination as a sequence, so a row can list its shortcuts as {Keys(...)}.
QKeySequence Keys(QKeyCombination combination)
{
    return QKeySequence(combination);
}

} // namespace

const QList<CommandRow>& CommandTable()
{
    // clang-format off
    static const QList<CommandRow> table = {
        // id, text, keys, prompt, image, menu, separator before, tool label, tool order, tool separator before
        {ID_NEW_ACCOUNT, "新增(&N)", {Keys(Qt::CTRL | Qt::Key_N)}, "新增郵件帳號\n新增", "new_account", M::Account, false, "新增", 1, false},
        {ID_REMOVE_ACCOUNT, "刪除(&R)", {Keys(Qt::CTRL | Qt::Key_R)}, "移除郵件帳號\n移除", "remove_account", M::Account, false, "移除", 2, false},
        {ID_ACCOUNT_SETTINGS, "設定(&P)...", {Keys(Qt::ALT | Qt::Key_Return)}, "帳號設定\n設定", "account_settings", M::Account, false, "編輯", 3, false},
        {ID_APP_EXIT, "結束(&X)", {}, "結束程式\n結束", "exit", M::Account, true, nullptr, 0, false},

        {ID_RECEIVE_MAIL, "連線並預覽郵件標題(&R)", {Keys(Qt::Key_F5)}, "接收郵件\n接收郵件", "receive", M::Mail, false, "預覽", 4, true},
        {ID_DELETE_MAIL, "刪除郵件(&D)", {Keys(Qt::Key_Delete)}, "刪除郵件\n刪除郵件", "delete_mail", M::Mail, false, "刪除", 5, false},
        {ID_BLOCK_SUBJECT, "封鎖郵件主旨...", {Keys(Qt::Key_F6)}, "加入封鎖郵件主旨\n加入封鎖郵件主旨", "block_subject", M::Mail, true, "封鎖主旨", 8, false},
        {ID_ADD_BLACKLIST, "加入黑名單...", {Keys(Qt::Key_F8)}, "加入黑名單\n加入黑名單", "add_blacklist", M::Mail, false, "黑名單", 7, false},
        {ID_ADD_SAFE_LIST, "加入安全名單...", {Keys(Qt::Key_F7)}, "加入安全名單\n加入安全名單", "add_safe_list", M::Mail, false, "安全名單", 6, true},
        {ID_MARK_SPAM, "標記為垃圾郵件(&J)", {Keys(Qt::CTRL | Qt::Key_J)}, "把選取的郵件當作垃圾郵件學習，並勾選刪除\n標記為垃圾郵件", nullptr, M::Mail, true, nullptr, 0, false},
        {ID_MARK_WANTED, "標記為正常郵件(&K)", {Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_J)}, "把選取的郵件當作正常郵件學習，並取消勾選\n標記為正常郵件", nullptr, M::Mail, false, nullptr, 0, false},
        {ID_EDIT_SELECT_ALL, "全選(&A)", {Keys(Qt::CTRL | Qt::Key_A)}, "選取所有郵件\n全選", "select_all", M::Mail, true, nullptr, 0, false},
        {ID_DELETE_ALL_SPAM, "刪除所有帳號之垃圾郵件 ", {Keys(Qt::CTRL | Qt::Key_D), Keys(Qt::ALT | Qt::Key_Delete)}, "全部刪除\n預覽並刪除所有垃圾郵件", nullptr, M::Mail, true, nullptr, 0, false},

        {ID_MANAGE_SUBJECTS, "管理垃圾郵件主旨", {}, "封鎖的垃圾郵件主旨", "manage_subjects", M::Tools, false, nullptr, 0, false},
        {ID_MANAGE_BLACKLIST, "管理黑名單(&B)...", {}, "寄件者黑名單", "manage_blacklist", M::Tools, false, nullptr, 0, false},
        {ID_IMPORT_SUBJECTS, "匯入垃圾郵件主旨", {}, "匯入垃圾郵件主旨", "import_subjects", M::Tools, false, nullptr, 0, false},
        {ID_MANAGE_SAFE_LIST, "管理安全名單(&S)...", {}, "寄件者安全名單", "manage_safe_list", M::Tools, true, nullptr, 0, false},
        {ID_IMPORT_CONTACTS, "匯入 Outlook Express  聯絡人名單", {}, "匯入 Outlook Express 聯絡人名單", "import_contacts", M::Tools, false, nullptr, 0, false},
        {ID_DELETION_RECORD, "刪除紀錄(&L)...", {Keys(Qt::CTRL | Qt::Key_L)}, "檢視已刪除的郵件與刪除原因\n刪除紀錄", nullptr, M::Tools, true, nullptr, 0, false},
        {ID_OPTIONS, "選項設定", {}, "選項設定\n選項設定", "options", M::Tools, true, "選項", 9, true},

        {ID_APP_ABOUT, "關於(&A)", {}, "顯示產品相關資訊\n關於", "about", M::Help, false, "關於", 11, false},
        {ID_HELP_MANUAL, "操作手冊(&H)", {}, "操作說明\n說明", "help", M::Help, false, "說明", 10, false},
    };
    // clang-format on
    return table;
}

const CommandRow* FindCommandRow(int id)
{
    // Linear scan in table order; if an id appeared twice, the first row holding it would be
    // returned.
    for (const CommandRow& row : CommandTable()) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

QList<QPair<CommandMenu, const char*>> MenuTitles()
{
    // CommandMenu::None has no entry here, so a menu built for it would get an empty title.
    return {{M::Account, "帳號(&A)"}, {M::Mail, "郵件(&M)"}, {M::Tools, "工具(&T)"}, {M::Help, "說明(&H)"}};
}
