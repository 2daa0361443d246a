#pragma once

// The program's command identifiers. Each command is one QAction; the
// numbers name them in tests and tie menus, keys and the toolbar together.
// Account commands are accounts::CommandId(position), from 4000 on.
enum CommandId : int {
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_MANUAL = 57670,
    ID_EDIT_SELECT_ALL = 57642,
    ID_NEW_ACCOUNT = 32772,
    ID_ACCOUNT_SETTINGS = 32774,
    ID_REMOVE_ACCOUNT = 32775,
    ID_MANAGE_SUBJECTS = 32777,
    ID_MANAGE_BLACKLIST = 32778,
    ID_MANAGE_SAFE_LIST = 32779,
    ID_IMPORT_SUBJECTS = 32787,
    ID_IMPORT_CONTACTS = 32788,
    ID_OPTIONS = 32793,
    ID_RESTORE_WINDOW = 32795,
    ID_BLOCK_SUBJECT = 32780,
    ID_DELETE_MAIL = 32781,
    ID_RECEIVE_MAIL = 32783,
    ID_ADD_SAFE_LIST = 32785,
    ID_ADD_BLACKLIST = 32786,
    ID_DELETE_ALL_SPAM = 32799,
    ID_DELETION_RECORD = 32800,
    ID_MARK_SPAM = 32801,
    ID_MARK_WANTED = 32802,
};
