#pragma once

#include <QMetaType>
#include <QString>

// Which of the user's lists decided a message, and by which entry.
enum class SpamList { None, BlockedSubjects, Blacklist, SafeList };

// The judgement of one message with its reason: a message is ticked because
// a blocked subject or a blacklisted sender matched, or kept because a safe
// sender matched. `entry` is the list entry as the user wrote it.
struct CSpamVerdict
{
    SpamList list = SpamList::None;
    QString entry;

    bool IsSpam() const { return list == SpamList::BlockedSubjects || list == SpamList::Blacklist; }
    bool IsSaved() const { return list == SpamList::SafeList; }
    bool operator==(const CSpamVerdict&) const = default;
};

// What the user reads about a verdict: "主旨含有封鎖字詞「免費」" and the
// like; empty for a message no list matched.
QString VerdictText(const CSpamVerdict& verdict);

Q_DECLARE_METATYPE(CSpamVerdict)
