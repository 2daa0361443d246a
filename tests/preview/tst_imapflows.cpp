// Previewing and screening an IMAP account through the flows, against
// Dovecot: the same rows and judgement as POP3 gives, nothing changed by a
// preview, spam taken out of the inbox the way the account says, and
// nothing else touched, even what another client flagged.
#include "data/AppSettings.h"
#include "data/DeletionRecord.h"
#include "imap/ImapMoveBack.h"
#include "imap/ImapSession.h"
#include "preview/PreviewFlows.h"

#include "DovecotServer.h"
#include "ImapProbe.h"
#include "PreviewFakes.h"
#include "SampleMailbox.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// The Subject line of a sample message as the server keeps it.
QByteArray RawSubject(const QByteArray& text)
{
    static const QRegularExpression subject(QStringLiteral("(?m)^Subject: ([^\n]*)$"));
    return subject.match(QString::fromUtf8(text)).captured(1).toUtf8();
}

} // namespace

class TestImapFlows : public QObject
{
    Q_OBJECT

    CDovecotServer m_server;
    QTemporaryDir m_dir;

    struct Fixture
    {
        Fixture() : flows(rows, host, prompts)
        {
            host.blocked = SampleBlockedSubjects();
            host.blacklist = SampleBlacklist();
            host.safe = SampleSafeList();
        }
        CFakeRows rows;
        CFakeHost host;
        CScriptedPrompts prompts;
        CPreviewFlows flows;
    };

