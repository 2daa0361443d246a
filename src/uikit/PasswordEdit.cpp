#include "uikit/PasswordEdit.h"

#include "uikit/PasswordMask.h"

CPasswordEdit::CPasswordEdit(QWidget* parent) : QLineEdit(parent)
{
    // The field scrolls, so a password longer than its width fits.
    connect(this, &QLineEdit::textChanged, this, &CPasswordEdit::OnTextChanged);
}

void CPasswordEdit::SetHiddenText(const QString& text)
{
    m_strHidden = text;
    m_nShown = int(text.size());
    setText(QString(m_nShown, u'*'));
}

void CPasswordEdit::OnTextChanged(const QString& text)
{
    const MaskedEdit edit = ApplyMaskedEdit(text, hasSelectedText() ? selectionStart() : cursorPosition(),
                                            m_strHidden, m_nShown);
    if (edit.caret < 0)
        return;
    // Brought up to date first, so the change below finds nothing to do.
    m_strHidden = edit.hidden;
    m_nShown = edit.shown;
    const QString masked(edit.shown, u'*');
    if (text != masked)
        setText(masked);
    setCursorPosition(edit.caret);
}
