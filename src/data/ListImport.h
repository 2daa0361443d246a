#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Filling the rule lists in bulk: blocked subjects from a text file, safe
// senders from an address-book export (read by ContactReaders). Pure text
// and list logic.

// The largest file an import reads.
inline constexpr qsizetype kMaxImportBytes = 64 * 1024 * 1024;

// A file chosen for an import, whole; empty with a message for the user in
// *error when it is not a regular file (a FIFO or device would hang the
// read), is larger than kMaxImportBytes, or cannot be read.
QByteArray ReadImportFile(const QString& path, QString* error);

// Appends each line (trailing white space trimmed, blank lines skipped) that
// no entry already contains, ignoring ASCII letter case; lines appended count
// as entries for the lines after them. Returns how many were appended. Time
// is linear in the list and the text.
int ImportSubjects(const QString& text, QStringList& blockedSubjects);

// Appends each address that is not empty and not equal, ignoring ASCII
// case, to an entry already there. Returns how many were appended.
int AddSafeAddresses(const QStringList& addresses, QStringList& safeList);
