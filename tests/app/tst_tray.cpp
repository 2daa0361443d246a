// The tray icon where the desktop has a tray (tests/tools/with_tray.sh runs
// this under Xvfb with a tray host); skipped elsewhere.
#include "mainwnd/MainFrame.h"
#include "uikit/Resources.h"

#include "PreviewFakes.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

// Drives the real tray icon of a CMainFrame that is shown on screen.
class TestTray : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        InitMailbrakeResources();
        qputenv("MAILBRAKE_DB", QFile::encodeName(m_dir.filePath(QStringLiteral("tray.db"))));
        // The tray host may register late, so availability is polled for up to three seconds
        // before the test case is skipped.
        if (!QTest::qWaitFor([]() { return QSystemTrayIcon::isSystemTrayAvailable(); }, 3000))
            QSKIP("this desktop has no system tray");
    }

    void minimiseHidesAndDoubleClickRestores()
    {
        CScriptedPrompts prompts;
        CMainFrame frame(&prompts);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QTRY_VERIFY(frame.TrayIcon()->isVisible());
        QCOMPARE(frame.TrayIcon()->toolTip(), QStringLiteral("Mailbrake 2.0"));
        frame.showMinimized();
        QTRY_VERIFY(!frame.isVisible());
        // Emitting activated stands for the user double-clicking the icon.
        emit frame.TrayIcon()->activated(QSystemTrayIcon::DoubleClick);
        QTRY_VERIFY(frame.isVisible());
        QVERIFY(!frame.isMinimized());
        // Restored means visible, no longer minimised and active.
        QTRY_VERIFY(frame.isActiveWindow());
    }

    void exitFromTheTraySavesAndRemovesTheIcon()
    {
        // The database is removed, so its existence afterwards proves exiting saved it.
        QFile::remove(m_dir.filePath(QStringLiteral("tray.db")));
        CScriptedPrompts prompts;
        CMainFrame frame(&prompts);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QMenu* menu = frame.TrayIcon()->contextMenu();
        QStringList items;
        for (QAction* action : menu->actions())
            items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(items, (QStringList{"開啟視窗", "-", "結束"}));
        // The last menu action is the exit item.
        menu->actions().last()->trigger();
        QTRY_VERIFY(!frame.isVisible());
        // The icon is hidden once the program exits.
        QVERIFY(!frame.TrayIcon()->isVisible());
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("tray.db"))));
    }
};

QTEST_MAIN(TestTray)
#include "tst_tray.moc"
