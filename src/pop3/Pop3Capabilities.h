#pragma once

#include <QByteArray>
#include <QByteArrayList>

// What a server says it can do in its answer to CAPA (RFC 2449). A server
// that does not know CAPA has none of these.
struct CPop3Capabilities
{
    bool bAnswered = false; // the server listed its capabilities
    bool bStls = false;     // STLS, RFC 2595
    bool bUtf8 = false;     // UTF8, RFC 6856
    bool bPipelining = false;
    QByteArrayList saslMechanisms; // upper case, as SASL names are compared

    bool HasSasl(QByteArrayView mechanism) const;

    // Reads the data lines of a +OK answer to CAPA; the status line and any
    // line ends may still be in `reply`. Unknown lines are skipped.
    static CPop3Capabilities Parse(const QByteArray& reply);
};
