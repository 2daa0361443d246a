// The whole main window for a person to look at: three accounts on a demo
// database, the second selected and previewed from a private Dovecot, and
//   menu     a row's header shown and the mail menu open (the default);
//   tooltip  a ticked row selected, its reason as a tool tip and above the header;
//   balloon  a timed run that deletes spam, and the tray's balloon (needs a
//            tray host: SHOT_TRAY=1 scripts/screenshot.sh ...);
//   learnt   a judgement that has learnt enough, every row with its score,
//            and an offer no list knows ticked by learning, its reason shown.
// Quits by itself.
//
//   shot_mainframe [SECONDS] [menu|tooltip|balloon]
#include "analysis/LearntJudge.h"
#include "app/AppFont.h"
#include "data/AppSettings.h"
#include "data/PasswordScrambler.h"
#include "mainwnd/MainFrame.h"
#include "preview/SkimmerView.h"
#include "uikit/CommandIds.h"
#include "uikit/Resources.h"

#include "DovecotServer.h"
#include "LearningSamples.h"
#include "PreviewFakes.h"
#include "SampleMailbox.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

#include <cstdio>

int main(int argc, char* argv[])
{
    QTemporaryDir dir;
    // Settings and the deletion record stay in the throw-away folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    QApplication app(argc, argv);
    ApplyApplicationFont(app);
    InitMailbrakeResources();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 8;
    const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("menu");

    CDovecotServer server;
    QString error;
    if (!StartSampleServer(server, QStringLiteral("demo"), QStringLiteral("demo"), &error)) {
        std::fprintf(stderr, "cannot start dovecot: %s\n", qPrintable(error));
        return 1;
    }
    const CPasswordScrambler scrambler;
    CUserDatabase db;
    const char* names[] = {"個人信箱", "公司信箱", "Newsletter"};
    for (int i = 0; i < 3; ++i) {
        CPop3Account account = accounts::NewAccount(i);
        account.m_strName = QString::fromUtf8(names[i]);
        account.m_strServer = scrambler.EncodeText(QStringLiteral("127.0.0.1"));
        account.m_strUser = scrambler.EncodeText(QStringLiteral("demo"));
        account.m_strPassword = scrambler.EncodeText(QStringLiteral("demo"));
        db.m_arrAccounts.append(account);
    }
    db.m_arrBlockedSubjects = SampleBlockedSubjects();
    db.m_arrBlacklist = SampleBlacklist();
    db.m_arrSafeList = SampleSafeList();
    db.Save(dir.filePath(QStringLiteral("demo.db")));
    qputenv("MAILBRAKE_DB", QFile::encodeName(dir.filePath(QStringLiteral("demo.db"))));

    CScriptedPrompts prompts;
    CMainFrame frame(&prompts);
    frame.SetPop3Port(server.Port());
    frame.move(0, 0);
    frame.resize(1100, 700);
    frame.show();
    frame.activateWindow();
    if (mode == QLatin1String("balloon")) {
        settings::WriteInt(settings::kAutoPurge, 1);
        QTimer::singleShot(500, &frame, [&frame]() {
            frame.OnSelectAccount(4001);
            frame.Timed().RunNow();
        });
    } else if (mode == QLatin1String("learnt")) {
        QList<CLearntJudge::Decision> decisions;
        for (int i = 0; i < 20; ++i) {
            decisions.append({QStringLiteral("shot"), "s" + QByteArray::number(i), HeaderBlockOf(SpamLikeMessage(i)), true});
            decisions.append({QStringLiteral("shot"), "w" + QByteArray::number(i), HeaderBlockOf(WantedLikeMessage(i)), false});
        }
        frame.Learnt().Teach(decisions);
        server.Deliver(QStringLiteral("demo"), WantedLikeMessage(77));
        server.Deliver(QStringLiteral("demo"), SpamLikeMessage(78));
        QTimer::singleShot(200, &frame, [&frame]() {
            frame.OnSelectAccount(4001);
            frame.OnReceiveMail();
            CSkimmerView* view = frame.View();
            int row = view->RowCount() - 1;
            QTreeWidgetItem* item = view->topLevelItem(row);
            view->setCurrentItem(item);
            item->setSelected(true);
            const QPoint at = view->viewport()->mapToGlobal(view->visualItemRect(item).center());
            QTimer::singleShot(300, view, [view, item, at]() { QToolTip::showText(at, item->toolTip(0), view); });
        });
    } else if (mode == QLatin1String("tooltip")) {
        QTimer::singleShot(200, &frame, [&frame]() {
            frame.OnSelectAccount(4001);
            frame.OnReceiveMail();
            CSkimmerView* view = frame.View();
            int row = 0;
            while (row < view->RowCount() && !view->IsRowTicked(row))
                ++row;
            if (row >= view->RowCount())
                return;
            QTreeWidgetItem* item = view->topLevelItem(row);
            view->setCurrentItem(item);
            item->setSelected(true);
            const QPoint at = view->viewport()->mapToGlobal(view->visualItemRect(item).center());
            QTimer::singleShot(300, view, [view, item, at]() { QToolTip::showText(at, item->toolTip(0), view); });
        });
    } else {
        QTimer::singleShot(200, &frame, [&frame]() {
            frame.OnSelectAccount(4001);
            frame.OnReceiveMail();
            frame.View()->topLevelItem(1)->setSelected(true);
            frame.SetHeaderText(QString::fromUtf8(frame.View()->RowItem(1).m_strHeader));
            QMenu* mail = frame.MailMenu();
            mail->popup(frame.mapToGlobal(frame.menuBar()->actionGeometry(mail->menuAction()).bottomLeft()));
            mail->setActiveAction(frame.Command(ID_DELETE_MAIL));
        });
    }
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    return app.exec();
}
