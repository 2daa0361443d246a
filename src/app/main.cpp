#include "app/AppFont.h"
#include "data/AppSettings.h"
#include "mainwnd/MainFrame.h"
#include "uikit/Resources.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QString::fromUtf8(settings::kOrganization));
    QApplication::setApplicationName(QString::fromUtf8(settings::kApplication));
    ApplyApplicationFont(app);
    InitMailbrakeResources();

    CMainFrame frame;
    frame.show();
    return app.exec();
}
