#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <algorithm>

#include <sys/resource.h>

// What the mail benchmarks share: a mailbox of typical messages, timings of
// rounds and the process's CPU time.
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

// Timings of rounds: the best and the median.
struct Figures
{
    QList<double> seconds;
    double Best() const { return seconds.isEmpty() ? 0 : *std::min_element(seconds.begin(), seconds.end()); }
    double Median() const
    {
        QList<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        return sorted.isEmpty() ? 0 : sorted[sorted.size() / 2];
    }
};

// Wall seconds of one call.
template <typename F>
double Seconds(F&& run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1e9;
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
