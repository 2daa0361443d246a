#pragma once

#include "pop3/CertificateProblem.h"

class QWidget;

// Puts certificate questions to the user with CCertificateDialog.
class CCertificateDialogPrompt : public ICertificatePrompt
{
public:
    explicit CCertificateDialogPrompt(QWidget* parent) : m_pParent(parent) {}
    bool AskTrust(const CCertificateProblem& problem, bool changed) override;

private:
    QWidget* m_pParent;
};
