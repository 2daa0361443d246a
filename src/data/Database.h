#pragma once

#include "data/Pop3Account.h"

#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QStringList>

// Everything the user keeps: the accounts in bar order, the three rule lists
// and three reserved lists that are only carried through the file.
class CUserDatabase
{
public:
    static constexpr char kSignature[] = "Quillon, Inc. -- Mailbrake";

    enum class LoadResult {
        Loaded,   // the whole file was read
        Missing,  // no file, or it cannot be opened: nothing loaded
        Foreign,  // another program's file: nothing loaded
        Damaged,  // cut short or corrupt: what was read before the damage stays
    };

    QList<CPop3Account> m_arrAccounts;
    QStringList m_arrBlockedSubjects;
    QStringList m_arrBlacklist;
    QStringList m_arrSafeList;
    // Each entry exactly as the file held it (length prefix included): the
    // program never reads these, so it never re-encodes them either.
    QByteArrayList m_arrReserved1;
    QByteArrayList m_arrReserved2;
    QByteArrayList m_arrReserved3;

    QByteArray ToBytes() const;
    // Reads into the containers, which the caller hands over empty. Records
    // are read one by one: a damaged file keeps every complete account and
    // list entry before the damage, whatever count the file announced.
    LoadResult FromBytes(const QByteArray& data);

    LoadResult Load(const QString& path);
    // Writes the whole file through a temporary file in the same folder and
    // replaces the old one only once everything is on disk, so a failed save
    // leaves the previous database as it was. The file is private to its owner.
    bool Save(const QString& path, QString* error = nullptr) const;

    // Load (false) or save (true) the database at DatabasePath().
    bool LoadSaveDatabase(bool bSave);

    bool operator==(const CUserDatabase&) const = default;

    // Keeps a file that did not load completely beside itself, so that the
    // next save cannot destroy what could not be read: PATH.damaged, or
    // PATH.damaged.N when that exists. Gives the name used, empty on failure.
    static QString SetAsideCopy(const QString& path);

private:
    QList<QStringList*> RuleLists();
    QList<const QStringList*> RuleLists() const;
    QList<QByteArrayList*> ReservedLists();
    QList<const QByteArrayList*> ReservedLists() const;
};

// Where the database lives for an executable: its path with the extension
// replaced by "db", or with ".db" appended when its file name has none.
QString DatabasePathFor(const QString& executablePath);

// The database of this run: $MAILBRAKE_DB when set; otherwise beside the
// executable, or in the per-user data folder when that folder is read-only.
QString DatabasePath();
