// Delete spam of all accounts against Dovecot, and the two imports.
#include "data/ListImport.h"
#include "data/PasswordScrambler.h"
#include "common/TextCodec.h"
#include "dialogs/ContactImportDialog.h"
#include "mainwnd/AccountToolBar.h"
#include "mainwnd/MainFrame.h"
#include "preview/SkimmerView.h"
#include "uikit/CommandIds.h"
#include "uikit/Resources.h"

#include "DovecotServer.h"
#include "FakePop3Server.h"
#include "PreviewFakes.h"
#include "TestCertificates.h"
#include "SampleMailbox.h"
#include "TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include "ModalGuard.h"

#include <QTest>

#include <sys/stat.h>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

// Records every status text the frame shows.
class RecordingFrame : public CMainFrame
{
public:
    using CMainFrame::CMainFrame;
    // Appends each text before passing it on, so a test can see texts that a later status
    // overwrote.
    void SetStatusText(const QString& text) override
    {
        texts << text;
        CMainFrame::SetStatusText(text);
    }
    QStringList texts;
};

// Answers certificate questions with No and counts them.
class CountingTrust : public ICertificatePrompt
{
public:
    // Counts every trust question and refuses it; a count of zero shows that no question was
    // asked.
    bool AskTrust(const CCertificateProblem&, bool) override
    {
        ++asked;
        return false;
    }
    int asked = 0;
};

// Keeps the mailbox order and drops messages marked spam unless `keepSpam` is set. It fills a
// mailbox with true and gives the expected remainder after spam deletion with false.
QList<QByteArray> Texts(const QList<SampleMessage>& messages, bool keepSpam)
{
    QList<QByteArray> texts;
    for (const SampleMessage& message : messages) {
        if (keepSpam || !message.spam)
            texts << message.text;
    }
    return texts;
}

} // namespace

// These GUI cases drive CMainFrame's bulk commands against one CDovecotServer with users bob and
// carol, started once in initTestCase. Each case builds a fresh frame with Open, and cleanup
// destroys it.
class TestBulkCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Exported as MAILBRAKE_DB in initTestCase.
    QString m_dbPath;
    // Holds the scripted answers and the record of prompts shown; init clears both.
    CScriptedPrompts m_prompts;
    CDovecotServer m_server;
    std::unique_ptr<RecordingFrame> m_frame;

    // What the import commands are given as the chosen file.
    CImportCommands::ChooseFile m_chooseFile;
    CountingTrust m_trust;

    // Saves the accounts to the database before the frame is built. The chooser lambda reads
    // m_chooseFile through `this` at call time, so a test may set m_chooseFile after Open; an
    // unset chooser yields an empty string. The frame also gets the trust prompt and two sqlite
    // paths in the temporary directory.
    void Open(const QList<SampleAccount>& accountList, int accountPauseMs = 20)
    {
        CUserDatabase db = SampleDatabase(accountList);
        QVERIFY(db.Save(m_dbPath));
        m_frame = std::make_unique<RecordingFrame>(CFrameSeams{
            &m_prompts,
            [this](const QString& title, const QString& filter) { return m_chooseFile ? m_chooseFile(title, filter) : QString(); },
            accountPauseMs, &m_trust, m_dir.filePath(QStringLiteral("record.sqlite")), {},
            m_dir.filePath(QStringLiteral("learning.sqlite"))});
        // Accounts without their own port use the test server's port; an account can name a port
        // itself as host:port.
        m_frame->SetPop3Port(m_server.Port());
        m_frame->show();
        // Waits until the window is exposed and flushes events, so triggered commands run on a
        // shown frame.
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        QApplication::processEvents();
    }
    QString WriteFile(const char* name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QLatin1String(name));
        WriteFileBytes(path, bytes);
        return path;
    }

