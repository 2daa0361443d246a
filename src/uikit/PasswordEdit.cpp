#include "uikit/PasswordEdit.h"

CPasswordEdit::CPasswordEdit(QWidget* parent) : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
    // The mask character is the style's choice unless set: always '*'.
    setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    // The field scrolls, so a password longer than its width fits.
}
