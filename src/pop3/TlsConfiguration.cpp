#include "pop3/TlsConfiguration.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSslCertificate>

namespace {

QList<QSslCertificate> CertificatesIn(const QString& file)
{
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable())
        return {};
    return QSslCertificate::fromPath(file, QSsl::Pem);
}

// The certificates the environment adds to the system's.
QList<QSslCertificate> ExtraAuthorities(const QString& certFile, const QString& certDir)
{
    QList<QSslCertificate> found;
    if (!certFile.isEmpty())
        found += CertificatesIn(certFile);
    for (const QString& folder : certDir.split(u':', Qt::SkipEmptyParts)) {
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo& file : files)
            found += CertificatesIn(file.filePath());
    }
    return found;
}

} // namespace

QSslConfiguration Pop3TlsConfiguration()
{
    const QString certFile = qEnvironmentVariable("SSL_CERT_FILE");
    const QString certDir = qEnvironmentVariable("SSL_CERT_DIR");

    // Reading the system's authorities takes a moment: do it once for each
    // value of the two variables.
    static QMutex lock;
    static QString cachedFile;
    static QString cachedDir;
    static QSslConfiguration cached;
    static bool made = false;
    const QMutexLocker locker(&lock);
    if (made && certFile == cachedFile && certDir == cachedDir)
        return cached;

    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QList<QSslCertificate> extra = ExtraAuthorities(certFile, certDir);
    // Naming authorities of our own turns off Qt's loading of the system's on
    // demand, so they are named together.
    if (!extra.isEmpty())
        config.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);

    cached = config;
    cachedFile = certFile;
    cachedDir = certDir;
    made = true;
    return config;
}