private slots:
    void initTestCase()
    {
        InitMailbrakeResources();
        m_dbPath = m_dir.filePath(QStringLiteral("bulk.db"));
        qputenv("MAILBRAKE_DB", QFile::encodeName(m_dbPath));
        // QSettings are redirected into the temporary directory.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QString error;
        QVERIFY2(m_server.Start({{QStringLiteral("bob"), QStringLiteral("b")}, {QStringLiteral("carol"), QStringLiteral("c")}},
                                &error), qPrintable(error));
    }
    void init()
    {
        m_prompts.asked.clear();
        m_prompts.answers.clear();
        m_chooseFile = {};
    }
    void cleanup() { m_frame.reset(); }

    void deleteSpamOfAllAccounts()
    {
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), Texts(SampleMailbox(), true)));
        // carol gets the first four sample messages, spam included.
        QList<QByteArray> carolsMail = Texts(SampleMailbox(), true).mid(0, 4);
        QVERIFY(m_server.SetMailbox(QStringLiteral("carol"), carolsMail));
        // The middle account has bob's user name on another server name and a wrong password.
        Open({{"127.0.0.1", "bob", "b"}, {"localhost", "bob", "wrong"}, {"127.0.0.1", "carol", "c"}});
        // The trigger returns only after all three accounts are done, which the checks below rely
        // on.
        m_frame->Command(ID_DELETE_ALL_SPAM)->trigger();

        // Only per-account results are kept; these are prefixed with the user name.
        QStringList results;
        for (const QString& text : m_frame->texts) {
            if (text.startsWith(QStringLiteral("bob - ")) || text.startsWith(QStringLiteral("carol - ")))
                results << text;
        }
        QCOMPARE(m_frame->texts.first(), QStringLiteral("系統忙線，等待執行自動預覽工作..."));
        // There is one result per account. The middle one, with the wrong password, must be a bob
        // text other than success and other than "no new mail".
        QCOMPARE(results.size(), 3);
        QCOMPARE(results[0], QStringLiteral("bob - 郵件接收完成"));
        QVERIFY2(results[1].startsWith(QStringLiteral("bob - ")) && results[1] != QStringLiteral("bob - 沒有新的郵件")
                     && results[1] != results[0],
                 qPrintable(results[1]));
        QCOMPARE(results[2], QStringLiteral("carol - 郵件接收完成"));
        QCOMPARE(m_frame->StatusText(), results[2]);
        // Only spam is gone from each mailbox, and the remaining order is kept.
        QCOMPARE(m_server.Mailbox(QStringLiteral("bob")), Texts(SampleMailbox(), false));
        QCOMPARE(m_server.Mailbox(QStringLiteral("carol")), Texts(SampleMailbox().mid(0, 4), false));
        // The run ends with id 4002 selected and checked, and 4000 unchecked.
        QCOMPARE(m_frame->SelectedId(), 4002);
        QVERIFY(m_frame->AccountBar()->IsChecked(4002));
        QVERIFY(!m_frame->AccountBar()->IsChecked(4000));
        QVERIFY(!m_frame->IsBusy());
    }

    void deleteSpamOfAllAccountsNeverAsksAboutCertificates()
    {
        // The first account's server shows a certificate nobody vouches for.
        CTestCertificates ca;
        QString error;
        QVERIFY2(ca.Make(&error), qPrintable(error));
        const CTestCertificates::Pair self =
            ca.SelfSigned(QStringLiteral("self"), {QStringLiteral("IP:127.0.0.1")}, &error);
        QVERIFY2(!self.key.isEmpty(), qPrintable(error));
        // POP3 turns: a greeting, a CAPA reply offering STLS, then the OK after which TLS starts
        // with the self-signed certificate. The script is doubled because the loop and the manual
        // receive each connect once.
        const QList<FakeTurn> session{Say("+OK ready\r\n"), Say("+OK\r\nSTLS\r\nUSER\r\n.\r\n"),
                                      SayAndStartTls("+OK\r\n")};
        CFakePop3Server untrusted(session + session);
        QVERIFY(untrusted.SetCertificate(self.certificate, self.key));
        QVERIFY(m_server.SetMailbox(QStringLiteral("carol"), Texts(SampleMailbox(), true)));
        m_trust.asked = 0;
        Open({{QStringLiteral("127.0.0.1:%1").arg(untrusted.Port()), "bob", "b"}, {"127.0.0.1", "carol", "c"}});

        m_frame->Command(ID_DELETE_ALL_SPAM)->trigger();
        QCOMPARE(m_trust.asked, 0);
        QVERIFY2(m_frame->texts.contains(QStringLiteral("bob - 無法驗證伺服器的憑證，沒有登入！")),
                 qPrintable(m_frame->texts.join(u'\n')));
        QCOMPARE(m_server.Mailbox(QStringLiteral("carol")), Texts(SampleMailbox(), false)); // the loop went on
        // Only CAPA and STLS reached the server; no credentials were sent after verification
        // failed.
        QCOMPARE(untrusted.Received(), (QList<QByteArray>{"CAPA", "STLS"}));

        // Receiving that account by hand asks.
        m_frame->AccountBar()->Button(0)->click();
        m_frame->OnReceiveMail();
        // By hand the question is asked once, and CountingTrust's No leaves the certificate
        // failure as the status.
        QCOMPARE(m_trust.asked, 1);
        QCOMPARE(m_frame->StatusText(), QStringLiteral("無法驗證伺服器的憑證，沒有登入！"));
    }

    void deleteSpamWithoutAccounts()
    {
        Open({});
        m_frame->texts.clear();
        m_frame->Command(ID_DELETE_ALL_SPAM)->trigger();
        // With no accounts the busy text is the only status shown.
        QCOMPARE(m_frame->texts, QStringList{"系統忙線，等待執行自動預覽工作..."});
    }

    void closingDuringTheRunStopsItAndSaves()
    {
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), Texts(SampleMailbox(), true)));
        // The 400 ms pause between accounts lets the 150 ms timer fire while the run is still
        // going.
        Open({{"127.0.0.1", "bob", "b"}, {"127.0.0.1", "bob", "b"}, {"127.0.0.1", "bob", "b"}}, 400);
        m_frame->Data().m_arrSafeList << QStringLiteral("added@example.org");
        // The file is removed so that only a save during close can bring it back.
        QFile::remove(m_dbPath);
        bool closing = false;
        // The timer can fire inside OnDeleteAllSpam only because the run keeps processing events.
        // The answer true is queued for the prompt the close raises.
        QTimer::singleShot(150, m_frame.get(), [&]() {
            m_prompts.answers = {true};
            m_frame->close();
            closing = true;
        });
        m_frame->OnDeleteAllSpam();
        QVERIFY(closing);
        QTRY_VERIFY(!m_frame->isVisible());
        // The third account was never reached.
        QVERIFY(m_frame->SelectedId() != 4002); // the loop stopped early
        CUserDatabase saved;
        QCOMPARE(saved.Load(m_dbPath), CUserDatabase::LoadResult::Loaded);
        QVERIFY(saved.m_arrSafeList.contains(QStringLiteral("added@example.org")));
    }

    void importSubjects()
    {
        Open({});
        m_frame->Data().m_arrBlockedSubjects = {QStringLiteral("免費贈品")};
        // CP950 text with a line "在家賺錢" followed by two spaces, and an empty line.
        const QString path = WriteFile("subjects.txt", mb::EncodeCp950(QStringLiteral("贈品\r\n在家賺錢  \r\n\r\n")));
        m_chooseFile = [path](const QString& title, const QString&) {
            // The path is returned only for the subject import's title.
            return title == QStringLiteral("匯入垃圾郵件主旨") ? path : QString();
        };
        m_frame->Command(ID_IMPORT_SUBJECTS)->trigger();
        // "在家賺錢" is added with its trailing spaces trimmed; "贈品" and the empty line add nothing,
        // and the existing subject stays first.
        QCOMPARE(m_frame->Data().m_arrBlockedSubjects, (QStringList{"免費贈品", "在家賺錢"}));
        QCOMPARE(m_prompts.asked.size(), 1);
        QCOMPARE(m_prompts.asked[0].text, QStringLiteral("匯入成功！"));

        // A missing file, a FIFO (whose read would never end) and a file
        // beyond the import bound: each says why, and nothing is added.
        const QString fifo = m_dir.filePath(QStringLiteral("pipe.txt"));
        // The FIFO is created with mode 0600.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString huge = m_dir.filePath(QStringLiteral("huge.txt"));
        QFile sparse(huge);
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        // Resizing gives a file one byte past kMaxImportBytes without writing its contents.
        QVERIFY(sparse.resize(kMaxImportBytes + 1));
        sparse.close();
        const QList<QPair<QString, QString>> refused = {
            {m_dir.filePath(QStringLiteral("none.txt")), QStringLiteral("找不到檔案")},
            {fifo, QStringLiteral("不是一般檔案")},
            {huge, QStringLiteral("太大")}};
        // Each file must produce exactly one message, naming the reason and the path.
        for (const auto& [file, why] : refused) {
            m_chooseFile = [file](const QString&, const QString&) { return file; };
            m_prompts.asked.clear();
            m_frame->Command(ID_IMPORT_SUBJECTS)->trigger();
            QCOMPARE(m_prompts.asked.size(), 1);
            QVERIFY2(m_prompts.asked[0].text.contains(why) && m_prompts.asked[0].text.contains(file),
                     qPrintable(m_prompts.asked[0].text));
            m_prompts.asked.clear();
            // The contacts import refuses the same file, with the same reason, before any dialog
            // opens.
            m_frame->Command(ID_IMPORT_CONTACTS)->trigger(); // no dialog opens
            QCOMPARE(m_prompts.asked.size(), 1);
            QVERIFY(m_prompts.asked[0].text.contains(why));
        }
        QCOMPARE(m_frame->Data().m_arrBlockedSubjects.size(), 2);
    }

    void importContacts()
    {
        Open({});
        m_frame->Data().m_arrSafeList = {QStringLiteral("Ann@Example.org"), QStringLiteral("example.net")};
        // Three vCards: one for an address already listed in other letter case, one with no EMAIL,
        // and one under the listed domain.
        const QString path = WriteFile("contacts.vcf",
                                       "BEGIN:VCARD\nVERSION:3.0\nFN:Ann\nEMAIL:ann@example.org\nEND:VCARD\n"
                                       "BEGIN:VCARD\nVERSION:3.0\nFN:Nobody\nEND:VCARD\n"
                                       "BEGIN:VCARD\nVERSION:3.0\nFN:Net\nEMAIL:someone@example.net\nEND:VCARD\n");
        m_chooseFile = [path](const QString&, const QString&) { return path; };
        QStringList shown;
        // The guard hands each modal widget to the callback, which records every row as
        // "name|address" and then clicks OK.
        CModalGuard importGuard([&shown](QWidget* modal) {
            auto* dialog = qobject_cast<CContactImportDialog*>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("以下聯絡人資料將加入到安全名單中"));
            auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("list"));
            for (int row = 0; row < list->topLevelItemCount(); ++row)
                shown << list->topLevelItem(row)->text(0) + u'|' + list->topLevelItem(row)->text(1);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
        });
        m_frame->Command(ID_IMPORT_CONTACTS)->trigger();
        // The card without EMAIL is still listed, with an empty address column.
        QCOMPARE(shown, (QStringList{"Ann|ann@example.org", "Nobody|", "Net|someone@example.net"}));
        QCOMPARE(m_frame->Data().m_arrSafeList, (QStringList{"Ann@Example.org", "example.net", "someone@example.net"}));

        // Cancel changes nothing.
        CModalGuard cancelGuard([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        // The list is emptied first, so any addition by the cancelled import would show.
        m_frame->Data().m_arrSafeList.clear();
        m_frame->Command(ID_IMPORT_CONTACTS)->trigger();
        QVERIFY(m_frame->Data().m_arrSafeList.isEmpty());
    }
};

// The frame is a widget, so QTEST_MAIN creates a QApplication.
QTEST_MAIN(TestBulkCommands)
#include "tst_bulkcommands.moc"
