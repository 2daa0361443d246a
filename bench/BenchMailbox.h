#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/resource.h>

// What the POP3 benchmarks share: a mailbox of typical messages and the
// process's CPU time.
namespace bench {

// `count` messages of about 2 KB, with encoded subject and sender.
inline QList<QByteArray> Mailbox(int count)
{
    QList<QByteArray> messages;
    for (int i = 0; i < count; ++i) {
        messages << QStringLiteral("Received: from mx%1.example.net by mail.example.org; Tue, 6 Nov 2007 10:00:00 +0800\n"
                                   "From: =?utf-8?B?5byg5LiJ?= <sender%1@example.net>\n"
                                   "To: bob@example.org\n"
                                   "Subject: =?big5?B?pKSk5Q==?= message %1\n"
                                   "Date: Tue, 06 Nov 2007 10:00:00 +0800\n"
                                   "Message-ID: <%1@example.net>\n\n"
                                   "%2\n")
                        .arg(i)
                        .arg(QString(2000, u'x'))
                        .toUtf8();
    }
    return messages;
}

// User and system CPU seconds of this process so far.
inline double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace bench
