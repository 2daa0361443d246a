#include "data/DeletionRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <atomic>

namespace {

QSqlQuery Prepared(const QString& connection, const QString& text)
{
    QSqlQuery query(QSqlDatabase::database(connection, false));
    query.prepare(text);
    return query;
}

// A LIKE pattern that finds `text` anywhere, its own % and _ taken literally.
QString ContainsPattern(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'\\')
            escaped.append(u'\\');
        escaped.append(c);
    }
    return u'%' + escaped + u'%';
}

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
    return entry;
}

} // namespace

QString CDeletionRecord::DefaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/deletions.sqlite");
}

CDeletionRecord::CDeletionRecord(const QString& path) : m_strPath(path)
{
    static std::atomic<int> serial{0};
    m_strConnection = QStringLiteral("mailbrake-record-%1").arg(++serial);
    if (Open())
        Prune(QDateTime::currentDateTime());
}

CDeletionRecord::~CDeletionRecord()
{
    Close();
}

void CDeletionRecord::Close()
{
    if (QSqlDatabase::contains(m_strConnection)) {
        QSqlDatabase::database(m_strConnection, false).close();
        QSqlDatabase::removeDatabase(m_strConnection);
    }
    m_bOpen = false;
}

bool CDeletionRecord::Fail(const QString& what)
{
    m_strLastError = what;
    return false;
}

bool CDeletionRecord::Open()
{
    const QFileInfo file(m_strPath);
    if (!QDir().mkpath(file.absolutePath())) {
        m_strProblem = recordtext::kCannotOpen.arg(QStringLiteral("無法建立資料夾 %1").arg(file.absolutePath()));
        return false;
    }
    const bool existed = file.exists();
    if (!existed) {
        // Kept copies are the user's mail: the file is the user's alone.
        QFile empty(m_strPath);
        if (!empty.open(QIODevice::WriteOnly)
            || !empty.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            m_strProblem = recordtext::kCannotOpen.arg(empty.errorString());
            return false;
        }
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool opened = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_strConnection);
            db.setDatabaseName(m_strPath);
            opened = db.open();
            if (!opened)
                m_strProblem = recordtext::kCannotOpen.arg(db.lastError().text());
        }
        if (!opened) {
            Close();
            return false;
        }
        if (IsSound() && CreateSchema()) {
            m_bOpen = true;
            return true;
        }
        Close();
        if (attempt > 0 || !existed) {
            m_strProblem = recordtext::kCannotOpen.arg(m_strLastError);
            return false;
        }
        // Damaged: move it aside with its journal, and start afresh.
        const QString aside = m_strPath + QStringLiteral(".damaged-")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        if (!QFile::rename(m_strPath, aside)) {
            m_strProblem = recordtext::kCannotOpen.arg(m_strLastError);
            return false;
        }
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            if (QFile::exists(m_strPath + QLatin1String(suffix)))
                QFile::rename(m_strPath + QLatin1String(suffix), aside + QLatin1String(suffix));
        }
        m_strSetAside = aside;
        m_strProblem = recordtext::kSetAside.arg(aside);
    }
    return false;
}

bool CDeletionRecord::IsSound()
{
    QSqlQuery check(QSqlDatabase::database(m_strConnection, false));
    if (!check.exec(QStringLiteral("PRAGMA quick_check")) || !check.next())
        return Fail(check.lastError().text());
    const QString verdict = check.value(0).toString();
    if (verdict != QLatin1String("ok"))
        return Fail(verdict);
    return true;
}

bool CDeletionRecord::CreateSchema()
{
    QSqlDatabase db = QSqlDatabase::database(m_strConnection, false);
    const QString statements[] = {
        QStringLiteral("PRAGMA foreign_keys = ON"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS deletions ("
                       "id INTEGER PRIMARY KEY, time INTEGER NOT NULL, account TEXT NOT NULL, "
                       "server TEXT NOT NULL, uid BLOB, subject TEXT, sender TEXT, date TEXT, "
                       "size INTEGER, reason TEXT, state INTEGER NOT NULL, copy INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS deletions_time ON deletions(time)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS copies ("
                       "id INTEGER PRIMARY KEY REFERENCES deletions(id) ON DELETE CASCADE, "
                       "message BLOB NOT NULL)"),
    };
    for (const QString& statement : statements) {
        QSqlQuery query(db);
        if (!query.exec(statement))
            return Fail(query.lastError().text());
    }
    // A table of another shape (a newer program's, say) is not ours to write.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT id, time, account, server, uid, subject, sender, date, size, "
                                   "reason, state, copy FROM deletions LIMIT 0")))
        return Fail(probe.lastError().text());
    return true;
}

bool CDeletionRecord::Begin()
{
    if (!m_bOpen)
        return Fail(m_strProblem);
    QSqlDatabase db = QSqlDatabase::database(m_strConnection, false);
    return db.transaction() || Fail(db.lastError().text());
}

bool CDeletionRecord::Commit()
{
    QSqlDatabase db = QSqlDatabase::database(m_strConnection, false);
    if (db.commit())
        return true;
    Fail(db.lastError().text());
    db.rollback();
    return false;
}

void CDeletionRecord::Rollback()
{
    QSqlDatabase::database(m_strConnection, false).rollback();
}

