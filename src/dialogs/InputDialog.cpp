/*
 * A fixed-size one-line prompt whose caption, prompt and starting text come from the public
 * members when exec() runs, not when it is built. exec() puts m_strValue into the edit box and
 * applies any non-empty caption or prompt over the defaults. accept() copies the edited text back,
 * so after Rejected m_strValue keeps what the caller set.
 */
#include "dialogs/InputDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CInputDialog::CInputDialog(QWidget* parent)
    : QDialog(parent), m_pPrompt(new QLabel(kDefaultPrompt, this)), m_pEdit(new QLineEdit(this))
{
    setWindowTitle(kDefaultTitle);
    m_pPrompt->setObjectName(QStringLiteral("prompt"));
    m_pEdit->setObjectName(QStringLiteral("value"));
    m_pEdit->setMinimumWidth(260);

    auto* ok = new QPushButton(QStringLiteral("確定(&O)"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(ok, &QPushButton::clicked, this, &CInputDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CInputDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addStretch();
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pPrompt);
    layout->addWidget(m_pEdit);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // SetFixedSize holds the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int CInputDialog::exec()
{
    m_pEdit->setText(m_strValue);
    // An empty member leaves whatever caption is already set, which is the default on first use.
    if (!m_strTitle.isEmpty())
        setWindowTitle(m_strTitle);
    if (!m_strPrompt.isEmpty())
        m_pPrompt->setText(m_strPrompt);
    m_pEdit->setFocus();
    return QDialog::exec();
}

void CInputDialog::accept()
{
    m_strValue = m_pEdit->text();
    QDialog::accept();
}
