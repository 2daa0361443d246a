#pragma once

#include "PlainMessages.h"

#include <QByteArray>
#include <QString>

// Two kinds of mail a learnt judgement tells apart after a few lessons: bulk
// offers from one mass mailer, and colleagues' mail through the company's
// relay. Each message has features of its own (numbers, addresses) beside
// those of its kind. Line ends are LF, as Maildir files keep them.
inline QByteArray SpamLikeMessage(int i, const QString& sender = QString())
{
    const QString from = sender.isEmpty() ? QStringLiteral("Mega Deals <offer%1@blaster.example>").arg(i) : sender;
    return QStringLiteral("Received: from bulk%1.blaster.example (bulk%1.blaster.example [203.0.113.%2])\n"
                          "\tby mx.example.org with SMTP; Thu, 08 Nov 2007 01:00:00 +0000\n"
                          "From: %3\nTo: bob@example.org\n"
                          "Subject: Cheap replica watches, huge discount today %1\n"
                          "Date: Thu, 08 Nov 2007 01:00:00 +0000\n"
                          "Message-ID: <%1.deal@blaster.example>\n"
                          "X-Mailer: MassBlaster 3.1\n"
                          "Content-Type: text/html; charset=\"iso-8859-1\"\n\n"
                          "<p>Buy now.</p>\n")
        .arg(i)
        .arg(i % 250 + 1)
        .arg(from)
        .toUtf8();
}

inline QByteArray WantedLikeMessage(int i)
{
    return QStringLiteral("Received: from mail.work.example (mail.work.example [198.51.100.7])\n"
                          "\tby mx.example.org with ESMTPS; Thu, 08 Nov 2007 02:00:00 +0000\n"
                          "From: Alice Chen <alice@work.example>\nTo: bob@example.org\n"
                          "Subject: Minutes of the project meeting, part %1\n"
                          "Date: Thu, 08 Nov 2007 02:00:00 +0000\n"
                          "Message-ID: <minutes-%1@work.example>\n"
                          "User-Agent: Thunderbird 2.0\n"
                          "Content-Type: text/plain; charset=\"utf-8\"\n\n"
                          "See you tomorrow.\n")
        .arg(i)
        .toUtf8();
}
