/*
 * Answers a certificate question by showing the dialog modally over the stored parent widget; only
 * OK counts as trust.
 */
#include "dialogs/CertificateDialogPrompt.h"

#include "dialogs/CertificateDialog.h"

bool CCertificateDialogPrompt::AskTrust(const CCertificateProblem& problem, bool changed)
{
    CCertificateDialog dialog(problem, changed, m_pParent);
    return dialog.exec() == QDialog::Accepted;
}