    QString Server(const QString& spam = QString()) const
    {
        return QStringLiteral("imap://127.0.0.1:%1%2").arg(m_server.ImapPort()).arg(spam);
    }
    // The raw subjects of the sample's spam, or of its wanted mail.
    static QByteArrayList SampleSubjects(bool spam)
    {
        QByteArrayList subjects;
        for (const SampleMessage& message : SampleMailbox()) {
            if (message.spam == spam)
                subjects << RawSubject(message.text);
        }
        return subjects;
    }
    // The folder's subjects, as another client sees them.
    QByteArrayList SubjectsIn(const QByteArray& folder, QByteArrayList* flags = nullptr) const
    {
        CImapProbe probe(m_server.ImapPort(), "bob", "secret");
        return probe.IsOpen() ? probe.Subjects(folder, flags) : QByteArrayList{"(no connection)"};
    }

private slots:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QString error;
        QVERIFY2(m_server.Start({{QStringLiteral("bob"), QStringLiteral("secret")}}, &error), qPrintable(error));
    }
    void init()
    {
        settings::WriteInt(settings::kAutoPurge, 0);
        QList<QByteArray> texts;
        for (const SampleMessage& message : SampleMailbox())
            texts << message.text;
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), texts));
    }

    void previewListsAndJudgesLikePop3()
    {
        Fixture f;
        const CFlowResult result = f.flows.PreviewMail(Server(), 10, "bob", "secret");
        QVERIFY2(!result.bFailed, qPrintable(result.strFailure));
        const QList<SampleMessage> sample = SampleMailbox();
        QCOMPARE(result.nCount, int(sample.size()));
        for (int i = 0; i < sample.size(); ++i) {
            QCOMPARE(f.rows.At(i).subject, sample[i].subject);
            QCOMPARE(f.rows.At(i).ticked, sample[i].spam);
            // UIDVALIDITY.UID: a number the server gives out anew never
            // names an old message.
            QVERIFY(f.rows.At(i).item.m_strUid.contains('.'));
            QCOMPARE(f.rows.At(i).item.m_nSize, CDovecotServer::Pop3Size(sample[i].text));
        }
        QVERIFY(f.flows.RowsHaveIds());

        // Nothing on the server changed: no message gone, none \Seen.
        QCOMPARE(m_server.Mailbox(QStringLiteral("bob")).size(), sample.size());
        CImapSession look;
        QVERIFY(look.Open(QStringLiteral("127.0.0.1"), m_server.ImapPort(), CImapSession::Security::Auto));
        QVERIFY(look.Login("bob", "secret"));
        QVERIFY(look.Select("INBOX", true));
        QList<CImapHeader> headers;
        QVERIFY(look.FetchHeaders(headers));
        for (const CImapHeader& header : headers)
            QVERIFY(!header.flags.contains("\\Seen"));
    }

    // A second preview fetches no header it has seen: only a new message's.
    void secondPreviewFetchesOnlyWhatIsNew()
    {
        Fixture f;
        QVERIFY(!f.flows.PreviewMail(Server(), 10, "bob", "secret").bFailed);
        const int count = f.rows.RowCount();
        QCOMPARE(f.flows.FetchedHeaders(), count);
        const QStringList subjects = f.rows.Subjects();
        const QList<bool> ticks = f.rows.Ticks();

        const CFlowResult again = f.flows.PreviewMail(Server(), 10, "bob", "secret");
        QVERIFY(!again.bFailed);
        QCOMPARE(f.flows.FetchedHeaders(), 0);
        QCOMPARE(again.nNew, 0);
        QCOMPARE(f.rows.Subjects(), subjects);
        QCOMPARE(f.rows.Ticks(), ticks); // judged afresh, the same

        QVERIFY(m_server.Deliver(QStringLiteral("bob"), "From: new@example.org\nSubject: Fresh one\n\nHi\n"));
        const CFlowResult third = f.flows.PreviewMail(Server(), 10, "bob", "secret");
        QVERIFY(!third.bFailed);
        QCOMPARE(f.flows.FetchedHeaders(), 1);
        QCOMPARE(f.rows.RowCount(), count + 1);
        QCOMPARE(f.rows.At(count).subject, QStringLiteral("Fresh one"));
    }

    // The next preview asks only what changed since the last (QRESYNC): a
    // message another client removed leaves the list, one it flagged
    // \Deleted too, and only the new message's header is fetched.
    void nextPreviewResynchronises()
    {
        Fixture f;
        QVERIFY(!f.flows.PreviewMail(Server(), 10, "bob", "secret").bFailed);
        QVERIFY(!f.flows.Resynced());
        const QStringList before = f.rows.Subjects();
        const QByteArrayList wanted = SampleSubjects(false);
        QVERIFY(wanted.size() >= 2);

        CImapProbe other(m_server.ImapPort(), "bob", "secret");
        QVERIFY(other.IsOpen());
        other.Run("SELECT INBOX");
        const QByteArray gone = other.UidOf(wanted[0]);
        const QByteArray flagged = other.UidOf("office@example.org", "From");
        QVERIFY(!gone.isEmpty() && !flagged.isEmpty());
        QVERIFY(other.Run("UID STORE " + gone + " +FLAGS (\\Deleted)").contains(" OK"));
        QVERIFY(other.Run("UID EXPUNGE " + gone).contains(" OK"));
        QVERIFY(other.Run("UID STORE " + flagged + " +FLAGS (\\Deleted)").contains(" OK"));
        QVERIFY(other.Append("INBOX", "From: new@example.org\r\nSubject: Fresh one\r\n\r\nHi\r\n"));

        const CFlowResult again = f.flows.PreviewMail(Server(), 10, "bob", "secret");
        QVERIFY2(!again.bFailed, qPrintable(again.strFailure));
        QVERIFY(f.flows.Resynced());
        QCOMPARE(f.flows.FetchedHeaders(), 1);
        QStringList expected = before;
        for (const SampleMessage& message : SampleMailbox()) {
            if (RawSubject(message.text) == wanted[0] || message.text.contains("office@example.org"))
                expected.removeOne(message.subject);
        }
        expected << QStringLiteral("Fresh one");
        QCOMPARE(f.rows.Subjects(), expected);

        // Nothing changed since: nothing fetched, the same rows.
        QVERIFY(!f.flows.PreviewMail(Server(), 10, "bob", "secret").bFailed);
        QVERIFY(f.flows.Resynced());
        QCOMPARE(f.flows.FetchedHeaders(), 0);
        QCOMPARE(f.rows.Subjects(), expected);
    }

    // The user's deletion takes the ticked rows out of the inbox: into Junk
    // (the default), into Trash, or away for good, as the server text says.
    // Each is recorded first with its copy and where it went; the wanted
    // mail keeps every flag it had.
    void spamGoesWhereTheAccountSays_data()
    {
        QTest::addColumn<QString>("spam");
        QTest::addColumn<QByteArray>("folder");
        QTest::newRow("junk") << QString() << QByteArray("Junk");
        QTest::newRow("trash") << QStringLiteral("/;SPAM=TRASH") << QByteArray("Trash");
        QTest::newRow("delete") << QStringLiteral("/;SPAM=DELETE") << QByteArray();
    }
    void spamGoesWhereTheAccountSays()
    {
        QFETCH(QString, spam);
        QFETCH(QByteArray, folder);
        CDeletionRecord record(m_dir.filePath(QStringLiteral("record-%1.sqlite").arg(QTest::currentDataTag())));
        Fixture f;
        f.flows.SetDeletionRecord(&record);
        f.flows.SetAccountName(QStringLiteral("bob"));
        const CFlowResult preview = f.flows.PreviewMail(Server(spam), 10, "bob", "secret");
        QVERIFY2(!preview.bFailed, qPrintable(preview.strFailure));
        const QByteArrayList spamSubjects = SampleSubjects(true);
        QCOMPARE(preview.nSpam, int(spamSubjects.size()));

        f.prompts.answers = {true};
        const CFlowResult deleted = f.flows.DeleteChecked(Server(spam), 10, "bob", "secret");
        QVERIFY2(!deleted.bFailed, qPrintable(deleted.strFailure));
        QCOMPARE(deleted.nCount, int(spamSubjects.size()));
        QVERIFY(deleted.strNotice.isEmpty());
        QCOMPARE(f.rows.RowCount(), int(SampleMailbox().size() - spamSubjects.size()));
        QVERIFY(!f.rows.Ticks().contains(true));

        QByteArrayList flags;
        QCOMPARE(SubjectsIn("INBOX", &flags), SampleSubjects(false));
        for (const QByteArray& flag : flags)
            QVERIFY2(flag.isEmpty(), flag.constData()); // no \Seen, no \Deleted
        QCOMPARE(SubjectsIn("Junk"), folder == "Junk" ? spamSubjects : QByteArrayList());
        QCOMPARE(SubjectsIn("Trash"), folder == "Trash" ? spamSubjects : QByteArrayList());

        const QList<CDeletionEntry> entries = record.Entries();
        QCOMPARE(entries.size(), spamSubjects.size());
        for (const CDeletionEntry& entry : entries) {
            QCOMPARE(entry.state, CDeletionEntry::State::Confirmed);
            QCOMPARE(entry.copy, CDeletionEntry::Copy::Kept);
            QCOMPARE(entry.folder, folder);
            // Where it is now, from the server's COPYUID, to move it back.
            QCOMPARE(entry.folderUid.isEmpty(), folder.isEmpty());
            QVERIFY(record.CopyOf(entry.id).contains("Subject: "));
        }
    }

    // A message another client flagged \Deleted, and has not expunged, is
    // no row and is still there after the program deleted its spam for
    // good: only UID EXPUNGE of our own messages, never a plain EXPUNGE.
    void anotherClientsFlaggedMessageStays()
    {
        const QByteArray wanted = SampleSubjects(false).first();
        CImapProbe other(m_server.ImapPort(), "bob", "secret");
        QVERIFY(other.IsOpen());
        other.Run("SELECT INBOX");
        const QByteArray uid = other.UidOf(wanted);
        QVERIFY(!uid.isEmpty());
        QVERIFY(other.Run("UID STORE " + uid + " +FLAGS (\\Deleted)").contains(" OK"));

        settings::WriteInt(settings::kAutoPurge, 1); // the preview purges at once
        Fixture f;
        const CFlowResult result = f.flows.PreviewMail(Server(QStringLiteral("/;SPAM=DELETE")), 10, "bob", "secret");
        QVERIFY2(!result.bFailed, qPrintable(result.strFailure));
        QCOMPARE(result.nDeleted, int(SampleSubjects(true).size()));
        QCOMPARE(result.nCount, int(SampleMailbox().size()) - 1);
        QVERIFY(!f.rows.Subjects().contains(QString::fromUtf8(wanted)));

        QByteArrayList flags;
        const QByteArrayList inbox = SubjectsIn("INBOX", &flags);
        QCOMPARE(inbox, SampleSubjects(false));
        QCOMPARE(flags.value(inbox.indexOf(wanted)), QByteArray("\\Deleted"));
    }

    // A mailbox the server renewed (another UIDVALIDITY) may hold other
    // messages under the same UIDs: nothing is taken out, and the next
    // preview fetches every header afresh.
    void renewedMailboxDeletesNothing()
    {
        Fixture f;
        QVERIFY(!f.flows.PreviewMail(Server(), 10, "bob", "secret").bFailed);
        const int count = f.rows.RowCount();
        QThread::sleep(1); // Dovecot takes UIDVALIDITY from the clock
        init();
        f.prompts.answers = {true};
        const CFlowResult deleted = f.flows.DeleteChecked(Server(), 10, "bob", "secret");
        QVERIFY(deleted.bFailed);
        QCOMPARE(deleted.strFailure, previewtext::kImapRenewed);
        QCOMPARE(f.rows.RowCount(), count);
        QCOMPARE(SubjectsIn("Junk"), QByteArrayList());
        QVERIFY(!f.flows.PreviewMail(Server(), 10, "bob", "secret").bFailed);
        QCOMPARE(f.flows.FetchedHeaders(), count);
    }

    // From the record, a message in Junk goes back to the inbox: by the
    // UID the server gave it there, or by its Message-ID when that UID no
    // longer holds; one gone from Junk is said to be gone.
    void movedMessageGoesBack()
    {
        CDeletionRecord record(m_dir.filePath(QStringLiteral("record-back.sqlite")));
        Fixture f;
        f.flows.SetDeletionRecord(&record);
        f.flows.SetAccountName(QStringLiteral("bob"));
        QVERIFY(!f.flows.PreviewMail(Server(), 10, "bob", "secret").bFailed);
        f.prompts.answers = {true};
        const CFlowResult deleted = f.flows.DeleteChecked(Server(), 10, "bob", "secret");
        QVERIFY2(!deleted.bFailed, qPrintable(deleted.strFailure));
        QList<CDeletionEntry> entries = record.Entries();
        QVERIFY(entries.size() >= 2);
        const int inJunk = int(entries.size());

        QCOMPARE(MoveBackToInbox(entries[0], Server(), 10, "bob", "secret", nullptr), QString());
        CDeletionEntry byMessageId = entries[1];
        byMessageId.folderUid = "1.999999"; // another UIDVALIDITY: not believed
        QCOMPARE(MoveBackToInbox(byMessageId, Server(), 10, "bob", "secret", nullptr), QString());
        QCOMPARE(SubjectsIn("Junk").size(), inJunk - 2);
        const QByteArrayList inbox = SubjectsIn("INBOX");
        QCOMPARE(inbox.size(), SampleSubjects(false).size() + 2);

        // Moved back already: nothing of that name is in Junk any more.
        QCOMPARE(MoveBackToInbox(entries[0], Server(), 10, "bob", "secret", nullptr),
                 movebacktext::kNotFound.arg(QStringLiteral("Junk")));
        QCOMPARE(SubjectsIn("INBOX"), inbox);
    }

    // An empty inbox is an empty list, not a failure, the first time (one
    // FETCH of 1:*) and the next (sizes first).
    void emptyInboxIsNoFailure()
    {
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), {}));
        Fixture f;
        for (int time = 0; time < 2; ++time) {
            const CFlowResult result = f.flows.PreviewMail(Server(), 10, "bob", "secret");
            QVERIFY2(!result.bFailed, qPrintable(result.strFailure));
            QCOMPARE(result.nCount, 0);
        }
    }

    void wrongPasswordSaysSo()
    {
        Fixture f;
        const CFlowResult result = f.flows.PreviewMail(Server(), 10, "bob", "wrong");
        QVERIFY(result.bFailed);
        QCOMPARE(result.strFailure, QStringLiteral("登入失敗，請檢查帳號與密碼！"));
        QCOMPARE(f.rows.RowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestImapFlows)
#include "tst_imapflows.moc"
