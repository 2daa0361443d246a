#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Filling the rule lists in bulk: blocked subjects from a text file, safe
// senders from an address-book export. Pure text and list logic.

// A text file's lines as text: UTF-8 (with or without a byte-order mark)
// when it is valid UTF-8, code page 950 otherwise; UTF-16 with its mark.
QString DecodeTextFile(const QByteArray& bytes);

// Appends each line (trailing white space trimmed, blank lines skipped) that
// no entry already contains, ignoring ASCII letter case. Returns how many
// were appended.
int ImportSubjects(const QString& text, QStringList& blockedSubjects);

struct Contact
{
    QString name;
    QString email; // empty for a contact without one
    bool operator==(const Contact&) const = default;
};

// Contacts of a vCard file (2.1, 3.0, 4.0): one entry per e-mail address,
// or one with an empty address for a contact that has none; file order.
QList<Contact> ReadVCards(const QByteArray& bytes);
// Contacts of a CSV export with a header row; the name and e-mail columns
// are found by their headers (the common address-book exports).
QList<Contact> ReadContactsCsv(const QByteArray& bytes);
// Either of the above, by content.
QList<Contact> ReadContacts(const QByteArray& bytes);

// Appends each address that is not empty and not equal, ignoring ASCII
// case, to an entry already there. Returns how many were appended.
int AddSafeAddresses(const QStringList& addresses, QStringList& safeList);
