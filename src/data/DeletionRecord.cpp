/*
 * Keeps the record of deleted and moved messages in SQLite tables. The deletions table holds one
 * row per entry. The copies and places tables hold optional rows that share the entry's id and go
 * with it through ON DELETE CASCADE. Add writes the rows, SetState, SetFolderUid and Remove change
 * them, and Prune trims by age. Entries, Select, Entry, CopyOf and Accounts read them, with Select
 * and Entry using kSelectEntries and EntryFrom. Every method checks IsOpen first; the writers
 * return m_file.Fail on any error.
 */
#include "data/DeletionRecord.h"

#include <QSqlError>
#include <QStandardPaths>
#include <QVariant>

namespace {

// A LIKE pattern that finds `text` anywhere, its own % and _ taken literally.
QString ContainsPattern(const QString& text)
{
    // Backslash is the escape character named in Select's ESCAPE clause, so it is escaped too. For
    // example, "50%_off" becomes "%50\%\_off%".
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'\\')
            escaped.append(u'\\');
        escaped.append(c);
    }
    return u'%' + escaped + u'%';
}

// The columns EntryFrom reads, in its order.
const QString kSelectEntries =
    QStringLiteral("SELECT d.id, time, account, server, uid, subject, sender, date, size, reason, state, copy, "
                   "p.folder, p.shown, p.folder_uid, p.message_id FROM deletions d LEFT JOIN places p ON p.id = d.id");

// Column indices follow kSelectEntries. For an entry that was not moved, the LEFT JOIN gives null
// place columns, which come back as empty values, so WasMoved is false.
CDeletionEntry EntryFrom(const QSqlQuery& query)
{
    CDeletionEntry entry;
    entry.id = query.value(0).toLongLong();
    entry.time = QDateTime::fromMSecsSinceEpoch(query.value(1).toLongLong());
    entry.account = query.value(2).toString();
    entry.server = query.value(3).toString();
    entry.uid = query.value(4).toByteArray();
    entry.subject = query.value(5).toString();
    entry.sender = query.value(6).toString();
    entry.date = query.value(7).toString();
    entry.size = query.value(8).toLongLong();
    entry.reason = query.value(9).toString();
    entry.state = CDeletionEntry::State(query.value(10).toInt());
    entry.copy = CDeletionEntry::Copy(query.value(11).toInt());
    entry.folder = query.value(12).toByteArray();
    entry.folderShown = query.value(13).toString();
    entry.folderUid = query.value(14).toByteArray();
    entry.messageId = query.value(15).toByteArray();
    return entry;
}

} // namespace

QString CDeletionRecord::DefaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/deletions.sqlite");
}

CDeletionRecord::CDeletionRecord(const QString& path)
    : m_file(path, QStringLiteral("mailbrake-record"),
             {QStringLiteral("PRAGMA foreign_keys = ON"),
              QStringLiteral("CREATE TABLE IF NOT EXISTS deletions ("
                             "id INTEGER PRIMARY KEY, time INTEGER NOT NULL, account TEXT NOT NULL, "
                             "server TEXT NOT NULL, uid BLOB, subject TEXT, sender TEXT, date TEXT, "
                             "size INTEGER, reason TEXT, state INTEGER NOT NULL, copy INTEGER NOT NULL)"),
              QStringLiteral("CREATE INDEX IF NOT EXISTS deletions_time ON deletions(time)"),
              QStringLiteral("CREATE TABLE IF NOT EXISTS copies ("
                             "id INTEGER PRIMARY KEY REFERENCES deletions(id) ON DELETE CASCADE, "
                             "message BLOB NOT NULL)"),
              // Where moved IMAP messages went; a table of its own, so that
              // records written before it simply have none.
              QStringLiteral("CREATE TABLE IF NOT EXISTS places ("
                             "id INTEGER PRIMARY KEY REFERENCES deletions(id) ON DELETE CASCADE, "
                             "folder BLOB NOT NULL, shown TEXT, folder_uid BLOB, message_id BLOB)")},
             QStringLiteral("SELECT id, time, account, server, uid, subject, sender, date, size, reason, state, copy "
                            "FROM deletions LIMIT 0"),
             {recordtext::kCannotOpen, recordtext::kSetAside})
{
    // Pruning runs only on a record that opened.
    if (m_file.IsOpen())
        Prune(QDateTime::currentDateTime());
}

