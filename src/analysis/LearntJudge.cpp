/*
 * Scores messages from their header features and learns from the user's decisions, pairing the
 * store's counts with logistic weights trained in memory. The constructor loads the counts and
 * replays the newest stored lessons into a bounded training set. Each Teach or Forget that changes
 * that set retrains the weights once. Until the weights are trained, scores come from the counts.
 * Features are found once per message and cached by account and uid.
 */
#include "analysis/LearntJudge.h"

#include "analysis/HeaderTokens.h"

namespace {

QString MessageKey(const QString& account, const QByteArray& uid)
{
    // A 0x1F separator joins account and uid into one key; fromLatin1 maps each uid byte to one
    // character.
    return account + QChar(0x1F) + QString::fromLatin1(uid);
}

} // namespace

CLearntJudge::CLearntJudge(const QString& path, int maxTrainingLessons)
    : m_store(path), m_nMaxTrainingLessons(qMax(1, maxTrainingLessons))
{
    m_store.Load(m_model);
    QList<CLearningStore::Lesson> lessons;
    m_store.RecentLessons(lessons, m_nMaxTrainingLessons);
    // Lessons come newest first, so they are replayed in reverse: the oldest get the lowest ages
    // and leave first.
    for (auto it = lessons.crbegin(); it != lessons.crend(); ++it)
        AddTrainingLesson(MessageKey(it->account, it->uid), {CTokenModel::Keys(it->tokens), it->spam});
    Retrain();
}

void CLearntJudge::AddTrainingLesson(const QString& key, CLogisticModel::Example example)
{
    // Removing first gives a relearned message a fresh age. With a limit of 5000, the 5001st
    // lesson evicts the one with the smallest age.
    RemoveTrainingLesson(key);
    m_lessons.insert(key, {std::move(example), ++m_nTaught});
    m_byAge.insert(m_nTaught, key);
    while (m_lessons.size() > m_nMaxTrainingLessons)
        RemoveTrainingLesson(m_byAge.first());
}

void CLearntJudge::RemoveTrainingLesson(QString key)
{
    const auto at = m_lessons.constFind(key);
    if (at == m_lessons.constEnd())
        return;
    // The age entry goes first, as `at` points into m_lessons.
    m_byAge.remove(at->taughtAt);
    m_lessons.erase(at);
}

void CLearntJudge::Retrain()
{
    QList<const CLogisticModel::Example*> examples;
    examples.reserve(m_lessons.size());
    for (const TrainingLesson& lesson : m_lessons)
        examples.append(&lesson.example);
    m_weights.Train(examples);
}

double CLearntJudge::ScoreKeys(const QList<quint64>& keys) const
{
    return m_weights.IsTrained() ? m_weights.Score(keys) : m_model.Score(keys);
}

bool CLearntJudge::IsReady() const
{
    return m_model.SpamCount() >= kMinLearntEach && m_model.HamCount() >= kMinLearntEach;
}

const QList<quint64>& CLearntJudge::KeysOf(const QString& account, const QByteArray& uid, const QByteArray& header)
{
    if (uid.isEmpty()) {
        m_scratch = HeaderKeys(header);
        return m_scratch;
    }
    const QString key = MessageKey(account, uid);
    auto it = m_keys.constFind(key);
    if (it != m_keys.constEnd())
        return *it;
    // Past the limit the whole cache is dropped at once. The returned reference, into the hash or
    // m_scratch, holds only until the next call.
    if (m_keys.size() >= kMaxRememberedMessages)
        m_keys.clear();
    return *m_keys.insert(key, HeaderKeys(header));
}

double CLearntJudge::Score(const QString& account, const QByteArray& uid, const QByteArray& header)
{
    // Nothing learnt: every message is as likely one as the other.
    if (m_model.SpamCount() == 0 && m_model.HamCount() == 0)
        return 0.5;
    return ScoreKeys(KeysOf(account, uid, header));
}

void CLearntJudge::Prepare(const QString& account, const QByteArray& uid, const QByteArray& header)
{
    // Mirrors Score's early return: nothing is cached while nothing is learnt.
    if (m_bEnabled && !uid.isEmpty() && (m_model.SpamCount() > 0 || m_model.HamCount() > 0))
        KeysOf(account, uid, header);
}

bool CLearntJudge::Teach(const QList<Decision>& decisions)
{
    // Taken once, so every decision in the batch is judged with what was learnt before it. A score
    // of 0.95 agrees with a decision of spam and disagrees with one of wanted.
    const bool ready = IsReady();
    QList<CLearningStore::Lesson> lessons;
    lessons.reserve(decisions.size());
    for (const Decision& decision : decisions) {
        if (decision.uid.isEmpty() || decision.header.isEmpty())
            continue;
        CLearningStore::Lesson lesson{decision.account, decision.uid, HeaderTokens(decision.header), decision.spam,
                                      std::nullopt};
        if (ready) {
            const bool judgedSpam = ScoreKeys(CTokenModel::Keys(lesson.tokens)) >= kTickScore;
            lesson.agreed = judgedSpam == decision.spam;
        }
        lessons.append(std::move(lesson));
    }
    int taught = 0;
    QList<bool> changed;
    if (!m_store.Teach(lessons, m_model, &taught, &changed))
        return false;
    if (taught > 0) {
        // As the store did: a message learnt the same way keeps its lesson.
        for (qsizetype i = 0; i < lessons.size(); ++i) {
            if (changed.value(i))
                AddTrainingLesson(MessageKey(lessons[i].account, lessons[i].uid),
                                  {CTokenModel::Keys(lessons[i].tokens), lessons[i].spam});
        }
        Retrain();
    }
    return true;
}

bool CLearntJudge::Forget(const QString& account, const QByteArray& uid)
{
    if (!m_store.Forget(account, uid, m_model))
        return false;
    const QString key = MessageKey(account, uid);
    // A lesson already evicted from the training set needs no retraining.
    if (m_lessons.contains(key)) {
        RemoveTrainingLesson(key);
        Retrain();
    }
    return true;
}

std::optional<bool> CLearntJudge::LessonOf(const QString& account, const QByteArray& uid) const
{
    return m_store.LessonOf(account, uid);
}

bool CLearntJudge::ForgetAll()
{
    if (!m_store.ForgetAll(m_model))
        return false;
    m_lessons.clear();
    m_byAge.clear();
    m_weights.Clear();
    return true;
}

QString CLearntJudge::AccuracyText() const
{
    if (!IsReady()) {
        return QStringLiteral("學習中：已學 %1 封垃圾郵件、%2 封正常郵件（各滿 %3 封後才會勾選）")
            .arg(m_model.SpamCount())
            .arg(m_model.HamCount())
            .arg(kMinLearntEach);
    }
    const CLearningStore::Accuracy accuracy = Accuracy();
    if (accuracy.decisions == 0)
        return QStringLiteral("判斷準確度：尚無紀錄");
    // For example, 463 agreed of 500 gives 92.6, shown as 93.
    const int percent = int(qRound(100.0 * accuracy.agreed / accuracy.decisions));
    return QStringLiteral("判斷準確度：%1%（最近 %2 封）").arg(percent).arg(accuracy.decisions);
}
