#include "app/Autostart.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

QString AutostartFolder()
{
    const QString overridden = qEnvironmentVariable("MAILBRAKE_AUTOSTART_DIR");
    if (!overridden.isEmpty())
        return overridden;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

// Exec=: the argument in double quotes with ", `, $ and \ escaped by a
// backslash; then every backslash doubled and % doubled for the key's value.
QString QuotedExec(const QString& target)
{
    QString quoted;
    for (QChar c : target) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
    return quoted;
}

} // namespace

QString StartupShortcutPath(const QString& name)
{
    return AutostartFolder() + u'/' + name + QStringLiteral(".desktop");
}

QByteArray StartupEntryText(const QString& target, const QString& name)
{
    QString oneLineName = name;
    oneLineName.replace(u'\n', u' ');
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Comment=%1\n"
                          "Exec=%2\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(oneLineName, QuotedExec(target))
        .toUtf8();
}

bool CreateStartupShortcut(const QString& target, const QString& name)
{
    const QString path = StartupShortcutPath(name);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = StartupEntryText(target, name);
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void DeleteStartupShortcut(const QString& name)
{
    QFile::remove(StartupShortcutPath(name));
}

bool StartupShortcutExists(const QString& name)
{
    return QFile::exists(StartupShortcutPath(name));
}
