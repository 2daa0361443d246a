#pragma once

#include "pop3/CertificateProblem.h"

#include <QDialog>

// The question put to the user when a server's certificate does not verify:
// the server, why, the certificate's subject, issuer, validity and SHA-256
// fingerprint, and whether to trust exactly this certificate for this server.
// Accepted means trust; Cancel, the default, leaves the session failed.
class CCertificateDialog : public QDialog
{
    Q_OBJECT

public:
    CCertificateDialog(const CCertificateProblem& problem, bool changed, QWidget* parent = nullptr);
};
