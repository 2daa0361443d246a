#pragma once

#include "analysis/LearningStore.h"
#include "analysis/LogisticModel.h"
#include "analysis/TokenModel.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

// The learnt judgement of the program: scores each message from its header
// block with what the user's own decisions taught (HeaderTokens weighed by
// CLogisticModel, trained from the latest lessons a CLearningStore keeps), and
// learns from those decisions. The store's feature counts (CTokenModel) say
// how much was learnt of each kind. On the public corpus the weights caught
// 97 % of spam at 0.5 % false ticks where the counts' Fisher score caught
// 94 %; the mean of the two, 96 %.
// It ticks nothing until it has learnt at least kMinLearntEach spam and
// kMinLearntEach wanted messages; from then on a message scoring at least
// kTickScore counts as spam where none of the user's lists decided.
class CLearntJudge
{
public:
    static constexpr int kMinLearntEach = 20;
    static constexpr double kTickScore = 0.9;
    // A message's features are found once, when its header is first scored,
    // and kept by account and unique id for this many messages; past it the
    // memory starts afresh.
    static constexpr qsizetype kMaxRememberedMessages = 20000;
    // The weights are learnt from the lessons taught last, at most this
    // many: mail changes, and training costs time on every lesson.
    static constexpr int kMaxTrainingLessons = 5000;

    explicit CLearntJudge(const QString& path = CLearningStore::DefaultPath(),
                          int maxTrainingLessons = kMaxTrainingLessons);

    // Why the store could not be opened, or was set aside as damaged; empty
    // when all is well.
    const QString& Problem() const { return m_store.Problem(); }
    const QString& LastError() const { return m_store.LastError(); }

    // Off, nothing is scored and nothing is learnt.
    bool IsEnabled() const { return m_bEnabled; }
    void SetEnabled(bool enabled) { m_bEnabled = enabled; }
    // Whether enough was learnt for the score to tick anything.
    bool IsReady() const;
    int LearntSpam() const { return m_model.SpamCount(); }
    int LearntWanted() const { return m_model.HamCount(); }

    // The score of a message, 0 (wanted) to 1 (spam).
    double Score(const QString& account, const QByteArray& uid, const QByteArray& header);
    // Finds a message's features now, as its header arrives, so that
    // scoring the whole list later only looks them up (and a far server's
    // replies keep arriving meanwhile).
    void Prepare(const QString& account, const QByteArray& uid, const QByteArray& header);

    // One decision of the user about a message.
    struct Decision
    {
        QString account;
        QByteArray uid;
        QByteArray header;
        bool spam = false;
    };
    // Learns the decisions in one transaction; each message once (keyed by
    // account and unique id), a changed decision replacing the old lesson.
    // While the judgement is ready, each new decision also records whether
    // the score agreed with it. Messages without a unique id teach nothing.
    // False, with LastError(), when the store refused.
    bool Teach(const QList<Decision>& decisions);
    // Takes back what a message taught; true when nothing was learnt of it.
    bool Forget(const QString& account, const QByteArray& uid);
    std::optional<bool> LessonOf(const QString& account, const QByteArray& uid) const;
    // Forgets everything learnt and every agreement.
    bool ForgetAll();

    CLearningStore::Accuracy Accuracy() const { return m_store.RecentAccuracy(); }
    // "判斷準確度：96%（最近 500 封）", or how far learning has come.
    QString AccuracyText() const;

    const CTokenModel& Model() const { return m_model; }
    // The score of a message from its features (HeaderKeys).
    double ScoreKeys(const QList<quint64>& keys) const;

private:
    const QList<quint64>& KeysOf(const QString& account, const QByteArray& uid, const QByteArray& header);
    // The weights follow the lessons: learnt again whenever they change.
    void Retrain();
    // A lesson taught last; the oldest beyond the limit leave the training.
    void AddTrainingLesson(const QString& key, CLogisticModel::Example example);
    // By value: the key may be the one kept in the order of teaching.
    void RemoveTrainingLesson(QString key);

    CLearningStore m_store;
    CTokenModel m_model;
    CLogisticModel m_weights;
    int m_nMaxTrainingLessons;
    struct TrainingLesson
    {
        CLogisticModel::Example example;
        quint64 taughtAt = 0; // its place in the order of teaching
    };
    QMap<QString, TrainingLesson> m_lessons; // by account and unique id, in a fixed order
    QMap<quint64, QString> m_byAge;          // the same keys, oldest first
    quint64 m_nTaught = 0;
    bool m_bEnabled = true;
    QHash<QString, QList<quint64>> m_keys; // by account and unique id
    QList<quint64> m_scratch;              // the keys of a message without an id
};
