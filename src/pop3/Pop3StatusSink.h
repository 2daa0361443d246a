#pragma once

#include <QString>

// Observer of one POP3 session: protocol traffic and session messages, and
// the moments the connection is made and lost. Override what you need.
class CPop3StatusSink
{
public:
    virtual ~CPop3StatusSink() = default;

    virtual void ShowText(const QString& text) { Q_UNUSED(text); }
    virtual void OnConnected() {}
    // The link is now inside TLS; `protocol` is "TLS 1.3" and the like.
    virtual void OnEncrypted(const QString& protocol) { Q_UNUSED(protocol); }
    virtual void OnDisconnected() {}
};
