// The application shell: single instance, options, autostart, about box.
#include "app/Autostart.h"
#include "app/MailbrakeApp.h"
#include "app/OptionsDialog.h"
#include "data/AppSettings.h"
#include "mainwnd/MainFrame.h"
#include "uikit/HyperLink.h"
#include "uikit/Resources.h"

#include "PreviewFakes.h"
#include "TestFiles.h"

#include <QCheckBox>
#include <QLabel>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestApp : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString SettingsFile() const
    {
        return m_dir.filePath(QStringLiteral("Quillon, Inc./Mailbrake.conf"));
    }
    // Runs the options dialog, sets the boxes, presses OK and applies.
    QString RunOptions(bool autoStart, bool startInTray, bool autoPurge, bool* shownAutoStart = nullptr,
                       bool* shownPurge = nullptr, bool trayAvailable = true)
    {
        COptionsDialog dialog(trayAvailable);
        dialog.LoadSettings();
        QTimer::singleShot(0, &dialog, [&]() {
            if (shownAutoStart)
                *shownAutoStart = dialog.findChild<QCheckBox*>(QStringLiteral("autoStart"))->isChecked();
            if (shownPurge)
                *shownPurge = dialog.findChild<QCheckBox*>(QStringLiteral("autoPurge"))->isChecked();
            dialog.findChild<QCheckBox*>(QStringLiteral("autoStart"))->setChecked(autoStart);
            dialog.findChild<QCheckBox*>(QStringLiteral("startInTray"))->setChecked(startInTray);
            dialog.findChild<QCheckBox*>(QStringLiteral("autoPurge"))->setChecked(autoPurge);
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
        });
        if (dialog.exec() != QDialog::Accepted)
            return QStringLiteral("cancelled");
        return ApplyOptions(dialog, QStringLiteral("/opt/Mail Brake/bin/mail\"brake$1"));
    }

