#include "app/AppFont.h"

#include <QApplication>
#include <QStatusBar>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillon, Inc."));
    QApplication::setApplicationName(QStringLiteral("Mailbrake"));
    ApplyApplicationFont(app);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Mailbrake"));
    window.setCentralWidget(new QWidget(&window));
    window.statusBar()->showMessage(QStringLiteral("就緒"));
    window.resize(800, 560);
    window.show();
    return app.exec();
}
