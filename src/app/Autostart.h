#pragma once

#include <QString>

// Starting with the desktop session. On Linux this is an XDG autostart entry,
// "<name>.desktop" in the user's autostart folder, that runs the executable.
// The folder follows XDG_CONFIG_HOME.

inline constexpr char kStartupShortcutName[] = "Mailbrake 2.0";

QString StartupShortcutPath(const QString& name);
// Writes (or replaces) the entry; false when it cannot be written.
bool CreateStartupShortcut(const QString& target, const QString& name);
// Removes the entry; a missing one is fine.
void DeleteStartupShortcut(const QString& name);
bool StartupShortcutExists(const QString& name);

// The desktop entry text for a target. Exec quotes the path the way desktop
// entries require, so spaces and quotes in it stay one argument.
QByteArray StartupEntryText(const QString& target, const QString& name);
