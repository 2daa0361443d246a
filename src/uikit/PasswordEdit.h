#pragma once

#include <QLineEdit>

// A one-line field that shows '*' for every character and keeps the real
// characters to itself: its text, and so whatever is copied from it, is only
// ever the run of '*'. Read the password with GetHiddenText().
class CPasswordEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CPasswordEdit(QWidget* parent = nullptr);

    void SetHiddenText(const QString& text);
    QString GetHiddenText() const { return m_strHidden; }

private:
    void OnTextChanged(const QString& text);

    QString m_strHidden;
    int m_nShown = 0;
};
