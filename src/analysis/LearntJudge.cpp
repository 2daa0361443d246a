#include "analysis/LearntJudge.h"

#include "analysis/HeaderTokens.h"

namespace {

QString MessageKey(const QString& account, const QByteArray& uid)
{
    return account + QChar(0x1F) + QString::fromLatin1(uid);
}

} // namespace

CLearntJudge::CLearntJudge(const QString& path)
    : m_store(path)
{
    m_store.Load(m_model);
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
    if (m_keys.size() >= kMaxRememberedMessages)
        m_keys.clear();
    return *m_keys.insert(key, HeaderKeys(header));
}

double CLearntJudge::Score(const QString& account, const QByteArray& uid, const QByteArray& header)
{
    // Nothing learnt: every message is as likely one as the other.
    if (m_model.SpamCount() == 0 && m_model.HamCount() == 0)
        return 0.5;
    return m_model.Score(KeysOf(account, uid, header));
}

void CLearntJudge::Prepare(const QString& account, const QByteArray& uid, const QByteArray& header)
{
    if (m_bEnabled && !uid.isEmpty() && (m_model.SpamCount() > 0 || m_model.HamCount() > 0))
        KeysOf(account, uid, header);
}

bool CLearntJudge::Teach(const QList<Decision>& decisions)
{
    const bool ready = IsReady();
    QList<CLearningStore::Lesson> lessons;
    lessons.reserve(decisions.size());
    for (const Decision& decision : decisions) {
        if (decision.uid.isEmpty() || decision.header.isEmpty())
            continue;
        CLearningStore::Lesson lesson{decision.account, decision.uid, HeaderTokens(decision.header), decision.spam,
                                      std::nullopt};
        if (ready) {
            const bool judgedSpam = m_model.Score(CTokenModel::Keys(lesson.tokens)) >= kTickScore;
            lesson.agreed = judgedSpam == decision.spam;
        }
        lessons.append(std::move(lesson));
    }
    return m_store.Teach(lessons, m_model);
}

bool CLearntJudge::Forget(const QString& account, const QByteArray& uid)
{
    return m_store.Forget(account, uid, m_model);
}

std::optional<bool> CLearntJudge::LessonOf(const QString& account, const QByteArray& uid) const
{
    return m_store.LessonOf(account, uid);
}

bool CLearntJudge::ForgetAll()
{
    return m_store.ForgetAll(m_model);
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
    const int percent = int(qRound(100.0 * accuracy.agreed / accuracy.decisions));
    return QStringLiteral("判斷準確度：%1%（最近 %2 封）").arg(percent).arg(accuracy.decisions);
}
