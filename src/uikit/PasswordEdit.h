#pragma once

#include <QLineEdit>

// A one-line field that shows '*' for every character and keeps the real
// characters to itself. It is the line edit's own password mode, so typing,
// pasting, undo and redo all work on the real text and can never get out of
// step with what is shown; copying and cutting give nothing away. Read the
// password with GetHiddenText().
class CPasswordEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CPasswordEdit(QWidget* parent = nullptr);

    void SetHiddenText(const QString& text) { setText(text); }
    QString GetHiddenText() const { return text(); }
};