private slots:
    void initTestCase()
    {
        InitMailbrakeResources();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        qputenv("MAILBRAKE_AUTOSTART_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("autostart"))));
        qputenv("MAILBRAKE_DB", QFile::encodeName(m_dir.filePath(QStringLiteral("app.db"))));
    }
    void init()
    {
        QFile::remove(SettingsFile());
        DeleteStartupShortcut(QString::fromUtf8(kStartupShortcutName));
    }

    void optionsStartCleared()
    {
        bool autoStart = true;
        bool purge = true;
        QCOMPARE(RunOptions(false, false, false, &autoStart, &purge), QString());
        QVERIFY(!autoStart);
        QVERIFY(!purge);
    }

    void okWritesTheSettings()
    {
        QCOMPARE(RunOptions(false, true, true), QString());
        QCOMPARE(settings::ReadInt(settings::kAutoPurge, 0), 1);
        QCOMPARE(settings::ReadInt(settings::kStartInTray, 0), 1);
        QVERIFY(QFile::exists(SettingsFile()));
        QVERIFY(ReadFileBytes(SettingsFile()).contains("[Settings]"));
        bool purge = false;
        QCOMPARE(RunOptions(false, false, false, nullptr, &purge), QString());
        QVERIFY(purge); // the box showed the stored value
        QCOMPARE(settings::ReadInt(settings::kAutoPurge, 1), 0);
    }

    void autostartEntryIsCreatedReplacedAndRemoved()
    {
        const QString name = QString::fromUtf8(kStartupShortcutName);
        QCOMPARE(RunOptions(true, false, false), QString());
        QVERIFY(StartupShortcutExists(name));
        const QByteArray entry = ReadFileBytes(StartupShortcutPath(name));
        QVERIFY(entry.contains("Name=Mailbrake 2.0\n"));
        // The path stays one argument, its quote and dollar escaped.
        QVERIFY2(entry.contains("Exec=\"/opt/Mail Brake/bin/mail\\\\\"brake\\\\$1\"\n"), entry.constData());
        bool shown = false;
        QCOMPARE(RunOptions(true, false, false, &shown), QString());
        QVERIFY(shown); // the box shows that the entry exists
        QCOMPARE(QDir(m_dir.filePath(QStringLiteral("autostart"))).entryList(QDir::Files).size(), 1);
        QCOMPARE(RunOptions(false, false, false), QString());
        QVERIFY(!StartupShortcutExists(name));
        QCOMPARE(RunOptions(false, false, false), QString()); // nothing to remove: fine
    }

    void unwritableAutostartEntryIsReported()
    {
        // A file where the folder should be: the entry cannot be written.
        const QString blocked = m_dir.filePath(QStringLiteral("not-a-folder"));
        QVERIFY(WriteFileBytes(blocked, "x"));
        qputenv("MAILBRAKE_AUTOSTART_DIR", QFile::encodeName(blocked));
        const QString failure = RunOptions(true, true, false);
        qputenv("MAILBRAKE_AUTOSTART_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("autostart"))));
        QCOMPARE(failure, QStringLiteral("無法在啟動功能表新增捷徑"));
        QCOMPARE(settings::ReadInt(settings::kStartInTray, 0), 1); // still written
    }

    void optionsSayTheTrayIsNeeded()
    {
        COptionsDialog without(false);
        QVERIFY(without.findChild<QLabel*>(QStringLiteral("needsTray")));
        COptionsDialog with(true);
        QVERIFY(!with.findChild<QLabel*>(QStringLiteral("needsTray")));
    }

    void singleInstanceLock()
    {
        const QString path = m_dir.filePath(QStringLiteral("instance.lock"));
        QLockFile first(path);
        QVERIFY(TakeInstanceLock(first));
        QLockFile second(path);
        QVERIFY(!TakeInstanceLock(second)); // a live copy holds it
        first.unlock();

        // A lock left by a process that is gone does not block the next start.
        QProcess gone;
        gone.start(QStringLiteral("true"));
        QVERIFY(gone.waitForFinished());
        const qint64 deadPid = gone.processId() ? gone.processId() : 999999;
        QVERIFY(WriteFileBytes(path, QByteArray::number(deadPid) + "\nmailbrake\n" + QSysInfo::machineHostName().toUtf8() + "\n"));
        QLockFile third(path);
        QVERIFY(TakeInstanceLock(third));
    }

    void secondCopySaysItRuns()
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        CScriptedPrompts prompts;
        CMailbrakeApp first(prompts);
        QVERIFY(first.InitInstance());
        QVERIFY(first.Frame()->isVisible());
        CMailbrakeApp second(prompts);
        QVERIFY(!second.InitInstance());
        QVERIFY(!second.Frame());
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked[0].text, QStringLiteral("程式已經執行！"));
        QCOMPARE(prompts.asked[0].caption, QStringLiteral("Mailbrake"));
        QVERIFY(first.Frame()->isVisible()); // untouched
    }

    void startInTrayNeedsATray()
    {
        settings::WriteInt(settings::kStartInTray, 1);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        CScriptedPrompts prompts;
        CMailbrakeApp app(prompts);
        QVERIFY(app.InitInstance());
        // The offscreen platform has no tray: the window must stay reachable.
        QCOMPARE(app.Frame()->isVisible(), !app.Frame()->HasTray());
        app.Frame()->showMinimized();
        QTest::qWait(50);
        QVERIFY(app.Frame()->HasTray() || app.Frame()->isVisible());
        QCOMPARE(app.Frame()->TrayIcon()->toolTip(), QStringLiteral("Mailbrake 2.0"));
    }

    void aboutBoxLinks()
    {
        QStringList opened;
        auto saved = CHyperLink::Opener();
        CHyperLink::Opener() = [&opened](const QString& target) { opened << target; };
        CAboutDlg about;
        about.show();
        QCOMPARE(about.windowTitle(), QStringLiteral("關於"));
        QCOMPARE(about.findChild<QLabel*>(QStringLiteral("version"))->text(), QStringLiteral("Version 2.0"));
        QCOMPARE(about.m_pMail->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(about.m_pMail->font().underline());
        QTest::mousePress(about.m_pMail, Qt::LeftButton); // acts on the press
        QTest::mousePress(about.m_pWebSite, Qt::LeftButton);
        about.m_pWebSite->SetURL(QString());
        QTest::mousePress(about.m_pWebSite, Qt::LeftButton);
        QCOMPARE(opened, (QStringList{"mailto:support@example.com", "https://www.example.com/mailbrake",
                                      "https://www.example.com/mailbrake"}));
        CHyperLink plain(QStringLiteral("own text"));
        QCOMPARE(plain.URL(), CHyperLink::kDefaultTarget);
        plain.SetURL(QString());
        QTest::mousePress(&plain, Qt::LeftButton);
        QCOMPARE(opened.last(), QStringLiteral("own text"));
        CHyperLink::Opener() = saved;
    }
};

QTEST_MAIN(TestApp)
#include "tst_app.moc"
