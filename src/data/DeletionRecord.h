#pragma once

#include "data/SqliteFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSqlQuery>
#include <QString>

// One message the program deleted, or is about to delete.
struct CDeletionEntry
{
    // Whether the server made the deletion final.
    enum class State {
        Pending = 0,     // recorded, DELE not yet confirmed by QUIT
        Confirmed = 1,   // the server confirmed QUIT: the message is gone
        Unconfirmed = 2, // DELE accepted but QUIT never confirmed
        Restored = 3,    // moved back to the inbox from the record
    };
    // What became of the whole message.
    enum class Copy {
        None = 0,     // keeping copies was turned off
        Kept = 1,     // a copy is kept with the entry
        TooLarge = 2, // larger than kMaxCopyBytes: not kept
        Expired = 3,  // kept, and pruned after kCopyDays
    };

    qint64 id = 0;
    QDateTime time; // when it was recorded
    QString account;
    QString server;
    QByteArray uid;
    QString subject;
    QString sender;
    QString date;
    qint64 size = 0;
    QString reason;
    State state = State::Pending;
    Copy copy = Copy::None;
    // An IMAP message moved rather than deleted: the folder as the server
    // names it and as it is shown, its "UIDVALIDITY.UID" there when the
    // server said (COPYUID), and its Message-ID to find it when not.
    QByteArray folder;
    QString folderShown;
    QByteArray folderUid;
    QByteArray messageId;

    bool WasMoved() const { return !folder.isEmpty(); }
};

// The record of every deletion, with the kept copies, in an SQLite database
// of its own in the per-user data folder (never in the account database).
// Each entry is written before its DELE goes out and updated once the
// session ends. A file that is not a sound database is renamed aside and
// reported; a fresh record starts beside it, so nothing is silently emptied.
class CDeletionRecord
{
public:
    static constexpr int kEntryDays = 90;
    static constexpr int kCopyDays = 30;
    // Whole messages above this are not kept: the record says so instead.
    static constexpr qint64 kMaxCopyBytes = 2 * 1024 * 1024;

    // The record in the per-user data folder.
    static QString DefaultPath();

    // Opens (creating when missing) the record at `path` and prunes what has
    // outlived kEntryDays and kCopyDays.
    explicit CDeletionRecord(const QString& path = DefaultPath());
    ~CDeletionRecord();

    const QString& Path() const { return m_file.Path(); }
    bool IsOpen() const { return m_file.IsOpen(); }
    // Why the record cannot be used, or that a damaged one was set aside;
    // empty when all is well.
    const QString& Problem() const { return m_file.Problem(); }
    // Where a damaged record was moved, or empty.
    const QString& SetAsidePath() const { return m_file.SetAsidePath(); }
    // The Qt SQL connection, for views that read the record.
    const QString& ConnectionName() const { return m_file.ConnectionName(); }

    // Entries written together: all of them or none.
    bool Begin() { return m_file.Begin(); }
    bool Commit() { return m_file.Commit(); }
    void Rollback() { m_file.Rollback(); }
    // Adds an entry with its copy (empty when none is kept); sets entry.id.
    bool Add(CDeletionEntry& entry, const QByteArray& copy = QByteArray());
    bool SetState(const QList<qint64>& ids, CDeletionEntry::State state);
    // Where a moved message now is in its folder ("UIDVALIDITY.UID").
    bool SetFolderUid(qint64 id, const QByteArray& folderUid);
    // Takes back entries of messages that were not deleted after all.
    bool Remove(const QList<qint64>& ids);
    // Drops entries older than kEntryDays and copies older than kCopyDays.
    bool Prune(const QDateTime& now);

    // Newest first. `search` matches subject or sender anywhere, `account`
    // exactly; empty means any. At most `limit` entries (all when < 0).
    QList<CDeletionEntry> Entries(const QString& search = QString(), const QString& account = QString(),
                                  int limit = -1) const;
    // The same selection as a query, for a view that fetches as it scrolls.
    // Columns: id, time, account, server, uid, subject, sender, date, size,
    // reason, state, copy, folder, folderShown, folderUid, messageId.
    QSqlQuery Select(const QString& search, const QString& account, int limit = -1) const;
    QStringList Accounts() const;
    QByteArray CopyOf(qint64 id) const;
    // One entry by id; id 0 when there is none.
    CDeletionEntry Entry(qint64 id) const;
    // The last storage error, in words.
    const QString& LastError() const { return m_file.LastError(); }

private:
    CSqliteFile m_file;
};

namespace recordtext {
inline const QString kCannotOpen = QStringLiteral("無法開啟刪除紀錄：%1");
inline const QString kSetAside = QStringLiteral("刪除紀錄已損壞，已另存為 %1，並建立新的紀錄。");
} // namespace recordtext
