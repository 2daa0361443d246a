// The connection that idles on INBOX: new mail announced as another client
// puts it there (Dovecot), IDLE begun again before the server's limit, a
// lost link tried again, and a server without IDLE left alone (scripted).
#include "imap/ImapIdleWatcher.h"

#include "DovecotServer.h"
#include "FakePop3Server.h"
#include "ImapProbe.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

CServerAddress Address(quint16 port)
{
    CServerAddress address;
    QString error;
    ParseServerText(QStringLiteral("imap://127.0.0.1:%1").arg(port), address, &error);
    return address;
}

const QByteArray kNewMessage = "From: other@example.org\r\nSubject: Arrives while idling\r\n\r\nHello\r\n";

} // namespace

class TestImapIdle : public QObject
{
    Q_OBJECT

    CDovecotServer m_server;
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QString error;
        QVERIFY2(m_server.Start({{QStringLiteral("bob"), QStringLiteral("secret")}}, &error), qPrintable(error));
    }
    void init() { QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), {"Subject: old\n\nx\n"})); }

    // A message another client appends is announced within seconds; with
    // IDLE begun again and again meanwhile, on the same connection.
    void appendedMailIsAnnounced_data()
    {
        QTest::addColumn<int>("reidleMs");
        QTest::newRow("idling") << CImapIdleWatcher::kReidleMs;
        QTest::newRow("IDLE begun again meanwhile") << 150;
    }
    void appendedMailIsAnnounced()
    {
        QFETCH(int, reidleMs);
        CImapIdleWatcher watcher;
        watcher.SetTimings(reidleMs, 50, 200);
        QSignalSpy announced(&watcher, &CImapIdleWatcher::NewMail);
        watcher.Start(Address(m_server.ImapPort()), "bob", "secret");
        QTRY_VERIFY_WITH_TIMEOUT(watcher.IsIdling(), 10000);
        if (reidleMs < 1000)
            QTRY_VERIFY_WITH_TIMEOUT(watcher.Idles() >= 3, 5000);
        QVERIFY(watcher.IsIdling());
        QCOMPARE(announced.count(), 0);

        CImapProbe other(m_server.ImapPort(), "bob", "secret");
        QVERIFY(other.IsOpen());
        QVERIFY(other.Append("INBOX", kNewMessage));
        QTRY_COMPARE_WITH_TIMEOUT(announced.count(), 1, 5000);
        QVERIFY(other.Append("INBOX", kNewMessage));
        QTRY_COMPARE_WITH_TIMEOUT(announced.count(), 2, 5000);
        QCOMPARE(watcher.Connections(), 1);
        QVERIFY(watcher.Problem().isEmpty());
    }

    // A wrong password is said with the server's words and tried again
    // later, the pause growing.
    void refusedLoginIsSaidAndTriedAgain()
    {
        CImapIdleWatcher watcher;
        watcher.SetTimings(CImapIdleWatcher::kReidleMs, 100, 400);
        watcher.Start(Address(m_server.ImapPort()), "bob", "wrong");
        QTRY_VERIFY_WITH_TIMEOUT(watcher.Connections() >= 3, 10000);
        QVERIFY(!watcher.IsIdling());
        QCOMPARE(watcher.Problem().left(6), QStringLiteral("登入失敗，請"));
    }

    // The link breaks while idling: announced mail still counts, a new
    // connection idles again, and mail that came while nobody watched is
    // announced once the inbox is examined again.
    void lostLinkIsMadeAgain()
    {
        const QByteArray greeting = "* OK [CAPABILITY IMAP4rev1 IDLE AUTH=PLAIN SASL-IR] ready\r\n";
        const QByteArray examined = "* 3 EXISTS\r\n* OK [UIDVALIDITY 1] v\r\n";
        CFakePop3Server server({Say(greeting), Say("W1 OK [CAPABILITY IMAP4rev1 IDLE] in\r\n"),
                                Say(examined + "W2 OK [READ-ONLY] done\r\n"),
                                FakeTurn{{"+ idling\r\n", "* 4 EXISTS\r\n"}, 50, true},
                                Say(greeting), Say("W4 OK [CAPABILITY IMAP4rev1 IDLE] in\r\n"),
                                Say("* 5 EXISTS\r\n* OK [UIDVALIDITY 1] v\r\nW5 OK [READ-ONLY] done\r\n"),
                                Say("+ idling\r\n")});
        CImapIdleWatcher watcher;
        watcher.SetTimings(CImapIdleWatcher::kReidleMs, 50, 200);
        QSignalSpy announced(&watcher, &CImapIdleWatcher::NewMail);
        watcher.Start(Address(server.Port()), "bob", "pw");
        QTRY_COMPARE_WITH_TIMEOUT(watcher.Connections(), 2, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.IsIdling(), 5000);
        QCOMPARE(announced.count(), 2);
        QCOMPARE(server.Received().mid(0, 3),
                 (QList<QByteArray>{"W1 AUTHENTICATE PLAIN AGJvYgBwdw==", "W2 EXAMINE INBOX", "W3 IDLE"}));
    }

    // A server that cannot idle is logged out of and left alone.
    void serverWithoutIdleIsLeftAlone()
    {
        CFakePop3Server server({Say("* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR] ready\r\n"),
                                Say("W1 OK [CAPABILITY IMAP4rev1] in\r\n"), SayAndClose("* BYE\r\nW2 OK\r\n")});
        CImapIdleWatcher watcher;
        watcher.SetTimings(CImapIdleWatcher::kReidleMs, 50, 200);
        QSignalSpy changed(&watcher, &CImapIdleWatcher::StateChanged);
        watcher.Start(Address(server.Port()), "bob", "pw");
        QTRY_VERIFY_WITH_TIMEOUT(watcher.CannotIdle(), 5000);
        QTest::qWait(300);
        QCOMPARE(watcher.Connections(), 1);
        QCOMPARE(server.Received().value(1), QByteArray("W2 LOGOUT"));
        QVERIFY(changed.count() >= 1);
    }
};

QTEST_GUILESS_MAIN(TestImapIdle)
#include "tst_imapidle.moc"
