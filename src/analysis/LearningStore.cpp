/*
 * Keeps the learnt feature counts, one row per lesson and a rolling agreement history in SQLite,
 * and mirrors committed changes into a CTokenModel. Teach and Forget work inside one transaction:
 * they read a lesson's old row, take its counts back through Apply with -1, add new counts with
 * +1, and rewrite or delete the row. The model changes only after Commit succeeds. Apply and
 * AddAgreement open no transaction of their own and rely on their caller's. Load rebuilds the
 * model from the counts, and RecentLessons returns stored lessons for retraining.
 */
#include "analysis/LearningStore.h"

#include "analysis/TokenModel.h"

#include <QSqlError>
#include <QStandardPaths>
#include <QVariant>

namespace {

// Features are stored one per line: none of them holds a line break.
QString Joined(const QStringList& tokens)
{
    // Read back by splitting on line breaks with empty parts skipped, so a lesson with no features
    // comes back with none.
    return tokens.join(u'\n');
}

} // namespace

QString CLearningStore::DefaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/learning.sqlite");
}

// Each statement can run on every open, because IF NOT EXISTS and INSERT OR IGNORE leave an
// existing store alone. The CHECK and the seeding insert keep one totals row, id 1, which every
// later statement addresses. The LIMIT 0 query names every column read below but returns no rows.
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
    // Cleared first, so on any failure below the model holds nothing rather than a mix of old and
    // stored counts.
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

