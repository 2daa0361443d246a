/*
 * Makes test certificates by running the openssl command line inside a temporary directory that
 * lives as long as the object. Make has to succeed first: it writes the self-signed authority as
 * ca.pem and ca.key. Issue later names those files by relative path to sign a server certificate
 * built from a fresh key and signing request. SelfSigned skips the authority and produces a
 * certificate and key in a single openssl call. Every openssl step goes through Run, and a failed
 * step leaves its reason in `error`.
 */
#include "TestCertificates.h"

#include <QFile>
#include <QProcess>

namespace {
// Quick to make, and what servers commonly use.
const QStringList kKeyOptions{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                              QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
} // namespace

bool CTestCertificates::Run(const QStringList& arguments, QString* error) const
{
    QProcess openssl;
    // The working directory is the temporary folder, so the bare names ca.pem, ca.key and name.csr
    // resolve inside it.
    openssl.setWorkingDirectory(m_dir.path());
    // Output and errors are merged, so a failure report carries everything openssl printed.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    // Failure covers a program that cannot start or runs longer than 30 seconds (waitForFinished
    // returns false), a crash, and a non-zero exit code.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("openssl %1 failed: %2%3")
                         .arg(arguments.join(u' '), openssl.errorString(), QString::fromLocal8Bit(openssl.readAll()));
        return false;
    }
    return true;
}

bool CTestCertificates::Make(QString* error)
{
    if (!m_dir.isValid()) {
        if (error)
            *error = QStringLiteral("cannot make a temporary folder");
        return false;
    }
    // The authority's key is an unencrypted EC P-256 key, like every key made here, and its
    // certificate lasts three days, outliving the two-day certificates it signs.
    return Run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + kKeyOptions
                   + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                 QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("3"),
                                 QStringLiteral("-subj"), QStringLiteral("/O=Mailbrake Tests/CN=Mailbrake Test CA"),
                                 QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                 QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
               error);
}

CTestCertificates::Pair CTestCertificates::Issue(const QString& name, const QStringList& altNames,
                                                 QString* error) const
{
    const Pair pair{m_dir.filePath(name + QStringLiteral(".pem")), m_dir.filePath(name + QStringLiteral(".key"))};
    const QString extensions = m_dir.filePath(name + QStringLiteral(".ext"));
    QFile ext(extensions);
    if (!ext.open(QIODevice::WriteOnly)
        || ext.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName="
                     + altNames.join(u',').toLatin1() + "\n") < 0) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(extensions);
        return {};
    }
    // The file is closed before openssl reads it, so the written text has reached the file.
    ext.close();
    // Issuing takes two openssl runs: a new key and signing request, then signing by the
    // authority, with the second run only after the first succeeds. -CAcreateserial makes a serial
    // file next to ca.pem when none exists yet.
    const bool ok = Run(QStringList{QStringLiteral("req"), QStringLiteral("-new")} + kKeyOptions
                            + QStringList{QStringLiteral("-keyout"), pair.key, QStringLiteral("-out"),
                                          name + QStringLiteral(".csr"), QStringLiteral("-subj"),
                                          QStringLiteral("/O=Mailbrake Tests/CN=") + name},
                        error)
        && Run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), name + QStringLiteral(".csr"),
                QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"),
                QStringLiteral("-extfile"), extensions, QStringLiteral("-out"), pair.certificate},
               error);
    // On failure both paths come back empty, so a caller can test certificate.isEmpty(); any files
    // already written stay in the folder.
    return ok ? pair : Pair{};
}

CTestCertificates::Pair CTestCertificates::SelfSigned(const QString& name, const QStringList& altNames,
                                                      QString* error) const
{
    const Pair pair{m_dir.filePath(name + QStringLiteral(".pem")), m_dir.filePath(name + QStringLiteral(".key"))};
    // The names go straight into -addext, so no extension file or signing request is written for a
    // self-signed certificate.
    const bool ok = Run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + kKeyOptions
                            + QStringList{QStringLiteral("-keyout"), pair.key, QStringLiteral("-out"),
                                          pair.certificate, QStringLiteral("-days"), QStringLiteral("2"),
                                          QStringLiteral("-subj"), QStringLiteral("/O=Mailbrake Tests/CN=") + name,
                                          QStringLiteral("-addext"),
                                          QStringLiteral("subjectAltName=") + altNames.join(u',')},
                        error);
    return ok ? pair : Pair{};
}
