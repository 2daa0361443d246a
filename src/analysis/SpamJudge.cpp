/*
 * Matches subjects and senders against the user's three lists. The constructor keeps each list as
 * written, for reporting, and builds a matcher over ASCII-lowercased copies. Judge lowercases its
 * inputs the same way and checks the safe list, then the blacklist, then the subjects. It returns
 * the first hit together with the entry's original text, looked up by the index the matcher
 * reports. JudgeSpam and JudgeRow record a verdict for every matched row and tick only the spam
 * ones.
 */
#include "analysis/SpamJudge.h"

#include "common/TextCodec.h"

namespace {
// Order is kept, so a matcher's index also indexes the unfolded list of the same entries.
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
    : m_blockedEntries(blockedSubjects),
      m_blacklistEntries(blacklist),
      m_safeEntries(safeList),
      m_blockedSubjects(Folded(blockedSubjects)),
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

CSpamVerdict CSpamJudge::Judge(const QString& subject, const QString& sender) const
{
    const QString foldedSender = mb::AsciiLower(sender);
    // Checking the safe list first lets a safe sender override both the blacklist and the blocked
    // subjects.
    if (const qsizetype safe = m_safeList.FindIn(foldedSender); safe >= 0)
        return {SpamList::SafeList, m_safeEntries[safe]};
    if (const qsizetype black = m_blacklist.FindIn(foldedSender); black >= 0)
        return {SpamList::Blacklist, m_blacklistEntries[black]};
    if (const qsizetype blocked = m_blockedSubjects.FindIn(mb::AsciiLower(subject)); blocked >= 0)
        return {SpamList::BlockedSubjects, m_blockedEntries[blocked]};
    return {};
}

void CSpamJudge::JudgeSpam(ISpamRows& rows) const
{
    for (int row = 0; row < rows.RowCount(); ++row)
        JudgeRow(rows, row);
}

bool CSpamJudge::JudgeRow(ISpamRows& rows, int row) const
{
    const CSpamVerdict verdict = Judge(rows.RowSubject(row), rows.RowSender(row));
    // An unmatched row is left as it is: neither an earlier verdict nor an earlier tick is
    // cleared.
    if (verdict.list == SpamList::None)
        return false;
    rows.SetRowVerdict(row, verdict);
    // A safe-list match is recorded as the reason but leaves the row unticked.
    if (!verdict.IsSpam())
        return false;
    rows.TickRow(row);
    return true;
}
