#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QString>

// A server certificate that did not verify, as the session met it: what the
// user needs to decide whether to trust it for this server.
struct CCertificateProblem
{
    QString strHost;
    quint16 nPort = 0;
    QSslCertificate certificate;
    QList<QSslError> errors;

    bool IsEmpty() const { return certificate.isNull() && errors.isEmpty(); }
    // The SHA-256 digest of the certificate, which a trust decision pins.
    QByteArray Sha256() const;
    // Why it did not verify, one short sentence per reason, for the user.
    QString ReasonText() const;
};

// "AB:CD:..." as certificate viewers show a digest.
QString FingerprintText(const QByteArray& digest);

// Asks whether to trust a certificate that did not verify for one server.
class ICertificatePrompt
{
public:
    virtual ~ICertificatePrompt() = default;
    // `changed`: this server had another certificate trusted before.
    virtual bool AskTrust(const CCertificateProblem& problem, bool changed) = 0;
};
