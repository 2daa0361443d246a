#pragma once

#include <QByteArray>
#include <QString>

// What the user's settings remember of servers' TLS, for each host and port:
// that a server spoke TLS with us (so a later session never sends the
// password in the clear), and a certificate the user chose to trust although
// it does not verify. Kept with the settings, never in the account database.
class CTlsMemory
{
public:
    bool HasSpokenTls(const QString& host, quint16 port) const;
    void RememberTls(const QString& host, quint16 port);

    // The SHA-256 digest of the trusted certificate, or empty.
    QByteArray TrustedCertificate(const QString& host, quint16 port) const;
    void TrustCertificate(const QString& host, quint16 port, const QByteArray& sha256);

    // "host:port", host names compared without letter case.
    static QString ServerKey(const QString& host, quint16 port);
};
