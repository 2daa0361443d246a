/*
 * Writes and reads one account's fields in a fixed order. NewAccount also presets the picture from
 * the number of existing accounts.
 */
#include "data/Pop3Account.h"

#include "data/Archive.h"

void CPop3Account::Serialize(CArchiveWriter& ar) const
{
    ar.WriteText(m_strName);
    ar.WriteBytes(m_strServer);
    ar.WriteInt32(m_nTimeout);
    ar.WriteBytes(m_strUser);
    ar.WriteBytes(m_strPassword);
    ar.WriteInt32(m_nIcon);
}

bool CPop3Account::Serialize(CArchiveReader& ar)
{
    // The && chain stops at the first failed read, and the fields after it keep their old values.
    return ar.ReadText(m_strName) && ar.ReadBytes(m_strServer) && ar.ReadInt32(m_nTimeout)
        && ar.ReadBytes(m_strUser) && ar.ReadBytes(m_strPassword) && ar.ReadInt32(m_nIcon);
}

namespace accounts {

CPop3Account NewAccount(qsizetype existing)
{
    CPop3Account account;
    // For example, 3 existing accounts give picture 3, and 7 give picture 0.
    account.m_nIcon = existing <= 5 ? int(existing) : 0;
    return account;
}

} // namespace accounts
