#pragma once

#include "imap/ImapReplyReader.h"

#include <QList>

// The responses in `bytes`, as the reader gives them.
inline QList<CImapResponse> ImapResponses(const QByteArray& bytes)
{
    CImapReplyReader reader;
    reader.Append(bytes);
    QList<CImapResponse> responses;
    CImapResponse response;
    while (reader.Next(response) == CImapReplyReader::Result::Response)
        responses << response;
    return responses;
}
