#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A throw-away certificate authority and server certificates made with
// Debian's openssl, for TLS tests and benchmarks. Nothing here is trusted by
// the system: a test names CaFile() in SSL_CERT_FILE.
class CTestCertificates
{
public:
    struct Pair
    {
        QString certificate; // PEM file
        QString key;         // PEM file, unencrypted
    };

    // Makes the authority; false, with the reason, when openssl fails.
    bool Make(QString* error);
    QString CaFile() const { return m_dir.filePath(QStringLiteral("ca.pem")); }

    // A server certificate signed by the authority for these names
    // ("DNS:localhost", "IP:127.0.0.1"); `name` names its files.
    Pair Issue(const QString& name, const QStringList& altNames, QString* error) const;
    // A certificate that signs itself, for the same names.
    Pair SelfSigned(const QString& name, const QStringList& altNames, QString* error) const;

private:
    bool Run(const QStringList& arguments, QString* error) const;

    QTemporaryDir m_dir;
};
