/*
 * Turns a failed certificate check into what the user sees: its SHA-256 digest, printable as a
 * colon-separated fingerprint, and one sentence per distinct reason.
 */
#include "pop3/CertificateProblem.h"

#include <QCryptographicHash>
#include <QStringList>

QByteArray CCertificateProblem::Sha256() const
{
    // No certificate, no digest: the result is then empty.
    return certificate.isNull() ? QByteArray() : certificate.digest(QCryptographicHash::Sha256);
}

QString CCertificateProblem::ReasonText() const
{
    QStringList reasons;
    auto add = [&reasons](const QString& text) {
        // Several errors can map to one sentence, such as SelfSignedCertificate and
        // SelfSignedCertificateInChain; it appears once, and no errors give an empty string.
        if (!reasons.contains(text))
            reasons << text;
    };
    for (const QSslError& error : errors) {
        switch (error.error()) {
        case QSslError::HostNameMismatch:
            add(QStringLiteral("憑證上的名稱與伺服器「%1」不符。").arg(strHost));
            break;
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
            add(QStringLiteral("憑證是自行簽署的，沒有受信任的憑證機構擔保。"));
            break;
        case QSslError::CertificateExpired:
            add(QStringLiteral("憑證已經過期。"));
            break;
        case QSslError::CertificateNotYetValid:
            add(QStringLiteral("憑證尚未生效。"));
            break;
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::CertificateUntrusted:
            add(QStringLiteral("憑證的簽發者不在受信任的憑證機構之中。"));
            break;
        case QSslError::CertificateRevoked:
            add(QStringLiteral("憑證已被撤銷。"));
            break;
        default:
            // The library's own error text keeps different unlisted errors apart.
            add(QStringLiteral("憑證無法驗證（%1）。").arg(error.errorString()));
            break;
        }
    }
    return reasons.join(u'\n');
}

QString FingerprintText(const QByteArray& digest)
{
    // Example: the bytes 0xab, 0xcd become AB:CD.
    return QString::fromLatin1(digest.toHex(':').toUpper());
}