CDeletionRecord::~CDeletionRecord() = default;

bool CDeletionRecord::Add(CDeletionEntry& entry, const QByteArray& copy)
{
    if (!m_file.IsOpen())
        return m_file.Fail(m_file.Problem());
    // A time set by the caller is kept as it is.
    if (!entry.time.isValid())
        entry.time = QDateTime::currentDateTime();
    // A non-empty copy always marks the entry Kept, whatever the caller set.
    if (!copy.isEmpty())
        entry.copy = CDeletionEntry::Copy::Kept;
    QSqlQuery insert = m_file.Prepared(QStringLiteral("INSERT INTO deletions (time, account, server, uid, subject, sender, date, size, "
                       "reason, state, copy) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QVariant values[] = {
        entry.time.toMSecsSinceEpoch(), entry.account, entry.server, entry.uid, entry.subject,
        entry.sender, entry.date, entry.size, entry.reason, int(entry.state), int(entry.copy),
    };
    for (const QVariant& value : values)
        insert.addBindValue(value);
    if (!insert.exec())
        return m_file.Fail(insert.lastError().text());
    // The new row id is also the key of the entry's places and copies rows.
    entry.id = insert.lastInsertId().toLongLong();
    // A places row is written only when a folder is set.
    if (entry.WasMoved()) {
        QSqlQuery place = m_file.Prepared(
            QStringLiteral("INSERT INTO places (id, folder, shown, folder_uid, message_id) VALUES (?, ?, ?, ?, ?)"));
        for (const QVariant& value : {QVariant(entry.id), QVariant(entry.folder), QVariant(entry.folderShown),
                                      QVariant(entry.folderUid), QVariant(entry.messageId)})
            place.addBindValue(value);
        if (!place.exec())
            return m_file.Fail(place.lastError().text());
    }
    if (copy.isEmpty())
        return true;
    QSqlQuery keep = m_file.Prepared(QStringLiteral("INSERT INTO copies (id, message) VALUES (?, ?)"));
    keep.addBindValue(entry.id);
    keep.addBindValue(copy);
    // The entry row stays if this insert fails; callers wrap Add in Begin and Commit when they
    // need all or nothing.
    return keep.exec() || m_file.Fail(keep.lastError().text());
}

bool CDeletionRecord::SetState(const QList<qint64>& ids, CDeletionEntry::State state)
{
    if (!m_file.IsOpen())
        return m_file.Fail(m_file.Problem());
    // One statement is rebound for each id. The loop stops at the first failure, and updates
    // already made remain unless a transaction is open. An empty list returns true.
    QSqlQuery update = m_file.Prepared(QStringLiteral("UPDATE deletions SET state = ? WHERE id = ?"));
    for (qint64 id : ids) {
        update.bindValue(0, int(state));
        update.bindValue(1, id);
        if (!update.exec())
            return m_file.Fail(update.lastError().text());
    }
    return true;
}

bool CDeletionRecord::SetFolderUid(qint64 id, const QByteArray& folderUid)
{
    if (!m_file.IsOpen())
        return m_file.Fail(m_file.Problem());
    // For an entry with no places row, this changes nothing and still returns true.
    QSqlQuery update = m_file.Prepared(QStringLiteral("UPDATE places SET folder_uid = ? WHERE id = ?"));
    update.addBindValue(folderUid);
    update.addBindValue(id);
    return update.exec() || m_file.Fail(update.lastError().text());
}

bool CDeletionRecord::Remove(const QList<qint64>& ids)
{
    if (!m_file.IsOpen())
        return m_file.Fail(m_file.Problem());
    // The cascades also delete the entry's copy and place.
    QSqlQuery remove = m_file.Prepared(QStringLiteral("DELETE FROM deletions WHERE id = ?"));
    for (qint64 id : ids) {
        remove.bindValue(0, id);
        if (!remove.exec())
            return m_file.Fail(remove.lastError().text());
    }
    return true;
}

bool CDeletionRecord::Prune(const QDateTime& now)
{
    if (!m_file.IsOpen())
        return m_file.Fail(m_file.Problem());
    // For example, a Prune at a given moment cuts entries older than 90 days before it, and copies
    // older than 30 days.
    const qint64 entryCut = now.addDays(-kEntryDays).toMSecsSinceEpoch();
    const qint64 copyCut = now.addDays(-kCopyDays).toMSecsSinceEpoch();
    // The first step removes old entries, and the cascade removes their copies with them. The next
    // two steps drop copies past kCopyDays and change Copy::Kept (1) to Copy::Expired (3).
    const std::pair<QString, qint64> steps[] = {
        {QStringLiteral("DELETE FROM deletions WHERE time < ?"), entryCut},
        {QStringLiteral("DELETE FROM copies WHERE id IN (SELECT id FROM deletions WHERE time < ?)"), copyCut},
        {QStringLiteral("UPDATE deletions SET copy = 3 WHERE copy = 1 AND time < ?"), copyCut},
    };
    // The three steps run in one transaction: a failed step rolls back all of them.
    if (!Begin())
        return false;
    for (const auto& [text, cut] : steps) {
        QSqlQuery query = m_file.Prepared(text);
        query.addBindValue(cut);
        if (!query.exec()) {
            m_file.Fail(query.lastError().text());
            Rollback();
            return false;
        }
    }
    return Commit();
}

QList<CDeletionEntry> CDeletionRecord::Entries(const QString& search, const QString& account, int limit) const
{
    QList<CDeletionEntry> entries;
    if (!m_file.IsOpen())
        return entries;
    QSqlQuery query = Select(search, account, limit);
    // A failed exec in Select leaves the query inactive, so the result is an empty list.
    while (query.isActive() && query.next())
        entries.append(EntryFrom(query));
    return entries;
}

QSqlQuery CDeletionRecord::Select(const QString& search, const QString& account, int limit) const
{
    // "WHERE 1" lets each filter that follows begin with AND.
    QString text = kSelectEntries + QStringLiteral(" WHERE 1");
    if (!search.isEmpty())
        text += QStringLiteral(" AND (subject LIKE ? ESCAPE '\\' OR sender LIKE ? ESCAPE '\\')");
    if (!account.isEmpty())
        text += QStringLiteral(" AND account = ?");
    // The id breaks ties between equal times. A negative limit, such as the default -1, means no
    // limit in SQLite.
    text += QStringLiteral(" ORDER BY time DESC, d.id DESC LIMIT ?");
    QSqlQuery query = m_file.Prepared(text);
    // The bind order has to match the placeholders: both patterns, then the account, then the
    // limit.
    if (!search.isEmpty()) {
        query.addBindValue(ContainsPattern(search));
        query.addBindValue(ContainsPattern(search));
    }
    if (!account.isEmpty())
        query.addBindValue(account);
    query.addBindValue(limit);
    // The result of exec is not checked here; callers test isActive.
    query.exec();
    return query;
}

QStringList CDeletionRecord::Accounts() const
{
    QStringList accounts;
    if (!m_file.IsOpen())
        return accounts;
    QSqlQuery query(m_file.Database());
    if (query.exec(QStringLiteral("SELECT DISTINCT account FROM deletions ORDER BY account"))) {
        while (query.next())
            accounts.append(query.value(0).toString());
    }
    return accounts;
}

QByteArray CDeletionRecord::CopyOf(qint64 id) const
{
    if (!m_file.IsOpen())
        return {};
    QSqlQuery query = m_file.Prepared(QStringLiteral("SELECT message FROM copies WHERE id = ?"));
    query.addBindValue(id);
    // A missing copy and a failed query both return an empty array.
    if (!query.exec() || !query.next())
        return {};
    return query.value(0).toByteArray();
}

CDeletionEntry CDeletionRecord::Entry(qint64 id) const
{
    if (!m_file.IsOpen())
        return {};
    QSqlQuery query = m_file.Prepared(kSelectEntries + QStringLiteral(" WHERE d.id = ?"));
    query.addBindValue(id);
    // With no matching row, a default entry comes back, with id 0.
    if (!query.exec() || !query.next())
        return {};
    return EntryFrom(query);
}
