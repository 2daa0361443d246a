#pragma once

#include "analysis/PhraseMatcher.h"
#include "analysis/SpamVerdict.h"

#include <QString>
#include <QStringList>

// The rows a judgement reads and ticks: the message list implements this.
class ISpamRows
{
public:
    virtual ~ISpamRows() = default;
    virtual int RowCount() const = 0;
    virtual QString RowSubject(int row) const = 0; // column 0
    virtual QString RowSender(int row) const = 0;  // column 1
    virtual void TickRow(int row) = 0;
    // Why a list matched the row: the reason of its tick, or the safe entry
    // that kept it. Rows no list matched get no verdict.
    virtual void SetRowVerdict(int row, const CSpamVerdict& verdict) = 0;
};

// Judges messages against the user's three lists. An entry matches a text
// that contains it anywhere, ignoring the case of ASCII letters only. The safe
// list wins over the blacklist and the blocked subjects; rows are only ever
// ticked, never cleared. Each list is folded and indexed once per judgement.
class CSpamJudge
{
public:
    CSpamJudge(const QStringList& blockedSubjects, const QStringList& blacklist,
               const QStringList& safeList);

    bool IsSafeSender(const QString& sender) const;
    bool IsBlacklistedSender(const QString& sender) const;
    bool IsBlockedSubject(const QString& subject) const;

    bool IsSpam(const QString& subject, const QString& sender) const { return Judge(subject, sender).IsSpam(); }
    // The verdict with the entry that decided it: the safe list first, then
    // the blacklist, then the blocked subjects.
    CSpamVerdict Judge(const QString& subject, const QString& sender) const;
    void JudgeSpam(ISpamRows& rows) const;
    // One row, as it is added to a list that is still filling; true when
    // it was ticked.
    bool JudgeRow(ISpamRows& rows, int row) const;

private:
    QStringList m_blockedEntries;
    QStringList m_blacklistEntries;
    QStringList m_safeEntries;
    CPhraseMatcher m_blockedSubjects;
    CPhraseMatcher m_blacklist;
    CPhraseMatcher m_safeList;
};
