#pragma once

#include "imap/ImapReplyReader.h"

#include <QByteArrayList>

// What an IMAP server says it can do, from a CAPABILITY response or a
// [CAPABILITY ...] code (RFC 9051, section 7.2.2), in the state the
// connection was in then: after STARTTLS or a login the server may say more.
struct CImapCapabilities
{
    bool bKnown = false;      // the server has told us
    bool bStartTls = false;   // STARTTLS (RFC 9051, section 6.2.1)
    bool bLoginDisabled = false;
    bool bSaslPlain = false;  // AUTH=PLAIN
    bool bSaslIr = false;     // initial response with AUTHENTICATE (RFC 4959)
    bool bLiteralPlus = false; // LITERAL+ (RFC 7888), or LITERAL- for small ones
    bool bUidPlus = false;    // UID EXPUNGE (RFC 4315)
    bool bMove = false;       // UID MOVE (RFC 6851)
    bool bCondStore = false;  // RFC 7162
    bool bQresync = false;
    bool bIdle = false;       // RFC 2177
    bool bSpecialUse = false; // LIST (SPECIAL-USE), RFC 6154
    bool bUtf8Accept = false; // UTF8=ACCEPT (RFC 6855)
    bool bEnable = false;     // ENABLE (RFC 5161)
    QByteArrayList all;       // every capability, in capitals

    // From "* CAPABILITY ..." or a status response carrying the code;
    // false when the response says nothing of capabilities.
    bool Read(const CImapResponse& response);
};
