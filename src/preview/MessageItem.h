#pragma once

#include "analysis/SpamVerdict.h"

#include <QByteArray>

// What a message-list row keeps besides its texts.
struct CMessageItem
{
    int m_nMsgNum = 0;      // the POP3 number in the session that listed it
    QByteArray m_strHeader; // the raw header block, for the header pane
    QByteArray m_strUid;    // the server's unique id, when it offers UIDL
    qint64 m_nSize = -1;    // octets, as LIST gave them; -1 when unknown
    CSpamVerdict m_verdict; // why the judgement ticked or kept the row
};
