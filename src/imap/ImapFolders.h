#pragma once

#include "imap/ImapReplyReader.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The folders spam can go to, found from LIST responses: by the server's
// special-use attribute (RFC 6154) first, else by the names mail programs
// usually give them. Names are what the server sent (sent back as they
// are); `shown` is for the user.
struct CImapFolder
{
    QByteArray name;
    QString shown;
    bool IsEmpty() const { return name.isEmpty(); }
};

struct CImapFolders
{
    CImapFolder junk;
    CImapFolder trash;

    // Reads the "* LIST (attributes) delimiter name" responses of one LIST.
    static CImapFolders Find(const QList<CImapResponse>& responses);
};
