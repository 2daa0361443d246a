// The record window over a real record on disk.
#include "data/DeletionRecord.h"
#include "mainwnd/DeletionRecordDialog.h"
#include "mainwnd/DeletionRecordModel.h"

#include "PreviewFakes.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

// Drives CDeletionRecordDialog over a CDeletionRecord kept in a temporary SQLite file. Each test
// function gets its own file, so rows written by one test never show up in the next.
class TestDeletionRecordDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Reopened in init and dropped in cleanup, so every test starts from the same three entries.
    // The dialogs in each test are built over it, so it must outlive every dialog a test creates.
    std::unique_ptr<CDeletionRecord> m_record;
    // The kept copy of the first entry. keptCopySavesAsItWasOnTheServer compares the saved file
    // byte for byte with this array, so its CRLF line endings must stay as they are.
    const QByteArray m_copy = "Subject: Free gift\r\nFrom: Deals <d@spam.example>\r\n\r\nBuy now\r\n";

    // Appends one confirmed entry whose time is secondsAgo before now, with a fixed server, size,
    // date and reason. An empty copy means no copy is kept for that entry; any other array is
    // stored as its copy.
    void Add(const QString& account, const QString& subject, const QString& sender, int secondsAgo, const QByteArray& copy)
    {
        CDeletionEntry entry;
        entry.time = QDateTime::currentDateTime().addSecs(-secondsAgo);
        entry.account = account;
        entry.server = QStringLiteral("pop.example");
        entry.subject = subject;
        entry.sender = sender;
        // 2048 bytes, which the size column shows as "2 KB".
        entry.size = 2048;
        entry.date = QStringLiteral("26/12/01 10:00:00");
        // This reason, the date above and the server all reappear in the reason label that
        // selectedEntryGoesOnTheSafeListInOneStep checks.
        entry.reason = QStringLiteral("寄件者符合黑名單「spam.example」");
        entry.state = CDeletionEntry::State::Confirmed;
        // QVERIFY here returns from this helper, not from the test. A failed Add lets init carry
        // on, but QTest has already recorded the failure.
        QVERIFY(m_record->Add(entry, copy));
    }

    // Reads the display text of one column for every row the model holds at that moment, in row
    // order. A filter set through the dialog's widgets therefore shows up as a shorter list.
    QStringList Column(const CDeletionRecordDialog& dialog, int column)
    {
        QStringList texts;
        CDeletionRecordModel* model = dialog.Model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, column).data().toString();
        return texts;
    }

