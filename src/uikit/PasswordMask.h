#pragma once

#include <QString>

// The masking rule of the password field, as plain string logic. The field
// shows one '*' per character; after every change of the shown text this
// works out which characters the user typed, removed or replaced, and where
// the caret goes.
struct MaskedEdit
{
    QString hidden;   // the real characters after the change
    int shown = 0;    // how many '*' the field shows now
    int caret = -1;   // where to put the caret; -1 when nothing changed
};

// shownText: the field's text after the change; caret: the start of its
// selection; hidden, shownBefore: the state before the change.
MaskedEdit ApplyMaskedEdit(const QString& shownText, int caret, const QString& hidden, int shownBefore);
