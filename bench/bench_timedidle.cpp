// What an idle timed run costs: 25 accounts (by default) of 200 messages each
// on a local Dovecot, nothing new since the run before. Shown per run: wall
// time, this process's CPU time, and the bytes sent and received (counted by
// a relay in front of Dovecot, which can also add a round-trip time). The
// first, cold run fetches every header; the idle ones only list.
//
//   bench_timedidle [accounts] [messages] [round trip ms] [idle runs]
#include "data/AppSettings.h"
#include "data/PasswordScrambler.h"
#include "mainwnd/MainFrame.h"
#include "preview/SkimmerView.h"
#include "uikit/Resources.h"

#include "DelayProxy.h"
#include "DovecotServer.h"
#include "PreviewFakes.h"
#include "SampleMailbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

// The result adds user time and system time for this process from getrusage, converting tv_usec
// from microseconds to seconds.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    // XDG_DATA_HOME is set before QApplication exists, so data paths resolve inside the temporary
    // directory.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    QApplication app(argc, argv);
    InitMailbrakeResources();
    // User-scope settings are redirected into the same temporary directory.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const int accountCount = argc > 1 ? QByteArray(argv[1]).toInt() : 25;
    const int messageCount = argc > 2 ? QByteArray(argv[2]).toInt() : 200;
    const int roundTripMs = argc > 3 ? QByteArray(argv[3]).toInt() : 0;
    // A non-numeric argument becomes 0 through toInt; for idle runs, that prints only the cold
    // run.
    const int idleRuns = argc > 4 ? QByteArray(argv[4]).toInt() : 5;
    settings::WriteInt(settings::kAutoPurge, 0);

    QMap<QString, QString> users;
    for (int i = 0; i < accountCount; ++i)
        users.insert(QStringLiteral("user%1").arg(i), QStringLiteral("pw%1").arg(i));
    // The sample messages are cycled: message i is sample[i % sample.size()], so every mailbox
    // holds the same messageCount texts.
    QList<QByteArray> messages;
    const QList<SampleMessage> sample = SampleMailbox();
    for (int i = 0; i < messageCount; ++i)
        messages << sample[i % sample.size()].text;
    CDovecotServer server;
    QString error;
    if (!server.Start(users, &error)) {
        std::fprintf(stderr, "cannot start dovecot: %s\n", qPrintable(error));
        return 1;
    }
    const CPasswordScrambler scrambler;
    CUserDatabase db;
    // QMap iterates in key order, so the accounts are added as user0, user1, user10, user11 and so
    // on, not in numeric order.
    for (auto it = users.begin(); it != users.end(); ++it) {
        if (!server.SetMailbox(it.key(), messages)) {
            std::fprintf(stderr, "cannot fill the mailbox of %s\n", qPrintable(it.key()));
            return 1;
        }
        // The index passed to NewAccount is the current account count, so the accounts are
        // numbered 0, 1, 2 and so on in the sorted order of the names.
        CPop3Account account = accounts::NewAccount(db.m_arrAccounts.size());
        account.m_strName = it.key();
        account.m_strServer = scrambler.EncodeText(QStringLiteral("127.0.0.1"));
        account.m_strUser = scrambler.EncodeText(it.key());
        account.m_strPassword = scrambler.EncodeText(it.value());
        account.m_nTimeout = 30;
        db.m_arrAccounts.append(account);
    }
    db.m_arrBlockedSubjects = SampleBlockedSubjects();
    db.m_arrBlacklist = SampleBlacklist();
    db.m_arrSafeList = SampleSafeList();
    const QString dbPath = dir.filePath(QStringLiteral("bench.db"));
    db.Save(dbPath);
    qputenv("MAILBRAKE_DB", QFile::encodeName(dbPath));

    // The frame talks to the proxy's port rather than Dovecot's, so every byte passes through the
    // counters and the optional added round trip.
    CDelayProxy proxy(server.Port(), roundTripMs);
    CScriptedPrompts prompts;
    CMainFrame frame(CFrameSeams{&prompts, {}, 0, nullptr, {}, {}, {}});
    frame.SetPop3Port(proxy.Port());
    frame.show();
    QApplication::processEvents();
    frame.setFocus(); // the user is not in the list

    // The sent and received fields hold the difference over one run, and redrawn records whether
    // the first tree item changed.
    struct Run
    {
        double wall, cpu;
        std::uint64_t sent, received;
        bool redrawn;
    };
    auto run = [&]() {
        // The first row's pointer is captured before the run; a different pointer afterwards is
        // taken to mean the list was rebuilt.
        QTreeWidgetItem* firstRow = frame.View()->topLevelItem(0);
        // The proxy counters are cumulative, so each run reports the difference between after and
        // before.
        const std::uint64_t sent = proxy.BytesSent();
        const std::uint64_t received = proxy.BytesReceived();
        const double cpu = CpuSeconds();
        QElapsedTimer clock;
        clock.start();
        // The wall clock spans only RunNow, so it counts just the work done before RunNow returns.
        frame.Timed().RunNow();
        const double wall = double(clock.nsecsElapsed()) / 1e9;
        return Run{wall, CpuSeconds() - cpu, proxy.BytesSent() - sent, proxy.BytesReceived() - received,
                   frame.View()->topLevelItem(0) != firstRow};
    };
    // The cold run comes first and fetches the headers; the runs after it find nothing new.
    const Run cold = run();
    std::printf("%d accounts x %d messages, round trip %d ms\n", accountCount, messageCount, roundTripMs);
    std::printf("cold run: %.3f s wall, %.3f s CPU, %llu bytes sent, %llu received; %d new\n", cold.wall, cold.cpu,
                (unsigned long long)cold.sent, (unsigned long long)cold.received, frame.Timed().LastReport().nNew);
    QList<Run> idle;
    for (int i = 0; i < idleRuns; ++i)
        idle << run();
    // Idle runs are sorted by wall time, fastest first, so the printed order is not the order they
    // ran in.
    std::sort(idle.begin(), idle.end(), [](const Run& a, const Run& b) { return a.wall < b.wall; });
    for (const Run& r : idle) {
        std::printf("idle run: %.3f s wall, %.3f s CPU, %llu bytes sent, %llu received, list redrawn: %s\n", r.wall,
                    r.cpu, (unsigned long long)r.sent, (unsigned long long)r.received, r.redrawn ? "yes" : "no");
    }
    // LastReport reflects only the last idle run.
    std::printf("new in the idle runs: %d\n", frame.Timed().LastReport().nNew);
    return 0;
}
