/*
 * Keeps two records for each server in the application's QSettings, in separate groups keyed by
 * lowercased host and port: a flag that the server spoke TLS, and the hex text of a trusted
 * certificate's SHA-256 digest. Each read and each write opens its own QSettings object.
 */
#include "data/TlsMemory.h"

#include "data/AppSettings.h"

#include <QSettings>

namespace {

constexpr char kSpokenGroup[] = "TlsServers";
constexpr char kTrustedGroup[] = "TrustedCertificates";

QString KeyPath(const char* group, const QString& host, quint16 port)
{
    // A settings key may not hold '/' or '\'; neither belongs in a host name.
    QString key = CTlsMemory::ServerKey(host, port);
    // For host "Mail.Example" and port 995 the key becomes "TlsServers/mail.example:995".
    key.replace(u'/', u'_').replace(u'\\', u'_');
    return QLatin1String(group) + u'/' + key;
}

QVariant Read(const QString& key)
{
    const QSettings store(QString::fromUtf8(settings::kOrganization), QString::fromUtf8(settings::kApplication));
    return store.value(key);
}

void Write(const QString& key, const QVariant& value)
{
    QSettings store(QString::fromUtf8(settings::kOrganization), QString::fromUtf8(settings::kApplication));
    store.setValue(key, value);
}

} // namespace

QString CTlsMemory::ServerKey(const QString& host, quint16 port)
{
    return host.toLower() + u':' + QString::number(port);
}

bool CTlsMemory::HasSpokenTls(const QString& host, quint16 port) const
{
    return Read(KeyPath(kSpokenGroup, host, port)).toInt() != 0;
}

void CTlsMemory::RememberTls(const QString& host, quint16 port)
{
    // The flag is written only once; later calls find it set and leave the settings alone.
    if (!HasSpokenTls(host, port))
        Write(KeyPath(kSpokenGroup, host, port), 1);
}

QByteArray CTlsMemory::TrustedCertificate(const QString& host, quint16 port) const
{
    const QByteArray hex = Read(KeyPath(kTrustedGroup, host, port)).toString().toLatin1();
    const QByteArray digest = QByteArray::fromHex(hex);
    // A missing, malformed or wrong-length value reads as no trusted certificate, since only a
    // 32-byte digest is returned.
    return digest.size() == 32 ? digest : QByteArray();
}

void CTlsMemory::TrustCertificate(const QString& host, quint16 port, const QByteArray& sha256)
{
    Write(KeyPath(kTrustedGroup, host, port), QString::fromLatin1(sha256.toHex()));
}
