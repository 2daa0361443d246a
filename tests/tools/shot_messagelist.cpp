// Shows the message list filled from the sample mailbox on a private
// Dovecot, for a person to look at (see scripts/screenshot.sh). Quits by
// itself after the given number of seconds.
//
//   shot_messagelist [SECONDS]
#include "app/AppFont.h"
#include "preview/SkimmerView.h"
#include "uikit/Resources.h"

#include "DovecotServer.h"
#include "SampleMailbox.h"
#include "TestFrame.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    ApplyApplicationFont(app);
    InitMailbrakeResources();
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 5;

    CDovecotServer server;
    QString error;
    if (!StartSampleServer(server, QStringLiteral("demo"), QStringLiteral("demo"), &error)) {
        std::fprintf(stderr, "cannot start dovecot: %s\n", qPrintable(error));
        return 1;
    }

    CTestFrame frame;
    frame.blocked = SampleBlockedSubjects();
    frame.blacklist = SampleBlacklist();
    frame.safe = SampleSafeList();
    CSkimmerView view(frame, frame.prompts);
    view.setWindowTitle(QStringLiteral("Mailbrake"));
    view.resize(900, 420);
    view.show();
    view.activateWindow();
    view.Flows().SetPort(server.Port());
    view.PreviewMail(QStringLiteral("127.0.0.1"), 10, QByteArray("demo"), QByteArray("demo"));
    view.topLevelItem(1)->setSelected(true);
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    return app.exec();
}
