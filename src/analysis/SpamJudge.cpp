#include "analysis/SpamJudge.h"

#include "common/TextCodec.h"

namespace {
QStringList Folded(const QStringList& entries)
{
    QStringList folded;
    folded.reserve(entries.size());
    for (const QString& entry : entries)
        folded.append(mb::AsciiLower(entry));
    return folded;
}
} // namespace

CSpamJudge::CSpamJudge(const QStringList& blockedSubjects, const QStringList& blacklist,
                       const QStringList& safeList)
    : m_blockedSubjects(Folded(blockedSubjects)),
      m_blacklist(Folded(blacklist)),
      m_safeList(Folded(safeList))
{
}

bool CSpamJudge::IsSafeSender(const QString& sender) const
{
    return m_safeList.OccursIn(mb::AsciiLower(sender));
}

bool CSpamJudge::IsBlacklistedSender(const QString& sender) const
{
    return m_blacklist.OccursIn(mb::AsciiLower(sender));
}

bool CSpamJudge::IsBlockedSubject(const QString& subject) const
{
    return m_blockedSubjects.OccursIn(mb::AsciiLower(subject));
}

bool CSpamJudge::IsSpam(const QString& subject, const QString& sender) const
{
    if (IsSafeSender(sender))
        return false;
    return IsBlacklistedSender(sender) || IsBlockedSubject(subject);
}

void CSpamJudge::JudgeSpam(ISpamRows& rows) const
{
    for (int row = 0; row < rows.RowCount(); ++row) {
        if (IsSpam(rows.RowSubject(row), rows.RowSender(row)))
            rows.TickRow(row);
    }
}
