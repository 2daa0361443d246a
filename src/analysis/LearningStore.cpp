#include "analysis/LearningStore.h"

#include "analysis/TokenModel.h"

#include <QSqlError>
#include <QStandardPaths>
#include <QVariant>

namespace {

// Features are stored one per line: none of them holds a line break.
QString Joined(const QStringList& tokens)
{
    return tokens.join(u'\n');
}

} // namespace

QString CLearningStore::DefaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/learning.sqlite");
}

CLearningStore::CLearningStore(const QString& path)
    : m_file(path, QStringLiteral("mailbrake-learning"),
             {QStringLiteral("CREATE TABLE IF NOT EXISTS tokens (token TEXT PRIMARY KEY, spam INTEGER NOT NULL, "
                             "ham INTEGER NOT NULL) WITHOUT ROWID"),
              QStringLiteral("CREATE TABLE IF NOT EXISTS totals (id INTEGER PRIMARY KEY CHECK (id = 1), "
                             "spam INTEGER NOT NULL, ham INTEGER NOT NULL)"),
              QStringLiteral("INSERT OR IGNORE INTO totals (id, spam, ham) VALUES (1, 0, 0)"),
              QStringLiteral("CREATE TABLE IF NOT EXISTS lessons (account TEXT NOT NULL, uid BLOB NOT NULL, "
                             "spam INTEGER NOT NULL, tokens TEXT NOT NULL, PRIMARY KEY (account, uid))"),
              QStringLiteral("CREATE TABLE IF NOT EXISTS agreements (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "agreed INTEGER NOT NULL)")},
             QStringLiteral("SELECT t.token, t.spam, t.ham, s.spam, s.ham, l.account, l.uid, l.spam, l.tokens, a.agreed "
                            "FROM tokens t, totals s, lessons l, agreements a LIMIT 0"),
             {learningtext::kCannotOpen, learningtext::kSetAside})
{
}

bool CLearningStore::Load(CTokenModel& model)
{
    model.Clear();
    if (!m_file.IsOpen())
        return m_file.Fail(m_file.Problem());
    QSqlQuery totals = m_file.Prepared(QStringLiteral("SELECT spam, ham FROM totals WHERE id = 1"));
    if (!m_file.Run(totals))
        return false;
    if (totals.next())
        model.SetTotals(totals.value(0).toInt(), totals.value(1).toInt());
    QSqlQuery tokens = m_file.Prepared(QStringLiteral("SELECT token, spam, ham FROM tokens"));
    tokens.setForwardOnly(true);
    if (!m_file.Run(tokens))
        return false;
    while (tokens.next())
        model.Set(tokens.value(0).toString(), {tokens.value(1).toInt(), tokens.value(2).toInt()});
    return true;
}

bool CLearningStore::Apply(const QStringList& tokens, bool spam, int times)
{
    QSqlQuery upsert = m_file.Prepared(
        QStringLiteral("INSERT INTO tokens (token, spam, ham) VALUES (?, max(0, ?), max(0, ?)) "
                       "ON CONFLICT (token) DO UPDATE SET spam = max(0, spam + excluded.spam + ?), "
                       "ham = max(0, ham + excluded.ham + ?)"));
    // excluded.* is already clamped at 0: a negative change comes in through
    // the last two values instead.
    const int added = times > 0 ? times : 0;
    const int taken = times < 0 ? times : 0;
    QSqlQuery drop = m_file.Prepared(QStringLiteral("DELETE FROM tokens WHERE token = ? AND spam = 0 AND ham = 0"));
    for (const QString& token : tokens) {
        upsert.bindValue(0, token);
        upsert.bindValue(1, spam ? added : 0);
        upsert.bindValue(2, spam ? 0 : added);
        upsert.bindValue(3, spam ? taken : 0);
        upsert.bindValue(4, spam ? 0 : taken);
        if (!m_file.Run(upsert))
            return false;
        if (times < 0) {
            drop.bindValue(0, token);
            if (!m_file.Run(drop))
                return false;
        }
    }
    QSqlQuery totals = m_file.Prepared(spam ? QStringLiteral("UPDATE totals SET spam = max(0, spam + ?) WHERE id = 1")
                                            : QStringLiteral("UPDATE totals SET ham = max(0, ham + ?) WHERE id = 1"));
    totals.addBindValue(times);
    return m_file.Run(totals);
}

std::optional<bool> CLearningStore::LessonOf(const QString& account, const QByteArray& uid) const
{
    if (!m_file.IsOpen())
        return std::nullopt;
    QSqlQuery query = m_file.Prepared(QStringLiteral("SELECT spam FROM lessons WHERE account = ? AND uid = ?"));
    query.addBindValue(account);
    query.addBindValue(uid);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return query.value(0).toInt() != 0;
}

bool CLearningStore::Teach(const QString& account, const QByteArray& uid, const QStringList& tokens, bool spam,
                           CTokenModel& model)
{
    if (!m_file.Begin())
        return false;
    QSqlQuery old = m_file.Prepared(QStringLiteral("SELECT spam, tokens FROM lessons WHERE account = ? AND uid = ?"));
    old.addBindValue(account);
    old.addBindValue(uid);
    if (!m_file.Run(old)) {
        m_file.Rollback();
        return false;
    }
    std::optional<std::pair<bool, QStringList>> previous;
    if (old.next())
        previous = std::pair{old.value(0).toInt() != 0, old.value(1).toString().split(u'\n', Qt::SkipEmptyParts)};
    old.finish();
    if (previous && previous->first == spam) {
        m_file.Rollback();
        return true; // learnt once
    }
    QSqlQuery lesson = m_file.Prepared(
        QStringLiteral("INSERT OR REPLACE INTO lessons (account, uid, spam, tokens) VALUES (?, ?, ?, ?)"));
    lesson.addBindValue(account);
    lesson.addBindValue(uid);
    lesson.addBindValue(spam ? 1 : 0);
    lesson.addBindValue(Joined(tokens));
    const bool written = (!previous || Apply(previous->second, previous->first, -1)) && Apply(tokens, spam, 1)
        && m_file.Run(lesson) && m_file.Commit();
    if (!written) {
        m_file.Rollback();
        return false;
    }
    if (previous)
        model.Learn(previous->second, previous->first, -1);
    model.Learn(tokens, spam);
    return true;
}

bool CLearningStore::Forget(const QString& account, const QByteArray& uid, CTokenModel& model)
{
    if (!m_file.Begin())
        return false;
    QSqlQuery old = m_file.Prepared(QStringLiteral("SELECT spam, tokens FROM lessons WHERE account = ? AND uid = ?"));
    old.addBindValue(account);
    old.addBindValue(uid);
    if (!m_file.Run(old) || !old.next()) {
        m_file.Rollback();
        return old.isActive();
    }
    const bool spam = old.value(0).toInt() != 0;
    const QStringList tokens = old.value(1).toString().split(u'\n', Qt::SkipEmptyParts);
    old.finish();
    QSqlQuery remove = m_file.Prepared(QStringLiteral("DELETE FROM lessons WHERE account = ? AND uid = ?"));
    remove.addBindValue(account);
    remove.addBindValue(uid);
    if (!Apply(tokens, spam, -1) || !m_file.Run(remove) || !m_file.Commit()) {
        m_file.Rollback();
        return false;
    }
    model.Learn(tokens, spam, -1);
    return true;
}

bool CLearningStore::ForgetAll(CTokenModel& model)
{
    if (!m_file.Begin())
        return false;
    for (const char* statement : {"DELETE FROM tokens", "DELETE FROM lessons", "DELETE FROM agreements",
                                  "UPDATE totals SET spam = 0, ham = 0"}) {
        QSqlQuery query = m_file.Prepared(QString::fromLatin1(statement));
        if (!m_file.Run(query)) {
            m_file.Rollback();
            return false;
        }
    }
    if (!m_file.Commit())
        return false;
    model.Clear();
    return true;
}

bool CLearningStore::RecordAgreement(bool agreed)
{
    if (!m_file.Begin())
        return false;
    QSqlQuery add = m_file.Prepared(QStringLiteral("INSERT INTO agreements (agreed) VALUES (?)"));
    add.addBindValue(agreed ? 1 : 0);
    QSqlQuery trim = m_file.Prepared(
        QStringLiteral("DELETE FROM agreements WHERE id <= (SELECT max(id) FROM agreements) - ?"));
    trim.addBindValue(kAccuracyWindow);
    if (!m_file.Run(add) || !m_file.Run(trim) || !m_file.Commit()) {
        m_file.Rollback();
        return false;
    }
    return true;
}

CLearningStore::Accuracy CLearningStore::RecentAccuracy() const
{
    Accuracy accuracy;
    if (!m_file.IsOpen())
        return accuracy;
    QSqlQuery query = m_file.Prepared(QStringLiteral("SELECT count(*), coalesce(sum(agreed), 0) FROM agreements"));
    if (query.exec() && query.next()) {
        accuracy.decisions = query.value(0).toInt();
        accuracy.agreed = query.value(1).toInt();
    }
    return accuracy;
}