bool CDeletionRecord::Add(CDeletionEntry& entry, const QByteArray& copy)
{
    if (!m_bOpen)
        return Fail(m_strProblem);
    if (!entry.time.isValid())
        entry.time = QDateTime::currentDateTime();
    if (!copy.isEmpty())
        entry.copy = CDeletionEntry::Copy::Kept;
    QSqlQuery insert = Prepared(m_strConnection,
        QStringLiteral("INSERT INTO deletions (time, account, server, uid, subject, sender, date, size, "
                       "reason, state, copy) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QVariant values[] = {
        entry.time.toMSecsSinceEpoch(), entry.account, entry.server, entry.uid, entry.subject,
        entry.sender, entry.date, entry.size, entry.reason, int(entry.state), int(entry.copy),
    };
    for (const QVariant& value : values)
        insert.addBindValue(value);
    if (!insert.exec())
        return Fail(insert.lastError().text());
    entry.id = insert.lastInsertId().toLongLong();
    if (copy.isEmpty())
        return true;
    QSqlQuery keep = Prepared(m_strConnection, QStringLiteral("INSERT INTO copies (id, message) VALUES (?, ?)"));
    keep.addBindValue(entry.id);
    keep.addBindValue(copy);
    return keep.exec() || Fail(keep.lastError().text());
}

bool CDeletionRecord::SetState(const QList<qint64>& ids, CDeletionEntry::State state)
{
    if (!m_bOpen)
        return Fail(m_strProblem);
    QSqlQuery update = Prepared(m_strConnection, QStringLiteral("UPDATE deletions SET state = ? WHERE id = ?"));
    for (qint64 id : ids) {
        update.bindValue(0, int(state));
        update.bindValue(1, id);
        if (!update.exec())
            return Fail(update.lastError().text());
    }
    return true;
}

bool CDeletionRecord::Remove(const QList<qint64>& ids)
{
    if (!m_bOpen)
        return Fail(m_strProblem);
    QSqlQuery remove = Prepared(m_strConnection, QStringLiteral("DELETE FROM deletions WHERE id = ?"));
    for (qint64 id : ids) {
        remove.bindValue(0, id);
        if (!remove.exec())
            return Fail(remove.lastError().text());
    }
    return true;
}

bool CDeletionRecord::Prune(const QDateTime& now)
{
    if (!m_bOpen)
        return Fail(m_strProblem);
    const qint64 entryCut = now.addDays(-kEntryDays).toMSecsSinceEpoch();
    const qint64 copyCut = now.addDays(-kCopyDays).toMSecsSinceEpoch();
    const std::pair<QString, qint64> steps[] = {
        {QStringLiteral("DELETE FROM deletions WHERE time < ?"), entryCut},
        {QStringLiteral("DELETE FROM copies WHERE id IN (SELECT id FROM deletions WHERE time < ?)"), copyCut},
        {QStringLiteral("UPDATE deletions SET copy = 3 WHERE copy = 1 AND time < ?"), copyCut},
    };
    if (!Begin())
        return false;
    for (const auto& [text, cut] : steps) {
        QSqlQuery query = Prepared(m_strConnection, text);
        query.addBindValue(cut);
        if (!query.exec()) {
            Fail(query.lastError().text());
            Rollback();
            return false;
        }
    }
    return Commit();
}

QList<CDeletionEntry> CDeletionRecord::Entries(const QString& search, const QString& account, int limit) const
{
    QList<CDeletionEntry> entries;
    if (!m_bOpen)
        return entries;
    QSqlQuery query = Select(search, account, limit);
    while (query.isActive() && query.next())
        entries.append(EntryFrom(query));
    return entries;
}

QSqlQuery CDeletionRecord::Select(const QString& search, const QString& account, int limit) const
{
    QString text = QStringLiteral("SELECT id, time, account, server, uid, subject, sender, date, size, reason, "
                                  "state, copy FROM deletions WHERE 1");
    if (!search.isEmpty())
        text += QStringLiteral(" AND (subject LIKE ? ESCAPE '\\' OR sender LIKE ? ESCAPE '\\')");
    if (!account.isEmpty())
        text += QStringLiteral(" AND account = ?");
    text += QStringLiteral(" ORDER BY time DESC, id DESC LIMIT ?");
    QSqlQuery query = Prepared(m_strConnection, text);
    if (!search.isEmpty()) {
        query.addBindValue(ContainsPattern(search));
        query.addBindValue(ContainsPattern(search));
    }
    if (!account.isEmpty())
        query.addBindValue(account);
    query.addBindValue(limit);
    query.exec();
    return query;
}

QStringList CDeletionRecord::Accounts() const
{
    QStringList accounts;
    if (!m_bOpen)
        return accounts;
    QSqlQuery query(QSqlDatabase::database(m_strConnection, false));
    if (query.exec(QStringLiteral("SELECT DISTINCT account FROM deletions ORDER BY account"))) {
        while (query.next())
            accounts.append(query.value(0).toString());
    }
    return accounts;
}

QByteArray CDeletionRecord::CopyOf(qint64 id) const
{
    if (!m_bOpen)
        return {};
    QSqlQuery query = Prepared(m_strConnection, QStringLiteral("SELECT message FROM copies WHERE id = ?"));
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return {};
    return query.value(0).toByteArray();
}
