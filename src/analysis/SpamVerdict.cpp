/*
 * Turns a verdict into what the user reads: one sentence per list naming the entry or the learnt
 * score, plus the score truncated to two decimals.
 */
#include "analysis/SpamVerdict.h"

#include <cmath>

QString VerdictText(const CSpamVerdict& verdict)
{
    switch (verdict.list) {
    case SpamList::BlockedSubjects:
        return QStringLiteral("主旨含有封鎖字詞「%1」").arg(verdict.entry);
    case SpamList::Blacklist:
        return QStringLiteral("寄件者符合黑名單「%1」").arg(verdict.entry);
    case SpamList::SafeList:
        return QStringLiteral("寄件者符合安全名單「%1」，不當作垃圾郵件").arg(verdict.entry);
    case SpamList::Learnt:
        return QStringLiteral("學習判斷為垃圾郵件（分數 %1）").arg(ScoreText(verdict));
    // A verdict no list decided gives empty text.
    case SpamList::None:
        break;
    }
    return {};
}

QString ScoreText(const CSpamVerdict& verdict)
{
    if (!verdict.HasScore())
        return {};
    // Two decimals, but never rounded up to a certainty the score does not have.
    const double shown = std::floor(qBound(0.0, verdict.score, 1.0) * 100.0 + 1e-9) / 100.0;
    return QString::number(shown, 'f', 2);
}
