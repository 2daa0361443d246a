#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

// An SQLite store of the program's own through Qt SQL, beside the account
// database: created for its owner only, checked when opened (PRAGMA
// quick_check, and a query that must work on the expected tables), and when
// damaged renamed aside with its journal and reported, a fresh one starting
// in its place: never silently emptied. Each instance has its own
// connection, used on the thread that made it.
class CSqliteFile
{
public:
    // The words of the store's problems: "%1" is the reason, or the name the
    // damaged file was given.
    struct Texts
    {
        QString cannotOpen;
        QString setAside;
    };

    // Opens (creating when missing) the store at `path`, runs `schema` (each
    // statement idempotent) and then `probe`.
    CSqliteFile(const QString& path, const QString& connectionPrefix, const QStringList& schema,
                const QString& probe, const Texts& texts);
    ~CSqliteFile();
    CSqliteFile(const CSqliteFile&) = delete;
    CSqliteFile& operator=(const CSqliteFile&) = delete;

    const QString& Path() const { return m_strPath; }
    bool IsOpen() const { return m_bOpen; }
    // Why the store cannot be used, or that a damaged one was set aside.
    const QString& Problem() const { return m_strProblem; }
    const QString& SetAsidePath() const { return m_strSetAside; }
    const QString& ConnectionName() const { return m_strConnection; }
    const QString& LastError() const { return m_strLastError; }

    QSqlDatabase Database() const { return QSqlDatabase::database(m_strConnection, false); }
    QSqlQuery Prepared(const QString& text) const;
    // Runs a prepared query; false, with the reason kept, when it fails.
    bool Run(QSqlQuery& query);
    // Notes a failure and returns false.
    bool Fail(const QString& what);

    // Writes that belong together: all of them or none.
    bool Begin();
    bool Commit();
    void Rollback();

private:
    bool Open(const QStringList& schema, const QString& probe);
    bool IsSound();
    void Close();

    QString m_strPath;
    QString m_strConnection;
    Texts m_texts;
    QString m_strProblem;
    QString m_strSetAside;
    QString m_strLastError;
    bool m_bOpen = false;
};
