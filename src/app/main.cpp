/*
 * Sets up the application's names, font and resources, then starts the event loop only if
 * InitInstance lets this copy run; otherwise it exits with status 0.
 */
#include "app/AppFont.h"
#include "app/MailbrakeApp.h"
#include "data/AppSettings.h"
#include "uikit/MessageBoxPrompts.h"
#include "uikit/Resources.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Set before InitInstance, which reads settings.
    QApplication::setOrganizationName(QString::fromUtf8(settings::kOrganization));
    QApplication::setApplicationName(QString::fromUtf8(settings::kApplication));
    ApplyApplicationFont(app);
    InitMailbrakeResources();

    CMessageBoxPrompts prompts;
    CMailbrakeApp mailbrake(prompts);
    if (!mailbrake.InitInstance())
        return 0;
    return app.exec();
}
