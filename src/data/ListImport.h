#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Filling the rule lists in bulk: blocked subjects from a text file, safe
// senders from an address-book export. Pure text and list logic.

// The largest file an import reads.
inline constexpr qsizetype kMaxImportBytes = 64 * 1024 * 1024;

// A file chosen for an import, whole; empty with a message for the user in
// *error when it is not a regular file (a FIFO or device would hang the
// read), is larger than kMaxImportBytes, or cannot be read.
QByteArray ReadImportFile(const QString& path, QString* error);

// A text file's lines as text: UTF-16 or UTF-32 by their byte-order mark, or
// UTF-16 without one when every other byte is zero; UTF-8 (with or without a
// mark) when it is valid UTF-8; code page 950 otherwise.
QString DecodeTextFile(const QByteArray& bytes);

// Whether a text is one bare mail address (local@domain, no blanks).
bool IsMailAddress(const QString& text);

// Appends each line (trailing white space trimmed, blank lines skipped) that
// no entry already contains, ignoring ASCII letter case; lines appended count
// as entries for the lines after them. Returns how many were appended. Time
// is linear in the list and the text.
int ImportSubjects(const QString& text, QStringList& blockedSubjects);

struct Contact
{
    QString name;
    QString email; // empty for a contact without one
    bool operator==(const Contact&) const = default;
};

// Contacts of a vCard file (2.1, 3.0, 4.0): one entry per e-mail address,
// or one with an empty address for a contact that has none; file order.
// Values that are not mail addresses are not taken as addresses.
QList<Contact> ReadVCards(const QByteArray& bytes);
// Contacts of a CSV export with a header row; the name and e-mail columns
// are found by their headers (the common address-book exports), and only
// values that are mail addresses are taken from the latter.
QList<Contact> ReadContactsCsv(const QByteArray& bytes);
// Either of the above, by content.
QList<Contact> ReadContacts(const QByteArray& bytes);

// Appends each address that is not empty and not equal, ignoring ASCII
// case, to an entry already there. Returns how many were appended.
int AddSafeAddresses(const QStringList& addresses, QStringList& safeList);
