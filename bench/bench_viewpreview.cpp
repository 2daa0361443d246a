// Previews N messages (default 1,000) from a local Dovecot with the bare
// session and through the message list, the same commands each time (STAT,
// LIST, UIDL, TOP n 0 for each, QUIT, pipelined as Dovecot allows); the list
// also parses every header,
// adds the rows, repaints and judges. Goal: the list costs at most 25 % more
// time. The best of seven interleaved rounds is shown, as loopback timings
// wander by a fifth from one round to the next. The list is also timed with
// a learnt judgement that has learnt enough to tick (every message new to
// it, its features found as its header arrives): what learning adds to a
// preview, and how long scoring the whole list takes.
//
//   bench_viewpreview [N]       (runs on the offscreen platform by default)
#include "analysis/LearntJudge.h"
#include "pop3/Pop3Socket.h"
#include "preview/PreviewFlows.h"
#include "preview/SkimmerView.h"
#include "uikit/Resources.h"

#include "DovecotServer.h"
#include "LearningSamples.h"
#include "SampleMailbox.h"
#include "PreviewFakes.h"
#include "TestFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitMailbrakeResources();
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;

    CDovecotServer server;
    QString error;
    QList<QByteArray> messages;
    const QList<SampleMessage> sample = SampleMailbox();
    for (int i = 0; i < count; ++i)
        messages << sample[i % sample.size()].text;
    if (!server.Start({{QStringLiteral("bench"), QStringLiteral("bench")}}, &error)
        || !server.SetMailbox(QStringLiteral("bench"), messages)) {
        std::fprintf(stderr, "cannot start dovecot: %s\n", qPrintable(error));
        return 1;
    }

    auto bare = [&]() {
        CPop3Socket session;
        session.Login(QStringLiteral("127.0.0.1"), QByteArray("bench"), QByteArray("bench"), server.Port());
        int n = 0;
        int size = 0;
        QList<quint32> sizes;
        QMap<int, QByteArray> ids;
        QByteArray text;
        if (session.Capabilities().bPipelining) {
            // What the flow sends to a server that pipelines.
            session.SendListing();
            session.ReadStat(n, size);
            session.ReadList(sizes);
            session.ReadUidl(ids);
            QList<int> all;
            for (int i = 1; i <= n; ++i)
                all << i;
            session.SendTops(all, 0, true);
            for (int i = 1; i <= n; ++i)
                session.ReadTop(text);
        } else {
            session.Stat(n, size);
            session.List(sizes);
            session.Uidl(ids);
            for (int i = 1; i <= n; ++i)
                session.Top(text, i, 0);
        }
        session.Quit();
        return n;
    };

    CTestFrame frame;
    frame.blocked = SampleBlockedSubjects();
    frame.blacklist = SampleBlacklist();
    frame.safe = SampleSafeList();
    CSkimmerView view(frame, frame.prompts);
    view.resize(900, 600);
    view.show();
    view.Flows().SetPort(server.Port());

    // The same flow over rows kept in memory: what the list widget adds.
    CFakeRows memoryRows;
    CFakeHost memoryHost;
    memoryHost.blocked = frame.blocked;
    memoryHost.blacklist = frame.blacklist;
    memoryHost.safe = frame.safe;
    CScriptedPrompts noPrompts;
    CPreviewFlows memoryFlows(memoryRows, memoryHost, noPrompts);
    memoryFlows.SetPort(server.Port());

    // A judgement that learnt 20 spam and 20 wanted messages of another
    // mailbox; a new one each round, so that every feature is found anew.
    QTemporaryDir learningDir;
    QList<CLearntJudge::Decision> lessons;
    for (int i = 0; i < 20; ++i) {
        lessons.append({QStringLiteral("other"), "s" + QByteArray::number(i), HeaderBlockOf(SpamLikeMessage(i)), true});
        lessons.append({QStringLiteral("other"), "w" + QByteArray::number(i), HeaderBlockOf(WantedLikeMessage(i)), false});
    }
    CTestFrame learningFrame;
    learningFrame.blocked = frame.blocked;
    learningFrame.blacklist = frame.blacklist;
    learningFrame.safe = frame.safe;
    CSkimmerView learningView(learningFrame, learningFrame.prompts);
    learningView.resize(900, 600);
    learningView.show();
    learningView.Flows().SetPort(server.Port());

    bare(); // Dovecot builds its index on the first session
    double bareSeconds = 1e9;
    double viewSeconds = 1e9;
    double memorySeconds = 1e9;
    double learningSeconds = 1e9;
    double scoringSeconds = 1e9;
    int rows = 0;
    for (int round = 0; round < 7; ++round) {
        {
            CLearntJudge judge(learningDir.filePath(QStringLiteral("learning%1.sqlite").arg(round)));
            judge.Teach(lessons);
            learningView.Flows().SetLearntJudge(&judge);
            learningView.Flows().ForgetHeaders();
            QElapsedTimer timer;
            timer.start();
            learningView.PreviewMail(QStringLiteral("127.0.0.1"), 60, QByteArray("bench"), QByteArray("bench"));
            learningSeconds = qMin(learningSeconds, timer.nsecsElapsed() / 1e9);
            // Scoring every row again, as the list does once the headers are in.
            const QString account = learningView.Flows().RowsAccount();
            timer.restart();
            double sum = 0;
            for (int row = 0; row < learningView.RowCount(); ++row) {
                const CMessageItem item = learningView.RowItem(row);
                sum += judge.Score(account, item.m_strUid, item.m_strHeader);
            }
            scoringSeconds = qMin(scoringSeconds, timer.nsecsElapsed() / 1e9 + (sum < 0 ? 1 : 0));
            learningView.Flows().SetLearntJudge(nullptr);
        }
        QElapsedTimer timer;
        timer.start();
        bare();
        bareSeconds = qMin(bareSeconds, timer.nsecsElapsed() / 1e9);
        timer.restart();
        view.Flows().ForgetHeaders(); // every round fetches every header
        rows = view.PreviewMail(QStringLiteral("127.0.0.1"), 60, QByteArray("bench"), QByteArray("bench")).nCount;
        viewSeconds = qMin(viewSeconds, timer.nsecsElapsed() / 1e9);
        timer.restart();
        memoryFlows.ForgetHeaders();
        memoryFlows.PreviewMail(QStringLiteral("127.0.0.1"), 60, QByteArray("bench"), QByteArray("bench"));
        memorySeconds = qMin(memorySeconds, timer.nsecsElapsed() / 1e9);
    }
    std::printf("messages %d, rows %d (best of 7)\n", count, rows);
    std::printf("bare session:      %8.3f s\n", bareSeconds);
    std::printf("flow, rows in memory: %5.3f s (%+.0f %%)\n", memorySeconds, (memorySeconds / bareSeconds - 1) * 100);
    std::printf("through the list:  %8.3f s (%+.0f %%)\n", viewSeconds, (viewSeconds / bareSeconds - 1) * 100);
    std::printf("the list, learning: %7.3f s (%+.0f %% on the list)\n", learningSeconds,
                (learningSeconds / viewSeconds - 1) * 100);
    std::printf("scoring the %d rows: %.1f ms\n", rows, scoringSeconds * 1000);
    return 0;
}
