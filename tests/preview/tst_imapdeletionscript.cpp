// Previewing and deleting an IMAP account's spam against scripted servers:
// what Dovecot never does on request, such as a server without any folder
// for spam, or without QRESYNC.
#include "preview/PreviewFlows.h"

#include "FakePop3Server.h"
#include "PreviewFakes.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Logged in (A1) to a server with MOVE and UIDPLUS, INBOX selected (A2)
// with UIDVALIDITY 7, message UID 5 still there (A3), and its folders
// listed (A4): only INBOX, nothing for spam.
QList<FakeTurn> UpToTheFolders()
{
    return {Say("* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR] ready\r\n"),
            Say("A1 OK [CAPABILITY IMAP4rev1 MOVE UIDPLUS] in\r\n"),
            Say("* 1 EXISTS\r\n* OK [UIDVALIDITY 7] v\r\nA2 OK [READ-WRITE] done\r\n"),
            Say("* 1 FETCH (UID 5 RFC822.SIZE 120 FLAGS ())\r\nA3 OK\r\n"),
            Say("* LIST (\\HasNoChildren) \"/\" INBOX\r\nA4 OK\r\n")};
}

// A FETCH answer carrying a header block with only a Subject.
QByteArray HeaderFetch(int number, int uid, const QByteArray& subject)
{
    const QByteArray message = "Subject: " + subject + "\r\n\r\n";
    return "* " + QByteArray::number(number) + " FETCH (UID " + QByteArray::number(uid)
        + " RFC822.SIZE 40 FLAGS () BODY[HEADER]<0> {" + QByteArray::number(message.size()) + "}\r\n" + message
        + ")\r\n";
}

} // namespace

class TestImapDeletionScript : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    struct Fixture
    {
        Fixture() : flows(rows, host, prompts)
        {
            rows.AppendRow(QStringLiteral("Win now"), QStringLiteral("spam@example.net"), QString(), QString(),
                           CMessageItem{1, "Subject: Win now\r\n\r\n", "7.5", 120, {}});
            rows.TickRow(0);
        }
        CFakeRows rows;
        CFakeHost host;
        CScriptedPrompts prompts;
        CPreviewFlows flows;
    };

    static QString Server(const CFakePop3Server& server)
    {
        return QStringLiteral("imap+plain://127.0.0.1:%1").arg(server.Port());
    }

