// Previewing an IMAP account through the receive flow, against Dovecot:
// the same rows and judgement as POP3 gives, nothing changed on the server,
// and nothing deleted yet, said plainly.
#include "data/AppSettings.h"
#include "imap/ImapSession.h"
#include "preview/PreviewFlows.h"

#include "DovecotServer.h"
#include "PreviewFakes.h"
#include "SampleMailbox.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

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

    QString Server() const { return QStringLiteral("imap://127.0.0.1:%1").arg(m_server.ImapPort()); }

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

    // Automatic deletion is not done for IMAP yet: the spam stays ticked, the
    // result says why, and the user's Del is refused with the same words.
    void nothingIsDeletedYet()
    {
        settings::WriteInt(settings::kAutoPurge, 1);
        Fixture f;
        const CFlowResult result = f.flows.PreviewMail(Server(), 10, "bob", "secret");
        QVERIFY(!result.bFailed);
        QVERIFY(result.nSpam > 0);
        QCOMPARE(result.nDeleted, 0);
        QCOMPARE(result.strNotice, previewtext::kImapNotDeleted);
        f.prompts.answers = {true};
        const CFlowResult deleted = f.flows.DeleteChecked(Server(), 10, "bob", "secret");
        QVERIFY(deleted.bFailed);
        QCOMPARE(deleted.strFailure, previewtext::kImapNotDeleted);
        QCOMPARE(m_server.Mailbox(QStringLiteral("bob")).size(), SampleMailbox().size());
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
