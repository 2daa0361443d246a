#include "app/Autostart.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// $XDG_CONFIG_HOME/autostart, where desktops look for entries to start at login.
QString AutostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

// Exec= (the desktop entry format, "The Exec key"): the argument in
// double quotes with ", `, $ and \ escaped by a backslash, % doubled; then
// the value escapes of a string key: every backslash doubled, and newline,
// tab and carriage return written as \n, \t and \r, so that no character of
// the path can end the line and start another key.
QString QuotedExec(const QString& target)
{
    QString quoted;
    for (QChar c : target) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    QString value;
    for (QChar c : quoted) {
        switch (c.unicode()) {
        case u'\\': value += QStringLiteral("\\\\"); break;
        case u'\n': value += QStringLiteral("\\n"); break;
        case u'\t': value += QStringLiteral("\\t"); break;
        case u'\r': value += QStringLiteral("\\r"); break;
        default: value += c; break;
        }
    }
    return value;
}

// Other control characters have no escape in a desktop entry.
bool HasUnwritableCharacter(const QString& text)
{
    for (QChar c : text) {
        if ((c.unicode() < 0x20 && c != u'\n' && c != u'\t' && c != u'\r') || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

} // namespace

QString StartupShortcutPath(const QString& name)
{
    return AutostartFolder() + u'/' + name + QStringLiteral(".desktop");
}

QByteArray StartupEntryText(const QString& target, const QString& name)
{
    QString oneLineName = name;
    for (QChar& c : oneLineName) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    }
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
    if (HasUnwritableCharacter(target))
        return false;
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
