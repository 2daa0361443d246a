#include "analysis/SpamVerdict.h"

QString VerdictText(const CSpamVerdict& verdict)
{
    switch (verdict.list) {
    case SpamList::BlockedSubjects:
        return QStringLiteral("主旨含有封鎖字詞「%1」").arg(verdict.entry);
    case SpamList::Blacklist:
        return QStringLiteral("寄件者符合黑名單「%1」").arg(verdict.entry);
    case SpamList::SafeList:
        return QStringLiteral("寄件者符合安全名單「%1」，不當作垃圾郵件").arg(verdict.entry);
    case SpamList::None:
        break;
    }
    return {};
}
