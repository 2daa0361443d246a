/*
 * Reads and writes integer options as "Settings/<key>" entries of a QSettings store opened anew on
 * each call, so callers share no store object.
 */
#include "data/AppSettings.h"

#include <QSettings>
#include <QString>

namespace settings {

namespace {
QString KeyPath(const char* key)
{
    return QStringLiteral("Settings/") + QLatin1String(key);
}
} // namespace

int ReadInt(const char* key, int fallback)
{
    QSettings store(QString::fromUtf8(kOrganization), QString::fromUtf8(kApplication));
    bool ok = false;
    const int value = store.value(KeyPath(key), fallback).toInt(&ok);
    // A stored value that does not convert to an integer also yields the fallback.
    return ok ? value : fallback;
}

void WriteInt(const char* key, int value)
{
    QSettings store(QString::fromUtf8(kOrganization), QString::fromUtf8(kApplication));
    store.setValue(KeyPath(key), value);
}

int ReadInterval()
{
    const int minutes = ReadInt(kInterval, kDefaultInterval);
    return minutes >= kMinInterval && minutes <= kMaxInterval ? minutes : kDefaultInterval;
}

} // namespace settings
