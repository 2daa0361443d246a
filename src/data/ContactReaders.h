#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Contacts from the files address books export: vCard (2.1, 3.0, 4.0) and
// CSV with a header row, in UTF-8, UTF-16 or the old 8-bit sets.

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

// Whether a text is one bare mail address (local@domain, no blanks).
bool IsMailAddress(const QString& text);