private slots:
    void init()
    {
        // Naming the file after the current test function gives each test a fresh database inside
        // the one temporary folder.
        m_record = std::make_unique<CDeletionRecord>(m_dir.filePath(QStringLiteral("%1.sqlite").arg(QTest::currentTestFunction())));
        QVERIFY(m_record->IsOpen());
        // The 10, 20 and 30 second gaps give the newest-first order: Free gift, then Quarterly
        // report, then Cheap watches. Only the middle entry has no kept copy, and the last keeps
        // the one-byte copy "x".
        Add("home", "Free gift", "Deals <d@spam.example>", 10, m_copy);
        Add("work", "Quarterly report", "boss@example.org", 20, {});
        Add("home", "Cheap watches", "w@spam.example", 30, "x");
    }
    // Closes the record before the next init opens another file.
    void cleanup() { m_record.reset(); }

    void listsNewestFirstAndFilters()
    {
        CScriptedPrompts prompts;
        // The callback reports whether an address was newly added to the safe list; here it always
        // says yes.
        CDeletionRecordDialog dialog(*m_record, prompts, [](const QString&) { return true; });
        QCOMPARE(Column(dialog, CDeletionRecordModel::kSubject), (QStringList{"Free gift", "Quarterly report", "Cheap watches"}));
        QCOMPARE(Column(dialog, CDeletionRecordModel::kState), (QStringList{"已刪除", "已刪除", "已刪除"}));
        // The middle entry was added with an empty copy, so only its cell differs.
        QCOMPARE(Column(dialog, CDeletionRecordModel::kCopy), (QStringList{"已保留", "未保留", "已保留"}));
        QCOMPARE(Column(dialog, CDeletionRecordModel::kSize), (QStringList{"2 KB", "2 KB", "2 KB"}));

        auto* search = dialog.findChild<QLineEdit*>(QStringLiteral("search"));
        // Mixed case still matches both entries from spam.example. So the search ignores case and
        // looks at the sender as well as the subject.
        search->setText(QStringLiteral("SPAM.example"));
        QCOMPARE(Column(dialog, CDeletionRecordModel::kSubject), (QStringList{"Free gift", "Cheap watches"}));
        // This search matches one entry by its subject alone.
        search->setText(QStringLiteral("report"));
        QCOMPARE(Column(dialog, CDeletionRecordModel::kSubject), QStringList{"Quarterly report"});
        // Cleared first, so the next comparison tests the account choice on its own.
        search->clear();
        auto* account = dialog.findChild<QComboBox*>(QStringLiteral("account"));
        QCOMPARE(account->count(), 3); // all, home, work
        account->setCurrentIndex(account->findText(QStringLiteral("home")));
        QCOMPARE(Column(dialog, CDeletionRecordModel::kSubject), (QStringList{"Free gift", "Cheap watches"}));
    }

    void selectedEntryGoesOnTheSafeListInOneStep()
    {
        CScriptedPrompts prompts;
        QStringList added;
        // Refuses an address that is already in the list. The second click below relies on this
        // refusal.
        CDeletionRecordDialog dialog(*m_record, prompts, [&added](const QString& address) {
            if (added.contains(address))
                return false;
            added << address;
            return true;
        });
        auto* addSafe = dialog.findChild<QPushButton*>(QStringLiteral("addSafe"));
        // Nothing is selected after construction, so the button starts disabled.
        QVERIFY(!addSafe->isEnabled());
        dialog.SelectRow(0);
        QVERIFY(addSafe->isEnabled());
        // The label joins the entry's reason, mail date and server from Add, separated by
        // full-width spaces.
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("reason"))->text(),
                 QStringLiteral("原因：寄件者符合黑名單「spam.example」　　郵件日期：26/12/01 10:00:00　　伺服器：pop.example"));
        QTest::mouseClick(addSafe, Qt::LeftButton);
        QCOMPARE(added, QStringList{"d@spam.example"});
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("done"))->text(), QStringLiteral("已將「d@spam.example」加入安全名單。"));
        // A second click on the same row: the callback returns false, the list keeps one entry,
        // and the done label changes its wording.
        QTest::mouseClick(addSafe, Qt::LeftButton);
        QCOMPARE(added.size(), 1);
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("done"))->text(), QStringLiteral("「d@spam.example」已在安全名單中。"));
    }

    void keptCopySavesAsItWasOnTheServer()
    {
        CScriptedPrompts prompts;
        QString proposed;
        const QString target = m_dir.filePath(QStringLiteral("saved.eml"));
        // The fourth argument receives the proposed file name and returns the path to write. Here
        // it records the name and always returns target.
        CDeletionRecordDialog dialog(*m_record, prompts, [](const QString&) { return true; },
                                     [&](const QString&, const QString& name, const QString&) {
                                         proposed = name;
                                         return target;
                                     });
        auto* save = dialog.findChild<QPushButton*>(QStringLiteral("saveCopy"));
        dialog.SelectRow(1); // no copy kept
        QVERIFY(!save->isEnabled());
        dialog.SelectRow(0);
        QVERIFY(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        // The proposed name is the entry's subject with ".eml" added.
        QCOMPARE(proposed, QStringLiteral("Free gift.eml"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), m_copy);
        // A successful save asks the user nothing.
        QVERIFY(prompts.asked.isEmpty());
    }

    void failedSaveIsSaid()
    {
        CScriptedPrompts prompts;
        CDeletionRecordDialog dialog(*m_record, prompts, [](const QString&) { return true; },
                                     [&](const QString&, const QString&, const QString&) {
                                         // The folder does not exist, so writing the file fails.
                                         return m_dir.filePath(QStringLiteral("no/such/folder/x.eml"));
                                     });
        dialog.SelectRow(0);
        // Called directly rather than through a button click.
        dialog.OnSaveCopy();
        QCOMPARE(prompts.asked.size(), 1);
        // Exactly one prompt, whose text begins with the failure wording.
        QVERIFY(prompts.asked[0].text.startsWith(QStringLiteral("無法儲存")));
    }

    // A message moved to Junk says where it is and can go back to the inbox
    // (a failure is said and changes nothing); a deleted one cannot, and a
    // window without a way to move back shows no button.
    void movedMessageGoesBackToTheInbox()
    {
        CDeletionEntry moved;
        moved.account = QStringLiteral("imap home");
        moved.server = QStringLiteral("imaps://mail.example");
        moved.subject = QStringLiteral("Not spam after all");
        moved.state = CDeletionEntry::State::Confirmed;
        moved.folder = "Junk";
        moved.folderShown = QStringLiteral("Junk");
        moved.folderUid = "77.12";
        moved.messageId = "<a@example>";
        // Added without a kept copy. The checks below find it on row 0 and the first entry from
        // init on row 1.
        QVERIFY(m_record->Add(moved));

        CScriptedPrompts prompts;
        CDeletionRecordDialog plain(*m_record, prompts, [](const QString&) { return true; });
        // Without SetMoveBack, the button stays hidden.
        QVERIFY(plain.findChild<QPushButton*>(QStringLiteral("moveBack"))->isHidden());

        QList<CDeletionEntry> asked;
        // A non-empty answer is an error text. It is cleared before the second click, and an empty
        // answer then means success.
        QString answer = QStringLiteral("伺服器沒有回應！");
        CDeletionRecordDialog dialog(*m_record, prompts, [](const QString&) { return true; });
        // Setting the callback after construction is enough to show the button.
        dialog.SetMoveBack([&](const CDeletionEntry& entry) {
            asked << entry;
            return answer;
        });
        auto* moveBack = dialog.findChild<QPushButton*>(QStringLiteral("moveBack"));
        QVERIFY(!moveBack->isHidden());
        QCOMPARE(Column(dialog, CDeletionRecordModel::kState).first(), QStringLiteral("已移到「Junk」"));
        dialog.SelectRow(1); // deleted from a POP3 server
        // The POP3 entry has no folder, so the button stays disabled for it.
        QVERIFY(!moveBack->isEnabled());
        dialog.SelectRow(0);
        QVERIFY(moveBack->isEnabled());

        QTest::mouseClick(moveBack, Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        // The callback receives the entry with its folder UID and message ID as stored.
        QCOMPARE(asked[0].folderUid, QByteArray("77.12"));
        QCOMPARE(asked[0].messageId, QByteArray("<a@example>"));
        QCOMPARE(prompts.asked.size(), 1);
        // The callback's error text is appended to a fixed prefix, all in one prompt.
        QCOMPARE(prompts.asked[0].text, QStringLiteral("無法將郵件移回收件匣：伺服器沒有回應！"));
        // After a failure, the state column stays as it was.
        QCOMPARE(Column(dialog, CDeletionRecordModel::kState).first(), QStringLiteral("已移到「Junk」"));

        answer.clear();
        QTest::mouseClick(moveBack, Qt::LeftButton);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(Column(dialog, CDeletionRecordModel::kState).first(), QStringLiteral("已移回收件匣"));
        // The state changes in the stored record as well, not only in the model. It is looked up
        // by the id the callback saw.
        QCOMPARE(m_record->Entry(asked[1].id).state, CDeletionEntry::State::Restored);
        QVERIFY(!moveBack->isEnabled()); // once back, it cannot go back again
    }
};

QTEST_MAIN(TestDeletionRecordDialog)
#include "tst_deletionrecorddialog.moc"
