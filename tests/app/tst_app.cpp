// The application shell: single instance, options, autostart, about box.
#include "analysis/LearntJudge.h"
#include "app/Autostart.h"
#include "app/MailbrakeApp.h"
#include "app/OptionsDialog.h"
#include "data/AppSettings.h"
#include "data/Database.h"
#include "mainwnd/MainFrame.h"
#include "preview/SkimmerView.h"
#include "uikit/HyperLink.h"
#include "uikit/Resources.h"

#include "ModalGuard.h"
#include "PreviewFakes.h"
#include "TestFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>

#include <csignal>
#include <sys/types.h>

// Each test works inside m_dir, which holds the settings, the autostart folder and the database,
// and lives for the whole test case.
class TestApp : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString SettingsFile() const
    {
        // With NativeFormat redirected to m_dir, QSettings keeps the user settings in an
        // organization folder holding an application .conf file; this is that path.
        return m_dir.filePath(QStringLiteral("Quillon, Inc./Mailbrake.conf"));
    }
    // Runs the options dialog, sets the boxes, presses OK and applies.
    QString RunOptions(bool autoStart, bool startInTray, bool autoPurge, bool* shownAutoStart = nullptr,
                       bool* shownPurge = nullptr, bool trayAvailable = true)
    {
        // trayAvailable is passed through to the dialog; without a tray it adds a needsTray label,
        // as optionsSayTheTrayIsNeeded checks.
        COptionsDialog dialog(trayAvailable);
        dialog.LoadSettings();
        // The callback acts on the dialog while exec() is showing it, and pressing OK ends exec()
        // with Accepted.
        CModalGuard guard([&](QWidget*) {
            // The boxes are read before they are changed, so the captured values show what
            // LoadSettings put there.
            if (shownAutoStart)
                *shownAutoStart = dialog.findChild<QCheckBox*>(QStringLiteral("autoStart"))->isChecked();
            if (shownPurge)
                *shownPurge = dialog.findChild<QCheckBox*>(QStringLiteral("autoPurge"))->isChecked();
            dialog.findChild<QCheckBox*>(QStringLiteral("autoStart"))->setChecked(autoStart);
            dialog.findChild<QCheckBox*>(QStringLiteral("startInTray"))->setChecked(startInTray);
            dialog.findChild<QCheckBox*>(QStringLiteral("autoPurge"))->setChecked(autoPurge);
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
        });
        // "cancelled" cannot be mistaken for the empty string ApplyOptions gives on success, nor
        // for its failure messages.
        if (dialog.exec() != QDialog::Accepted)
            return QStringLiteral("cancelled");
        // The target path holds a space, a double quote and a dollar, so each run through here
        // also exercises the autostart entry's escaping.
        return ApplyOptions(dialog, QStringLiteral("/opt/Mail Brake/bin/mail\"brake$1"));
    }