private slots:
    void initTestCase() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path()); }

    // No Junk folder: the user is asked once whether to make one; yes makes
    // it (marked \Junk where the server takes that) and moves the spam.
    void missingFolderIsMadeWhenTheUserSays()
    {
        QList<FakeTurn> script = UpToTheFolders();
        script << Say("A5 OK created\r\n") << Say("* OK [COPYUID 3 5 1] moved\r\n* 1 EXPUNGE\r\nA6 OK\r\n")
               << Say("* BYE\r\nA7 OK\r\n");
        CFakePop3Server server(script);
        Fixture f;
        f.prompts.answers = {true, true}; // delete? make the folder?
        const CFlowResult result = f.flows.DeleteChecked(Server(server), 5, "bob", "pw");
        QVERIFY2(!result.bFailed, qPrintable(result.strFailure));
        QCOMPARE(result.nCount, 1);
        QCOMPARE(f.prompts.asked.size(), 2);
        QCOMPARE(f.prompts.asked[1].text, previewtext::kImapAskFolder.arg(previewtext::kImapJunkShown, "Junk"));
        QCOMPARE(server.Received().mid(4),
                 (QList<QByteArray>{"A5 CREATE Junk", "A6 UID MOVE 5 Junk", "A7 LOGOUT"}));
        QCOMPARE(f.rows.RowCount(), 0);
    }

    // No: nothing moves and the row stays ticked. A purge nobody watches
    // (automatic or timed) never asks, and moves nothing either.
    void missingFolderWithoutTheUserMovesNothing_data()
    {
        QTest::addColumn<bool>("user");
        QTest::newRow("the user says no") << true;
        QTest::newRow("nobody to ask") << false;
    }
    void missingFolderWithoutTheUserMovesNothing()
    {
        QFETCH(bool, user);
        QList<FakeTurn> script = UpToTheFolders();
        script << Say("* BYE\r\nA5 OK\r\n");
        CFakePop3Server server(script);
        Fixture f;
        f.prompts.answers = {true, false};
        const CFlowResult result = user ? f.flows.DeleteChecked(Server(server), 5, "bob", "pw")
                                        : f.flows.PurgeChecked(Server(server), 5, "bob", "pw");
        QVERIFY(result.bFailed);
        QCOMPARE(result.strFailure, previewtext::kImapNoFolder.arg(previewtext::kImapJunkShown));
        QCOMPARE(f.prompts.asked.size(), user ? 2 : 0);
        QCOMPARE(server.Received().mid(4), QList<QByteArray>{"A5 LOGOUT"});
        QCOMPARE(f.rows.RowCount(), 1);
        QVERIFY(f.rows.At(0).ticked);
    }

    // A server that lists QRESYNC but refuses it fails that preview, and is
    // asked the plain way the next time: one refusal is not forever.
    void refusedQresyncIsNotAskedAgain()
    {
        const QByteArray greeting = "* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR ENABLE] ready\r\n";
        const QByteArray fetched = HeaderFetch(1, 5, "Hello");
        CFakePop3Server server({
            // The first preview: everything in one FETCH.
            Say(greeting), Say("A1 OK [CAPABILITY IMAP4rev1 ENABLE QRESYNC] in\r\n"),
            Say("* ENABLED QRESYNC\r\nA2 OK\r\n"),
            Say("* 1 EXISTS\r\n* OK [UIDVALIDITY 7] v\r\n* OK [HIGHESTMODSEQ 9] m\r\nA3 OK [READ-ONLY] done\r\n"),
            Say(fetched + "A4 OK\r\n"), Say("* BYE\r\nA5 OK\r\n"),
            // The second: QRESYNC refused.
            Say(greeting), Say("A1 OK [CAPABILITY IMAP4rev1 ENABLE QRESYNC] in\r\n"),
            Say("* ENABLED QRESYNC\r\nA2 OK\r\n"), Say("A3 BAD not today\r\n"), Say("A4 BAD no mailbox\r\n"),
            // The third: the plain way, UIDs and sizes.
            Say(greeting), Say("A1 OK [CAPABILITY IMAP4rev1 ENABLE QRESYNC] in\r\n"),
            Say("* ENABLED QRESYNC\r\nA2 OK\r\n"),
            Say("* 1 EXISTS\r\n* OK [UIDVALIDITY 7] v\r\n* OK [HIGHESTMODSEQ 9] m\r\nA3 OK [READ-ONLY] done\r\n"),
            Say("* 1 FETCH (UID 5 RFC822.SIZE 40 FLAGS ())\r\nA4 OK\r\n"), Say("* BYE\r\nA5 OK\r\n")});
        Fixture f; // its ticked row goes with the first preview
        CFakeRows& rows = f.rows;
        CPreviewFlows& flows = f.flows;
        const QString account = Server(server);
        QVERIFY(!flows.PreviewMail(account, 5, "bob", "pw").bFailed);
        QCOMPARE(rows.Subjects(), QStringList{"Hello"});
        QVERIFY(flows.PreviewMail(account, 5, "bob", "pw").bFailed);
        QVERIFY(flows.Resynced());
        const CFlowResult third = flows.PreviewMail(account, 5, "bob", "pw");
        QVERIFY2(!third.bFailed, qPrintable(third.strFailure));
        QVERIFY(!flows.Resynced());
        QCOMPARE(rows.Subjects(), QStringList{"Hello"}); // its header from the cache
        QCOMPARE(server.Received().value(7), QByteArray("A3 EXAMINE INBOX (QRESYNC (7 9))"));
        QCOMPARE(server.Received().value(11), QByteArray("A3 EXAMINE INBOX"));
    }

    // A server without QRESYNC: the next preview asks for every message's
    // UID, size and flags and for the headers of what came since, together;
    // a message gone leaves, a new one comes with its header, and nothing
    // known is fetched again. A renewed UIDVALIDITY fetches what it must.
    void withoutQresyncTheNextPreviewIsOneRoundTrip()
    {
        const QByteArray greeting = "* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR CONDSTORE] ready\r\n";
        auto sized = [](int number, int uid) {
            return "* " + QByteArray::number(number) + " FETCH (UID " + QByteArray::number(uid)
                + " RFC822.SIZE 40 FLAGS ())\r\n";
        };
        const QByteArray headers = " (UID RFC822.SIZE FLAGS BODY.PEEK[HEADER]<0.262144>)";
        CFakePop3Server server({
            // The first preview: everything in one FETCH.
            Say(greeting), Say("A1 OK [CAPABILITY IMAP4rev1 CONDSTORE] in\r\n"),
            Say("* 2 EXISTS\r\n* OK [UIDVALIDITY 7] v\r\n* OK [UIDNEXT 7] n\r\nA2 OK [READ-ONLY] done\r\n"),
            Say(HeaderFetch(1, 5, "Five") + HeaderFetch(2, 6, "Six") + "A3 OK\r\n"), Say("* BYE\r\nA4 OK\r\n"),
            // The second: six is gone, eight came.
            Say(greeting), Say("A1 OK [CAPABILITY IMAP4rev1 CONDSTORE] in\r\n"),
            Say("* 2 EXISTS\r\n* OK [UIDVALIDITY 7] v\r\n* OK [UIDNEXT 9] n\r\nA2 OK [READ-ONLY] done\r\n"),
            Say(sized(1, 5) + sized(2, 8) + "A3 OK\r\n"), Say(HeaderFetch(2, 8, "Eight") + "A4 OK\r\n"),
            Say("* BYE\r\nA5 OK\r\n"),
            // The third: the mailbox was renewed, its messages numbered anew.
            Say(greeting), Say("A1 OK [CAPABILITY IMAP4rev1 CONDSTORE] in\r\n"),
            Say("* 2 EXISTS\r\n* OK [UIDVALIDITY 8] v\r\n* OK [UIDNEXT 3] n\r\nA2 OK [READ-ONLY] done\r\n"),
            // "9:*" names the last message when nothing is that high.
            Say(sized(1, 1) + sized(2, 2) + "A3 OK\r\n"), Say(HeaderFetch(2, 2, "Two") + "A4 OK\r\n"),
            Say(HeaderFetch(1, 1, "One") + HeaderFetch(2, 2, "Two") + "A5 OK\r\n"), Say("* BYE\r\nA6 OK\r\n")});
        Fixture f; // its ticked row goes with the first preview
        CFakeRows& rows = f.rows;
        CPreviewFlows& flows = f.flows;
        const QString account = Server(server);
        QVERIFY(!flows.PreviewMail(account, 5, "bob", "pw").bFailed);
        QCOMPARE(rows.Subjects(), (QStringList{"Five", "Six"}));

        const CFlowResult second = flows.PreviewMail(account, 5, "bob", "pw");
        QVERIFY2(!second.bFailed, qPrintable(second.strFailure));
        QVERIFY(!flows.Resynced());
        QCOMPARE(second.nNew, 1);
        QCOMPARE(rows.Subjects(), (QStringList{"Five", "Eight"}));
        QCOMPARE(rows.RowItem(1).m_strUid, QByteArray("7.8"));
        QTRY_COMPARE(server.Received().mid(5),
                     (QList<QByteArray>{"A2 EXAMINE INBOX", "A3 UID FETCH 1:* (UID RFC822.SIZE FLAGS)",
                                        "A4 UID FETCH 7:*" + headers, "A5 LOGOUT"}));

        const CFlowResult third = flows.PreviewMail(account, 5, "bob", "pw");
        QVERIFY2(!third.bFailed, qPrintable(third.strFailure));
        QCOMPARE(rows.Subjects(), (QStringList{"One", "Two"}));
        QCOMPARE(rows.RowItem(0).m_strUid, QByteArray("8.1"));
        QTRY_COMPARE(server.Received().mid(10),
                     (QList<QByteArray>{"A2 EXAMINE INBOX", "A3 UID FETCH 1:* (UID RFC822.SIZE FLAGS)",
                                    "A4 UID FETCH 9:*" + headers, "A5 UID FETCH 1:2" + headers, "A6 LOGOUT"}));
    }

    // A server's [ALERT] after a good login is shown as it stands.
    void alertReachesTheUser()
    {
        CFakePop3Server server({Say("* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR] ready\r\n"),
                                Say("* OK [ALERT] Mailbox 95% full\r\nA1 OK [CAPABILITY IMAP4rev1] in\r\n"),
                                Say("* 0 EXISTS\r\n* OK [UIDVALIDITY 7] v\r\nA2 OK [READ-ONLY] done\r\n"),
                                Say("A3 OK\r\n"), Say("* BYE\r\nA4 OK\r\n")});
        Fixture f;
        const CFlowResult result = f.flows.PreviewMail(Server(server), 5, "bob", "pw");
        QVERIFY2(!result.bFailed, qPrintable(result.strFailure));
        QCOMPARE(result.strNotice, QStringLiteral("Mailbox 95% full"));
    }

    // A server without UIDPLUS can only have the spam flagged: the flows
    // say so, and the rows leave the list.
    void withoutUidPlusTheUserIsTold()
    {
        CFakePop3Server server({Say("* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR] ready\r\n"),
                                Say("A1 OK [CAPABILITY IMAP4rev1] in\r\n"),
                                Say("* 1 EXISTS\r\n* OK [UIDVALIDITY 7] v\r\nA2 OK [READ-WRITE] done\r\n"),
                                Say("* 1 FETCH (UID 5 RFC822.SIZE 120 FLAGS ())\r\nA3 OK\r\n"),
                                Say("A4 OK\r\n"), Say("* BYE\r\nA5 OK\r\n")});
        Fixture f;
        f.prompts.answers = {true};
        const CFlowResult result = f.flows.DeleteChecked(Server(server) + "/;SPAM=DELETE", 5, "bob", "pw");
        QVERIFY2(!result.bFailed, qPrintable(result.strFailure));
        QCOMPARE(server.Received().mid(3),
                 (QList<QByteArray>{"A4 UID STORE 5 +FLAGS.SILENT (\\Deleted)", "A5 LOGOUT"}));
        QCOMPARE(result.strNotice, previewtext::kImapOnlyFlagged.arg(1));
        QCOMPARE(f.rows.RowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestImapDeletionScript)
#include "tst_imapdeletionscript.moc"
