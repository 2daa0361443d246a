#pragma once

#include <QByteArray>

// A plain message numbered `i`, with LF line ends as Maildir files keep them.
inline QByteArray NumberedMessage(int i, const QByteArray& subject)
{
    return "From: sender" + QByteArray::number(i) + "@example.org\nTo: bob@example.org\nSubject: " + subject
        + "\nMessage-ID: <" + QByteArray::number(i) + "@example.org>\n\nBody " + QByteArray::number(i) + "\n";
}

// The header block of a message as a server sends it: CR LF line ends, the
// empty line that ends it.
inline QByteArray HeaderBlockOf(const QByteArray& message)
{
    QByteArray header = message.left(message.indexOf("\n\n") + 2);
    return header.replace("\n", "\r\n");
}