// The caller must have opened the transaction; this stops at the first failed statement and leaves
// the rollback to that caller.
bool CLearningStore::Apply(const QStringList& tokens, bool spam, int times)
{
    QSqlQuery upsert = m_file.Prepared(
        QStringLiteral("INSERT INTO tokens (token, spam, ham) VALUES (?, max(0, ?), max(0, ?)) "
                       "ON CONFLICT (token) DO UPDATE SET spam = max(0, spam + excluded.spam + ?), "
                       "ham = max(0, ham + excluded.ham + ?)"));
    // excluded.* is already clamped at 0: a negative change comes in through
    // the last two values instead.
    const int added = times > 0 ? times : 0;
    // Worked through: times 1 on spam binds (token, 1, 0, 0, 0), so a new row starts at one spam
    // and an existing one gains one. Times -1 on spam binds (token, 0, 0, -1, 0), so a spam count
    // of 3 becomes max(0, 3 + 0 - 1) = 2.
    const int taken = times < 0 ? times : 0;
    // Only when taking back, a row whose counts both reach 0 is deleted. This includes a row the
    // upsert has just created at 0 and 0 for a feature not stored before.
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

// Calls exec directly, so a failed read gives no value, just as an unlearnt message does.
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

bool CLearningStore::Teach(const QList<Lesson>& lessons, CTokenModel& model, int* taught, QList<bool>* changed)
{
    if (taught)
        *taught = 0;
    if (changed)
        changed->fill(false, lessons.size());
    if (lessons.isEmpty())
        return true;
    if (!m_file.Begin())
        return false;
    // What the model in memory will follow once the transaction is committed.
    struct Change
    {
        QStringList tokens;
        bool spam;
        int times;
    };
    QList<Change> changes;
    QSqlQuery old = m_file.Prepared(QStringLiteral("SELECT spam, tokens FROM lessons WHERE account = ? AND uid = ?"));
    QSqlQuery write = m_file.Prepared(
        QStringLiteral("INSERT OR REPLACE INTO lessons (account, uid, spam, tokens) VALUES (?, ?, ?, ?)"));
    auto fail = [this]() {
        m_file.Rollback();
        return false;
    };
    for (qsizetype i = 0; i < lessons.size(); ++i) {
        const Lesson& lesson = lessons[i];
        old.bindValue(0, lesson.account);
        old.bindValue(1, lesson.uid);
        if (!m_file.Run(old))
            return fail();
        std::optional<std::pair<bool, QStringList>> previous;
        if (old.next())
            previous = std::pair{old.value(0).toInt() != 0, old.value(1).toString().split(u'\n', Qt::SkipEmptyParts)};
        old.finish();
        // Reads see earlier writes of the same transaction, so a message given twice in one batch
        // meets its first lesson: the same kind again is skipped, and the other kind reverses it.
        // A skipped lesson records no agreement.
        if (previous && previous->first == lesson.spam)
            continue; // learnt once
        write.bindValue(0, lesson.account);
        write.bindValue(1, lesson.uid);
        write.bindValue(2, lesson.spam ? 1 : 0);
        write.bindValue(3, Joined(lesson.tokens));
        // Example: a message learnt as wanted and now as spam loses one from the ham count of each
        // old feature and from the ham total. Each new feature and the spam total then gain one
        // spam.
        if (previous && !Apply(previous->second, previous->first, -1))
            return fail();
        if (!Apply(lesson.tokens, lesson.spam, 1) || !m_file.Run(write))
            return fail();
        if (lesson.agreed && !AddAgreement(*lesson.agreed))
            return fail();
        // Queued in the order the store changed: the undo of the old kind comes before the new
        // lesson.
        if (previous)
            changes.append({previous->second, previous->first, -1});
        changes.append({lesson.tokens, lesson.spam, 1});
        if (taught)
            ++*taught;
        if (changed)
            (*changed)[i] = true;
    }
    if (!m_file.Commit())
        return fail();
    for (const Change& change : changes)
        model.Learn(change.tokens, change.spam, change.times);
    return true;
}

bool CLearningStore::Forget(const QString& account, const QByteArray& uid, CTokenModel& model)
{
    if (!m_file.Begin())
        return false;
    QSqlQuery old = m_file.Prepared(QStringLiteral("SELECT spam, tokens FROM lessons WHERE account = ? AND uid = ?"));
    old.addBindValue(account);
    old.addBindValue(uid);
    // isActive separates the two cases. A query that ran and found no row stays active and gives
    // true, as there is nothing to take back; a failed read gives false.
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
    // The totals row is zeroed, not deleted, because Load and Apply address it by id 1 and only
    // the seeding insert on opening creates it.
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

bool CLearningStore::RecentLessons(QList<Lesson>& lessons, int limit) const
{
    lessons.clear();
    if (!m_file.IsOpen())
        return false;
    // A lesson taught anew is written anew, so the row ids follow the order
    // of teaching.
    QSqlQuery query = m_file.Prepared(
        QStringLiteral("SELECT account, uid, spam, tokens FROM lessons ORDER BY rowid DESC LIMIT ?"));
    query.addBindValue(limit);
    query.setForwardOnly(true);
    if (!query.exec())
        return false;
    while (query.next()) {
        // Columns are taken by position: tokens is column 3 and spam column 2, matching the order
        // of the Lesson fields.
        lessons.append(Lesson{query.value(0).toString(), query.value(1).toByteArray(),
                              query.value(3).toString().split(u'\n', Qt::SkipEmptyParts), query.value(2).toInt() != 0,
                              std::nullopt});
    }
    return true;
}

// Runs in the caller's transaction. AUTOINCREMENT keeps ids rising past deleted rows, so the
// newest kAccuracyWindow rows are those above max(id) minus the window. At max id 1200 with 500,
// ids up to 700 go and 701 to 1200 stay.
bool CLearningStore::AddAgreement(bool agreed)
{
    QSqlQuery add = m_file.Prepared(QStringLiteral("INSERT INTO agreements (agreed) VALUES (?)"));
    add.addBindValue(agreed ? 1 : 0);
    QSqlQuery trim = m_file.Prepared(
        QStringLiteral("DELETE FROM agreements WHERE id <= (SELECT max(id) FROM agreements) - ?"));
    trim.addBindValue(kAccuracyWindow);
    return m_file.Run(add) && m_file.Run(trim);
}

bool CLearningStore::RecordAgreement(bool agreed)
{
    if (!m_file.Begin())
        return false;
    if (!AddAgreement(agreed) || !m_file.Commit()) {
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
    // coalesce turns the NULL sum of an empty table into 0; a failed read leaves both counts at 0.
    QSqlQuery query = m_file.Prepared(QStringLiteral("SELECT count(*), coalesce(sum(agreed), 0) FROM agreements"));
    if (query.exec() && query.next()) {
        accuracy.decisions = query.value(0).toInt();
        accuracy.agreed = query.value(1).toInt();
    }
    return accuracy;
}
