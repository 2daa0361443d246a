#pragma once

#include <QMetaType>
#include <QString>

// Which of the user's lists decided a message, and by which entry.
enum class SpamList { None, BlockedSubjects, Blacklist, SafeList, Learnt };

// The judgement of one message with its reason: a message is ticked because
// a blocked subject or a blacklisted sender matched, or kept because a safe
// sender matched, or ticked by the learnt judgement when no list matched.
// `entry` is the list entry as the user wrote it. `score` is what the learnt
// judgement made of the message (0 wanted to 1 spam), or -1 when it was not
// asked.
struct CSpamVerdict
{
    SpamList list = SpamList::None;
    QString entry;
    double score = -1;

    bool IsSpam() const
    {
        return list == SpamList::BlockedSubjects || list == SpamList::Blacklist || list == SpamList::Learnt;
    }
    bool HasScore() const { return score >= 0; }
    bool IsSaved() const { return list == SpamList::SafeList; }
    bool operator==(const CSpamVerdict&) const = default;
};

// What the user reads about a verdict: "主旨含有封鎖字詞「免費」" and the
// like; empty for a message nothing ticked or kept.
QString VerdictText(const CSpamVerdict& verdict);
// A learnt score as the list shows it: "0.97"; empty without one.
QString ScoreText(const CSpamVerdict& verdict);

Q_DECLARE_METATYPE(CSpamVerdict)
