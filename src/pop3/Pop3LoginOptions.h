#pragma once

#include "pop3/ServerAddress.h"

#include <QByteArray>

// How a session protects the login, beyond where it goes.
struct CPop3LoginOptions
{
    Pop3Security security = Pop3Security::Auto;
    // This server spoke TLS before: never send the password without it.
    bool bRequireTls = false;
    // The SHA-256 digest of a certificate the user chose to trust for this
    // server although it does not verify; empty when there is none.
    QByteArray trustedSha256;
    // Log in with APOP (RFC 1939, section 7) instead of a clear password.
    bool bApop = false;
};