private slots:
    void initTestCase()
    {
        InitMailbrakeResources();
        // All QSettings user files go to m_dir, away from the real configuration.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        // The autostart entry goes to $XDG_CONFIG_HOME/autostart.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
        // The database path comes from this variable, so the tests never touch a real database.
        qputenv("MAILBRAKE_DB", QFile::encodeName(m_dir.filePath(QStringLiteral("app.db"))));
    }
    void init()
    {
        // Runs before every test: with the settings file and the autostart entry removed, each
        // test starts with no stored options and no entry.
        QFile::remove(SettingsFile());
        DeleteStartupShortcut(QString::fromUtf8(kStartupShortcutName));
    }

    void optionsStartCleared()
    {
        // Both start true, so the test proves the dialog showed false rather than that the
        // pointers were left alone.
        bool autoStart = true;
        bool purge = true;
        QCOMPARE(RunOptions(false, false, false, &autoStart, &purge), QString());
        QVERIFY(!autoStart);
        QVERIFY(!purge);
    }

    void okWritesTheSettings()
    {
        QCOMPARE(RunOptions(false, true, true), QString());
        // Each default is the opposite of the expected value, so a key that was never written
        // fails.
        QCOMPARE(settings::ReadInt(settings::kAutoPurge, 0), 1);
        QCOMPARE(settings::ReadInt(settings::kStartInTray, 0), 1);
        QVERIFY(QFile::exists(SettingsFile()));
        // The values sit in a [Settings] group in the file.
        QVERIFY(ReadFileBytes(SettingsFile()).contains("[Settings]"));
        bool purge = false;
        // The second run clears every box; purge captures the stored 1 that the box showed first.
        QCOMPARE(RunOptions(false, false, false, nullptr, &purge), QString());
        QVERIFY(purge); // the box showed the stored value
        // A default of 1 means reading 0 proves the cleared box was written.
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
        // The box is checked because the entry exists, even though the first run only created it.
        QVERIFY(shown); // the box shows that the entry exists
        // Running again replaces the entry instead of adding a second file.
        QCOMPARE(QDir(m_dir.filePath(QStringLiteral("autostart"))).entryList(QDir::Files).size(), 1);
        QCOMPARE(RunOptions(false, false, false), QString());
        QVERIFY(!StartupShortcutExists(name));
        // Removing an entry that is not there still counts as success.
        QCOMPARE(RunOptions(false, false, false), QString()); // nothing to remove: fine
    }

    void unwritableAutostartEntryIsReported()
    {
        // A file where the autostart folder should be: the entry cannot be written.
        const QString blocked = m_dir.filePath(QStringLiteral("blocked-config"));
        QVERIFY(QDir().mkpath(blocked));
        // A file named autostart blocks the folder the entry would be written to.
        QVERIFY(WriteFileBytes(blocked + QStringLiteral("/autostart"), "x"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocked));
        const QString failure = RunOptions(true, true, false);
        // The variable is restored before the checks, so a failing compare does not leave later
        // tests pointing at the blocked folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
        QCOMPARE(failure, QStringLiteral("無法在啟動功能表新增捷徑"));
        // The other settings are still stored although the autostart entry failed.
        QCOMPARE(settings::ReadInt(settings::kStartInTray, 0), 1); // still written
    }

    void autostartEntryEscapesThePath_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("exec");
        QTest::newRow("spaces") << QStringLiteral("/opt/Mail Brake/mb") << QByteArray("Exec=\"/opt/Mail Brake/mb\"\n");
        QTest::newRow("quote, dollar, backtick") << QStringLiteral("/a\"b$c`d") << QByteArray("Exec=\"/a\\\\\"b\\\\$c\\\\`d\"\n");
        QTest::newRow("backslash") << QStringLiteral("/a\\b") << QByteArray("Exec=\"/a\\\\\\\\b\"\n");
        // A percent sign is doubled.
        QTest::newRow("percent") << QStringLiteral("/100%/mb") << QByteArray("Exec=\"/100%%/mb\"\n");
        // A newline in the path is written as a backslash and "n", so the Exec value stays on one
        // line and no new key line can start.
        QTest::newRow("newline") << QStringLiteral("/x\nExec=/bin/evil") << QByteArray("Exec=\"/x\\nExec=/bin/evil\"\n");
        QTest::newRow("tab and CR") << QStringLiteral("/x\ty\rz") << QByteArray("Exec=\"/x\\ty\\rz\"\n");
    }
    void autostartEntryEscapesThePath()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, exec);
        const QByteArray entry = StartupEntryText(target, QStringLiteral("Mailbrake 2.0"));
        QVERIFY2(entry.contains("\n" + exec), entry.constData());
        QCOMPARE(entry.count("\nExec="), 1);
        // The entry has exactly seven newline-terminated lines; an unescaped newline or carriage
        // return would change the count.
        QCOMPARE(entry.count('\n'), 7); // one line per key, nothing more
        // This writes a real entry under m_dir's autostart folder; init removes it before the next
        // test.
        QVERIFY(CreateStartupShortcut(target, QStringLiteral("Mailbrake 2.0")));
        // A control character with no escape is refused rather than written.
        QVERIFY(!CreateStartupShortcut(QStringLiteral("/x\x01y"), QStringLiteral("Mailbrake 2.0")));
    }

    // The timed preview's two controls: a bad interval is refused beside
    // the field and the dialog stays open; a good one is stored with the box.
    void timedPreviewOptions_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("one minute") << "1" << true;
        QTest::newRow("a day") << "1440" << true;
        QTest::newRow("spaces around") << " 15 " << true;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("over a day") << "1441" << false;
        QTest::newRow("negative") << "-5" << false;
        QTest::newRow("letters") << "abc" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("fraction") << "2.5" << false;
    }
    void timedPreviewOptions()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        // Automatic preview off, interval 7 and keep copies on are stored first, so what the
        // dialog shows proves LoadSettings read them.
        settings::WriteInt(settings::kAutoReceive, 0);
        settings::WriteInt(settings::kInterval, 7);
        settings::WriteInt(settings::kKeepCopies, 1);
        COptionsDialog dialog(true);
        dialog.LoadSettings();
        bool shownOff = false;
        QString shownInterval;
        bool errorShown = false;
        QString errorText;
        CModalGuard guard([&](QWidget*) {
            auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("autoReceive"));
            auto* interval = dialog.findChild<QLineEdit*>(QStringLiteral("interval"));
            // While the box is unchecked the interval field is disabled.
            shownOff = !box->isChecked() && !interval->isEnabled();
            shownInterval = interval->text();
            QCOMPARE(box->text(), QStringLiteral("定時自動預覽"));
            box->setChecked(true);
            interval->setText(typed);
            dialog.findChild<QCheckBox*>(QStringLiteral("keepCopies"))->setChecked(false);
            // A valid interval closes the dialog with Accepted; an invalid one leaves it open with
            // intervalError visible.
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
            auto* error = dialog.findChild<QLabel*>(QStringLiteral("intervalError"));
            errorShown = error->isVisible();
            errorText = error->text();
            // A dialog still open after a refused value is rejected here, so exec() returns.
            if (dialog.isVisible())
                dialog.reject();
        });
        const bool ok = dialog.exec() == QDialog::Accepted;
        QVERIFY(shownOff);
        QCOMPARE(shownInterval, QStringLiteral("7"));
        // Accepted are "1", "1440" and " 15 " once trimmed; 0, 1441, -5, letters, empty text and
        // "2.5" are refused.
        QCOMPARE(ok, accepted);
        QCOMPARE(errorShown, !accepted);
        if (!accepted) {
            QCOMPARE(errorText, QStringLiteral("間隔必須是 1 到 1440 之間的整數（分鐘）。"));
            return;
        }
        QVERIFY(ApplyOptions(dialog, QStringLiteral("/usr/bin/mailbrake")).isEmpty());
        QCOMPARE(settings::ReadInt(settings::kAutoReceive, 0), 1);
        // The value is stored trimmed and as an integer, e.g. " 15 " becomes 15.
        QCOMPARE(settings::ReadInt(settings::kInterval, 0), typed.trimmed().toInt());
        QCOMPARE(settings::ReadInt(settings::kKeepCopies, 1), 0);
        QCOMPARE(settings::ReadInterval(), typed.trimmed().toInt());
    }

    void storedIntervalOutOfRangeReadsAsTheDefault()
    {
        // ReadInterval applies the same 1 to 1440 range when reading, and an out-of-range value
        // reads as 5.
        for (int stored : {0, -3, 1441}) {
            settings::WriteInt(settings::kInterval, stored);
            QCOMPARE(settings::ReadInterval(), 5);
        }
    }

    void autostartBoxSaysWhatItDoesHere()
    {
        COptionsDialog dialog(true);
        const QString text = dialog.findChild<QCheckBox*>(QStringLiteral("autoStart"))->text();
        QVERIFY2(!text.contains(QStringLiteral("Windows")), qPrintable(text));
        QCOMPARE(text, QStringLiteral("登入桌面時自動執行"));
    }

    void lockFailureSaysWhy()
    {
        // A regular file where the lock's folder should be: no lock can be
        // made there, and nobody else holds it.
        const QString notAFolder = m_dir.filePath(QStringLiteral("plain-file"));
        QVERIFY(WriteFileBytes(notAFolder, "x"));
        // The lock path lies under a regular file, so no folder can exist there.
        const QString path = notAFolder + QStringLiteral("/Mailbrake 2.0.lock");
        QLockFile lock(path);
        QVERIFY(!TakeInstanceLock(lock));
        const QString text = LockFailureText(lock, path);
        // The reason names both the lock path and the file in its way, and does not use the
        // already-running message.
        QVERIFY2(text.contains(path) && text.contains(notAFolder), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("已經執行")));

        // Held by a live copy: no reason to give, the caller says it runs.
        QLockFile first(m_dir.filePath(QStringLiteral("held.lock")));
        QVERIFY(TakeInstanceLock(first));
        QLockFile second(m_dir.filePath(QStringLiteral("held.lock")));
        QVERIFY(!TakeInstanceLock(second));
        // When a live copy holds the lock, the text is empty and the caller reports that the
        // program runs.
        QCOMPARE(LockFailureText(second, m_dir.filePath(QStringLiteral("held.lock"))), QString());
    }

    // The options show how accurate the learnt judgement was beside the
    // automatic deletion, forget what it learnt after asking, and turn it off.
    void learningOptions()
    {
        // The program keeps its instance lock in this folder, as terminationSignalsSaveAndEnd
        // shows.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        CScriptedPrompts prompts;
        CMailbrakeApp app(prompts);
        QVERIFY(app.InitInstance());
        CLearntJudge& learnt = app.Frame()->Learnt();
        QList<CLearntJudge::Decision> decisions;
        for (int i = 0; i < 3; ++i)
            decisions.append({QStringLiteral("a"), QByteArray::number(i), "Subject: offer " + QByteArray::number(i) + "\r\n", true});
        QVERIFY(learnt.Teach(decisions));
        QVERIFY(learnt.IsEnabled());
        QVERIFY(app.Frame()->View()->ScoresShown());

        QString shownBefore, shownAfterNo, shownAfterYes;
        bool boxShownOn = false;
        {
            CModalGuard guard([&](QWidget* modal) {
                auto* accuracy = modal->findChild<QLabel*>(QStringLiteral("accuracy"));
                auto* box = modal->findChild<QCheckBox*>(QStringLiteral("useLearning"));
                auto* forget = modal->findChild<QPushButton*>(QStringLiteral("forgetLearning"));
                QVERIFY(accuracy && box && forget);
                shownBefore = accuracy->text();
                boxShownOn = box->isChecked();
                // The scripted reply to the forget prompt: no first, then yes.
                prompts.answers = {false};
                forget->click();
                shownAfterNo = accuracy->text();
                prompts.answers = {true};
                forget->click();
                shownAfterYes = accuracy->text();
                box->setChecked(false);
                // Unchecking useLearning and pressing OK stores 0, disables the judge and hides
                // the scores in the view.
                QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
            });
            app.OnOptions();
        }
        QVERIFY(boxShownOn);
        QCOMPARE(shownBefore, QStringLiteral("學習中：已學 3 封垃圾郵件、0 封正常郵件（各滿 20 封後才會勾選）"));
        QCOMPARE(shownAfterNo, shownBefore); // "no" forgets nothing
        QCOMPARE(shownAfterYes, QStringLiteral("學習中：已學 0 封垃圾郵件、0 封正常郵件（各滿 20 封後才會勾選）"));
        // Answering yes cleared the learnt spam count to 0.
        QCOMPARE(learnt.LearntSpam(), 0);
        QCOMPARE(settings::ReadInt(settings::kUseLearning, 1), 0);
        QVERIFY(!learnt.IsEnabled());
        QVERIFY(!app.Frame()->View()->ScoresShown());
    }

    void exitFromTheTrayEndsTheProgramWhileHidden()
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        // The database is removed first, so its existence afterwards proves it was written on
        // exit.
        QFile::remove(m_dir.filePath(QStringLiteral("app.db")));
        CScriptedPrompts prompts;
        CMailbrakeApp app(prompts);
        QVERIFY(app.InitInstance());
        // A hidden window, as when living in the tray; exiting must still end the event loop.
        app.Frame()->hide();
        auto* exit = app.Frame()->findChild<QAction*>(QStringLiteral("trayExit"));
        QVERIFY(exit);
        exit->trigger();
        // The event loop must end by itself; the timer only stops a hang.
        QTimer::singleShot(5000, []() { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("app.db")))); // saved on the way out
    }

    void terminationSignalsSaveAndEnd_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void terminationSignalsSaveAndEnd()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir dir;
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString db = dir.filePath(QStringLiteral("run.db"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the child run without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("MAILBRAKE_DB"), db);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        QProcess program;
        program.setProcessEnvironment(env);
        // MAILBRAKE_EXECUTABLE names the built program.
        program.start(QStringLiteral(MAILBRAKE_EXECUTABLE), {});
        QVERIFY(program.waitForStarted());
        // If a check fails early, the guard kills the child, so no process outlives the test.
        const auto stop = qScopeGuard([&program]() {
            if (program.state() != QProcess::NotRunning) {
                program.kill();
                program.waitForFinished();
            }
        });
        // Signals are watched before the lock is taken; one that comes while
        // the window is still being made is handled once the program runs.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("Mailbrake 2.0.lock"))), 10000);
        // No database yet, so its presence after the signal proves the program saved on the way
        // out.
        QVERIFY(!QFile::exists(db));
        ::kill(pid_t(program.processId()), signalNumber);
        QVERIFY(program.waitForFinished(10000));
        // A normal exit with code 0 shows the signal was handled, not left to end the process.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        CUserDatabase saved;
        // The saved file loads as a valid database.
        QCOMPARE(saved.Load(db), CUserDatabase::LoadResult::Loaded);
        // The lock is released on exit.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Mailbrake 2.0.lock"))));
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
        // The pid of a process that has already ended.
        const qint64 deadPid = gone.processId() ? gone.processId() : 999999;
        // The file is written in QLockFile's layout (pid, application name, host name), so the
        // lock looks held by a dead process on this host.
        QVERIFY(WriteFileBytes(path, QByteArray::number(deadPid) + "\nmailbrake\n" + QSysInfo::machineHostName().toUtf8() + "\n"));
        QLockFile third(path);
        // TakeInstanceLock must take over such a stale lock.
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
        // The second copy fails, makes no frame, and asks exactly one prompt with the running
        // message.
        QVERIFY(!second.InitInstance());
        QVERIFY(!second.Frame());
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked[0].text, QStringLiteral("程式已經執行！"));
        QCOMPARE(prompts.asked[0].caption, QStringLiteral("Mailbrake"));
        QVERIFY(first.Frame()->isVisible()); // untouched
    }

    void startInTrayNeedsATray()
    {
        // Start in tray is requested before the app starts.
        settings::WriteInt(settings::kStartInTray, 1);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        CScriptedPrompts prompts;
        CMailbrakeApp app(prompts);
        QVERIFY(app.InitInstance());
        // The offscreen platform has no tray: the window must stay reachable.
        QCOMPARE(app.Frame()->isVisible(), !app.Frame()->HasTray());
        app.Frame()->showMinimized();
        QTest::qWait(50);
        // Without a tray, minimising must not hide the window.
        QVERIFY(app.Frame()->HasTray() || app.Frame()->isVisible());
        QCOMPARE(app.Frame()->TrayIcon()->toolTip(), QStringLiteral("Mailbrake 2.0"));
    }

    void aboutBoxLinks()
    {
        QStringList opened;
        const auto record = [&opened](const QString& target) { opened << target; };
        // The callback records targets instead of opening them.
        CAboutDlg about(nullptr, record);
        about.show();
        QCOMPARE(about.windowTitle(), QStringLiteral("關於"));
        QCOMPARE(about.findChild<QLabel*>(QStringLiteral("version"))->text(), QStringLiteral("Version 2.0"));
        QCOMPARE(about.m_pMail->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(about.m_pMail->font().underline());
        // A press alone opens the link; no release is sent.
        QTest::mousePress(about.m_pMail, Qt::LeftButton); // acts on the press
        QTest::mousePress(about.m_pWebSite, Qt::LeftButton);
        // An empty URL keeps the previous target, so the website is recorded twice.
        about.m_pWebSite->SetURL(QString());
        QTest::mousePress(about.m_pWebSite, Qt::LeftButton);
        QCOMPARE(opened, (QStringList{"mailto:support@example.com", "https://www.example.com/mailbrake",
                                      "https://www.example.com/mailbrake"}));
        CHyperLink plain(QStringLiteral("own text"), nullptr, record);
        // A link made without a URL has kDefaultTarget.
        QCOMPARE(plain.URL(), CHyperLink::kDefaultTarget);
        plain.SetURL(QString());
        QTest::mousePress(&plain, Qt::LeftButton);
        // With an empty URL, this link's own text becomes the target.
        QCOMPARE(opened.last(), QStringLiteral("own text"));
    }
};

QTEST_MAIN(TestApp)
#include "tst_app.moc"
