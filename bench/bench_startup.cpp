// Start-up to a shown main window with a database of 25 accounts and
// 100,000 list entries, and the save at close. Goal: under one second each.
//
//   bench_startup            (runs on the offscreen platform by default)
#include "data/PasswordScrambler.h"
#include "mainwnd/MainFrame.h"
#include "uikit/Resources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char* argv[])
{
    // A caller-set platform is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitMailbrakeResources();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    // The variable names the same path that db is saved to below, and it is set before the frame
    // is created.
    qputenv("MAILBRAKE_DB", QFile::encodeName(path));
    const CPasswordScrambler scrambler;
    CUserDatabase db;
    for (int i = 0; i < 25; ++i) {
        CPop3Account account = accounts::NewAccount(i);
        account.m_strName = QStringLiteral("信箱 %1").arg(i);
        // The server name is stored through the scrambler, while the display name is stored as
        // plain text.
        account.m_strServer = scrambler.EncodeText(QStringLiteral("pop%1.example.com").arg(i));
        db.m_arrAccounts.append(account);
    }
    for (int i = 0; i < 100000; ++i) {
        // The entries are split with i % 3, giving 33,334 blocked subjects and 33,333 entries each
        // in the blacklist and the safe list. Within each list, i % 2 alternates Chinese subject
        // text (odd i) with sender addresses (even i).
        QStringList& list = i % 3 == 0 ? db.m_arrBlockedSubjects : i % 3 == 1 ? db.m_arrBlacklist : db.m_arrSafeList;
        list.append(i % 2 ? QStringLiteral("免費贈品 %1").arg(i) : QStringLiteral("sender%1@example.com").arg(i));
    }
    db.Save(path);
    std::printf("database: %lld bytes\n", static_cast<long long>(QFile(path).size()));

    QElapsedTimer timer;
    timer.start();
    auto* frame = new CMainFrame;
    frame->show();
    QApplication::processEvents();
    // The start-up time covers construction, show and one pass of processEvents.
    std::printf("start-up to a shown window: %8.1f ms\n", timer.nsecsElapsed() / 1e6);

    timer.restart();
    // The close time is reported as the save, and the frame is deleted only after the clock has
    // been read.
    frame->close();
    std::printf("save at close:              %8.1f ms\n", timer.nsecsElapsed() / 1e6);
    delete frame;
    return 0;
}
