#include "data/SqliteFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QVariant>

#include <atomic>

CSqliteFile::CSqliteFile(const QString& path, const QString& connectionPrefix, const QStringList& schema,
                         const QString& probe, const Texts& texts)
    : m_strPath(path), m_texts(texts)
{
    // Shared by all instances and atomic, so two stores made with the same prefix still get
    // distinct names in Qt's global connection registry, such as "prefix-1" and "prefix-2".
    static std::atomic<int> serial{0};
    m_strConnection = QStringLiteral("%1-%2").arg(connectionPrefix).arg(++serial);
    Open(schema, probe);
}

CSqliteFile::~CSqliteFile()
{
    Close();
}

void CSqliteFile::Close()
{
    // Close runs from the destructor and after failed attempts, so it must accept a connection
    // that was never added; removing the name frees it for the next addDatabase.
    if (QSqlDatabase::contains(m_strConnection)) {
        QSqlDatabase::database(m_strConnection, false).close();
        QSqlDatabase::removeDatabase(m_strConnection);
    }
    m_bOpen = false;
}

bool CSqliteFile::Fail(const QString& what)
{
    m_strLastError = what;
    return false;
}

QSqlQuery CSqliteFile::Prepared(const QString& text) const
{
    QSqlQuery query(Database());
    query.prepare(text);
    return query;
}

bool CSqliteFile::Run(QSqlQuery& query)
{
    // Fail runs only when exec returns false, and its false becomes the result.
    return query.exec() || Fail(query.lastError().text());
}

bool CSqliteFile::Open(const QStringList& schema, const QString& probe)
{
    const QFileInfo file(m_strPath);
    if (!QDir().mkpath(file.absolutePath())) {
        m_strProblem = m_texts.cannotOpen.arg(QStringLiteral("無法建立資料夾 %1").arg(file.absolutePath()));
        return false;
    }
    const bool existed = file.exists();
    if (!existed) {
        // What the stores hold is the user's own: the file is theirs alone.
        QFile empty(m_strPath);
        if (!empty.open(QIODevice::WriteOnly)
            || !empty.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            m_strProblem = m_texts.cannotOpen.arg(empty.errorString());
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
                m_strProblem = m_texts.cannotOpen.arg(db.lastError().text());
        }
        if (!opened) {
            Close();
            return false;
        }
        bool ready = IsSound();
        for (qsizetype i = 0; ready && i < schema.size(); ++i) {
            QSqlQuery query(Database());
            ready = query.exec(schema[i]) || Fail(query.lastError().text());
        }
        if (ready && !probe.isEmpty()) {
            // A table of another shape (a newer program's, say) is not ours to write.
            QSqlQuery query(Database());
            ready = query.exec(probe) || Fail(query.lastError().text());
        }
        if (ready) {
            m_bOpen = true;
            return true;
        }
        Close();
        // A file created just now holds nothing worth keeping, and failing a second time means the
        // fresh file is unusable too, so both cases give up.
        if (attempt > 0 || !existed) {
            m_strProblem = m_texts.cannotOpen.arg(m_strLastError);
            return false;
        }
        // Damaged: move it aside with its journal, and start afresh.
        const QString aside = m_strPath + QStringLiteral(".damaged-")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        if (!QFile::rename(m_strPath, aside)) {
            m_strProblem = m_texts.cannotOpen.arg(m_strLastError);
            return false;
        }
        // The companion files follow under the same suffixes, so a leftover journal is not applied
        // to the fresh file that takes the old name.
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            if (QFile::exists(m_strPath + QLatin1String(suffix)))
                QFile::rename(m_strPath + QLatin1String(suffix), aside + QLatin1String(suffix));
        }
        // If the second attempt succeeds, Open still returns true with m_strProblem saying where
        // the damaged file went, so the caller can tell the user.
        m_strSetAside = aside;
        m_strProblem = m_texts.setAside.arg(aside);
    }
    return false;
}

bool CSqliteFile::IsSound()
{
    QSqlQuery check(Database());
    // quick_check answers with a single "ok" row when it finds nothing; otherwise its first row
    // describes a problem and becomes the reason.
    if (!check.exec(QStringLiteral("PRAGMA quick_check")) || !check.next())
        return Fail(check.lastError().text());
    const QString verdict = check.value(0).toString();
    if (verdict != QLatin1String("ok"))
        return Fail(verdict);
    return true;
}

bool CSqliteFile::Begin()
{
    // A store that failed to open refuses every transaction, handing back the reason it could not
    // be opened.
    if (!m_bOpen)
        return Fail(m_strProblem);
    QSqlDatabase db = Database();
    return db.transaction() || Fail(db.lastError().text());
}

bool CSqliteFile::Commit()
{
    QSqlDatabase db = Database();
    if (db.commit())
        return true;
    // The failed transaction is rolled back so the connection is not left inside it; the commit's
    // own error is kept first.
    Fail(db.lastError().text());
    db.rollback();
    return false;
}

void CSqliteFile::Rollback()
{
    Database().rollback();
}
