#pragma once

#include "data/SqliteFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class CTokenModel;

// What the learnt judgement has learnt, in an SQLite store of its own in the
// per-user data folder: the count of every header feature in learnt spam and
// wanted mail, each lesson (keyed by account and unique id, with the
// features it taught, so that it can be taken back exactly), and whether the
// judgement agreed with the user's last decisions. Every lesson is one
// transaction: a crash never leaves half of one, and the model in memory
// follows only what was committed.
class CLearningStore
{
public:
    static constexpr int kAccuracyWindow = 500;

    static QString DefaultPath();
    explicit CLearningStore(const QString& path = DefaultPath());

    bool IsOpen() const { return m_file.IsOpen(); }
    const QString& Problem() const { return m_file.Problem(); }
    const QString& SetAsidePath() const { return m_file.SetAsidePath(); }
    const QString& LastError() const { return m_file.LastError(); }

    // Fills `model` with what is stored.
    bool Load(CTokenModel& model);
    // One message to learn, and whether the learnt judgement agreed with
    // the user about it (recorded only when the lesson is new or changed).
    struct Lesson
    {
        QString account;
        QByteArray uid;
        QStringList tokens;
        bool spam = false;
        std::optional<bool> agreed;
    };
    // Learns messages as spam or wanted mail, all in one transaction. A
    // message already learnt the same way teaches nothing more; learnt the
    // other way, the old lesson is taken back first. `taught`, when given,
    // receives how many lessons were new or changed, and `changed` which.
    bool Teach(const QList<Lesson>& lessons, CTokenModel& model, int* taught = nullptr,
               QList<bool>* changed = nullptr);
    bool Teach(const QString& account, const QByteArray& uid, const QStringList& tokens, bool spam,
               CTokenModel& model)
    {
        return Teach({Lesson{account, uid, tokens, spam, std::nullopt}}, model);
    }
    // Takes a lesson back; true when there was none.
    bool Forget(const QString& account, const QByteArray& uid, CTokenModel& model);
    // Forgets everything learnt, the agreements too.
    bool ForgetAll(CTokenModel& model);
    // How a message was learnt, if it was.
    std::optional<bool> LessonOf(const QString& account, const QByteArray& uid) const;
    // The `limit` lessons taught last, newest first, with the features they
    // taught (no agreement); false when they cannot be read.
    bool RecentLessons(QList<Lesson>& lessons, int limit) const;

    // Whether the learnt judgement agreed with a decision of the user; the
    // last kAccuracyWindow are kept.
    bool RecordAgreement(bool agreed);
    struct Accuracy
    {
        int decisions = 0;
        int agreed = 0;
    };
    Accuracy RecentAccuracy() const;

private:
    // Adds `times` of one lesson to the stored counts (inside a transaction).
    bool Apply(const QStringList& tokens, bool spam, int times);
    bool AddAgreement(bool agreed);

    CSqliteFile m_file;
};

namespace learningtext {
inline const QString kCannotOpen = QStringLiteral("無法開啟學習資料：%1");
inline const QString kSetAside = QStringLiteral("學習資料已損壞，已另存為 %1，並重新開始學習。");
} // namespace learningtext
