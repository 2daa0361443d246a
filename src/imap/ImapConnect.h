#pragma once

#include "pop3/ServerAddress.h"

#include <QByteArray>
#include <QString>

class CImapSession;
class ICertificatePrompt;

// Opens `session` to an IMAP account and logs in, with the rules every
// session of the program follows: a server that once spoke TLS must again
// (never a downgrade), a certificate the user trusted for this server is
// accepted, one that does not verify is put to `prompt` once (no prompt:
// the session fails). On failure `failure` says why, with any [ALERT] text
// of the server (providers use it to ask for an app password).
// With `pipelined`, a login that fits in one line goes out without waiting:
// the next command reads its answer, and fails with ImapFailure's text when
// the login failed.
bool OpenImapAccount(CImapSession& session, const CServerAddress& address, const QByteArray& user,
                     const QByteArray& password, ICertificatePrompt* prompt, QString& failure,
                     bool pipelined = false);

// Why the session's last step failed, for the user: with the server's
// [ALERT] texts when the login was refused.
QString ImapFailure(const CImapSession& session);
