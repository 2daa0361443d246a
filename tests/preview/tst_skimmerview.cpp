// The message list as a widget, on the offscreen platform.
#include "preview/MessageRowStore.h"
#include "preview/SkimmerView.h"
#include "uikit/CommandIds.h"
#include "uikit/Resources.h"

#include "TestFrame.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>


// Tests for CSkimmerView driven through a CTestFrame. Before every test function, init builds a
// fresh frame and view, and cleanup deletes them afterwards, so no rows, selection, spies or
// user-work state carry over from one test to the next.
class TestSkimmerView : public QObject
{
    Q_OBJECT

    CTestFrame* m_frame = nullptr;
    // Used directly through the tree widget calls it answers to (topLevelItem, setCurrentItem,
    // headerItem), next to its own row methods.
    CSkimmerView* m_view = nullptr;

    // Row i gets subject "subject i", message number i+1 and the header "Header-Of: i+1" with CR
    // LF. For example, {"a@x", "b@x"} gives the headers "Header-Of: 1" and "Header-Of: 2". The
    // header-text checks in later tests match against exactly these strings.
    void AddRows(const QStringList& senders)
    {
        for (int i = 0; i < senders.size(); ++i)
            m_view->AppendRow(QStringLiteral("subject %1").arg(i), senders[i], QStringLiteral("11/06/07 10:00:00"),
                              QStringLiteral("1 KB"), CMessageItem{i + 1, "Header-Of: " + QByteArray::number(i + 1) + "\r\n", {}, -1, {}});
        // Rows join the widget in batches: wait until they are all shown.
        QTRY_COMPARE(m_view->topLevelItemCount(), int(senders.size()));
    }
    // Clears the selection first so only this row stays selected, then makes it current too, so
    // the view is left as a click would leave it.
    void Select(int row)
    {
        m_view->clearSelection();
        m_view->topLevelItem(row)->setSelected(true);
        m_view->setCurrentItem(m_view->topLevelItem(row));
    }

private slots:
    // Loads the application resources once, before the first init builds a view.
    void initTestCase() { InitMailbrakeResources(); }

    // The view keeps a reference to the frame from construction. Listen hooks the frame to the
    // view; the tests then read its headerText and requests fields.
    void init()
    {
        m_frame = new CTestFrame;
        m_view = new CSkimmerView(*m_frame, m_frame->prompts);
        m_frame->Listen(*m_view);
        // A fixed size, then waiting for the window to be exposed, so that geometry, column widths
        // and key events act on a window that is really shown offscreen.
        m_view->resize(1000, 400);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view));
    }
    // The view is deleted before the frame because it was built holding a reference to that frame.
    void cleanup()
    {
        delete m_view;
        delete m_frame;
    }

    // Checks that a verdict shows as a tooltip on every column and as a line above the header
    // text, and that verdicts never count as the user's work.
    void reasonShowsAsToolTipAndAboveTheHeader()
    {
        AddRows({"a@x", "deals@spam.example"});
        const CSpamVerdict verdict{SpamList::Blacklist, QStringLiteral("spam.example")};
        m_view->SetRowVerdict(1, verdict);
        for (int column = 0; column < m_view->columnCount(); ++column)
            QCOMPARE(m_view->topLevelItem(1)->toolTip(column), QStringLiteral("寄件者符合黑名單「spam.example」"));
        QCOMPARE(m_view->RowItem(1).m_verdict, verdict); // kept with the row
        Select(1);
        // The reason line gets a prefix and is followed by a blank line (CR LF twice) and then the
        // row's own header; row 0, which has no verdict, shows its header alone.
        QCOMPARE(m_frame->headerText, QStringLiteral("【判斷】寄件者符合黑名單「spam.example」\r\n\r\nHeader-Of: 2\r\n"));
        Select(0);
        QCOMPARE(m_frame->headerText, QStringLiteral("Header-Of: 1\r\n"));
        // Reasons are the list's own doing, not the user's work.
        m_view->clearFocus();
        QVERIFY(!m_view->IsUserWorking());

        // The learnt judgement's tick says its score; a score alone is only
        // shown in its column.
        m_view->SetRowVerdict(1, CSpamVerdict{SpamList::Learnt, {}, 0.976});
        // A score of 0.976 shows as "0.97", so the score is cut to two decimals rather than
        // rounded (rounding would give "0.98"); likewise 0.125 gives "0.12".
        QCOMPARE(m_view->topLevelItem(1)->toolTip(0), QStringLiteral("學習判斷為垃圾郵件（分數 0.97）"));
        QCOMPARE(m_view->topLevelItem(1)->text(4), QStringLiteral("0.97"));
        // A None verdict that carries a score gives no tooltip and leaves the header without a
        // reason line.
        m_view->SetRowVerdict(0, CSpamVerdict{SpamList::None, {}, 0.125});
        QCOMPARE(m_view->topLevelItem(0)->toolTip(0), QString());
        QCOMPARE(m_view->topLevelItem(0)->text(4), QStringLiteral("0.12"));
        Select(0);
        QCOMPARE(m_frame->headerText, QStringLiteral("Header-Of: 1\r\n"));
        QVERIFY(!m_view->IsUserWorking());
    }

    // A tick changed by hand is said, once per change; the list's own ticks
    // are not. The mark commands tick or untick the selected row and say so.
    void userTicksAndMarksAreSaid()
    {
        AddRows({"a@x", "b@x"});
        QSignalSpy ticked(m_view, &CSkimmerView::RowTickedByUser);
        QSignalSpy marked(m_view, &CSkimmerView::RowMarked);
        // A tick set by code emits nothing. Changing a row's text emits nothing either. Only the
        // two check-state changes count, giving (1, true) and then (0, false).
        m_view->TickRow(0);
        QCOMPARE(ticked.size(), 0);
        m_view->topLevelItem(1)->setCheckState(0, Qt::Checked);
        m_view->topLevelItem(1)->setText(0, QStringLiteral("renamed")); // not a tick
        m_view->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        QCOMPARE(ticked.size(), 2);
        QCOMPARE(ticked[0], (QVariantList{1, true}));
        QCOMPARE(ticked[1], (QVariantList{0, false}));

        // The mark command starts disabled because no row is selected yet.
        QVERIFY(!m_view->Command(ID_MARK_SPAM)->isEnabled()); // nothing selected
        Select(0);
        // Each mark command ticks or unticks the selected row and emits RowMarked with (row,
        // ticked state). RowTickedByUser is not emitted, which is why ticked stays at 2.
        m_view->Command(ID_MARK_SPAM)->trigger();
        QVERIFY(m_view->IsRowTicked(0));
        m_view->Command(ID_MARK_WANTED)->trigger();
        QVERIFY(!m_view->IsRowTicked(0));
        QCOMPARE(marked.size(), 2);
        QCOMPARE(marked[0], (QVariantList{0, true}));
        QCOMPARE(marked[1], (QVariantList{0, false}));
        QCOMPARE(ticked.size(), 2); // marks are said as marks only
    }

    // Checks that ReplaceRows returns true when rows changed and false when nothing did, keeping
    // the same item objects.
    void takingOverRowsRedrawsOnlyWhatChanged()
    {
        // The store is filled apart from the view: uids id0 to id2 and message numbers 1 to 3,
        // with row 2 ticked and given a blocked-subject verdict before the hand-over.
        CMessageRowStore store;
        for (int i = 0; i < 3; ++i)
            store.AppendRow(QStringLiteral("subject %1").arg(i), QStringLiteral("s%1@x").arg(i), {}, {},
                            CMessageItem{i + 1, "H: " + QByteArray::number(i) + "\r\n", "id" + QByteArray::number(i), -1, {}});
        store.TickRow(2);
        store.SetRowVerdict(2, CSpamVerdict{SpamList::BlockedSubjects, QStringLiteral("subject 2")});
        QVERIFY(m_view->ReplaceRows(store));
        QCOMPARE(m_view->RowCount(), 3);
        QVERIFY(m_view->IsRowTicked(2) && !m_view->IsRowTicked(1));
        QCOMPARE(m_view->topLevelItem(2)->toolTip(0), QStringLiteral("主旨含有封鎖字詞「subject 2」"));
        m_view->clearFocus();
        QVERIFY(!m_view->IsUserWorking());

        // The same rows again: the very same items stay.
        Select(1);
        // Compares the item pointer itself: handing over identical rows must neither rebuild nor
        // replace the item.
        QTreeWidgetItem* before = m_view->topLevelItem(1);
        QVERIFY(!m_view->ReplaceRows(store));
        QCOMPARE(m_view->topLevelItem(1), before);

        // A message gone before the selected one: the selection follows its id.
        store.DeleteRow(0);
        QVERIFY(m_view->ReplaceRows(store));
        QCOMPARE(m_view->RowCount(), 2);
        QCOMPARE(m_view->SelectedRow(), 0);
        QCOMPARE(m_view->RowItem(0).m_strUid, QByteArray("id1"));

        // A tick by hand is the user's work; a new fill forgets it.
        m_view->topLevelItem(0)->setCheckState(0, Qt::Checked);
        QVERIFY(m_view->IsUserWorking());
        m_view->DeleteAllRows();
        QVERIFY(!m_view->IsUserWorking());
    }

    // With and without the learnt judgement's score column.
    void columnsFollowTheWidth_data()
    {
        // The same width checks run once with the score column hidden and once with it shown.
        QTest::addColumn<bool>("scores");
        QTest::newRow("without scores") << false;
        QTest::newRow("with scores") << true;
    }
    void columnsFollowTheWidth()
    {
        QFETCH(bool, scores);
        // Each new view starts with scores hidden.
        QVERIFY(!m_view->ScoresShown()); // shown only when the window says so
        m_view->SetScoresShown(scores);
        QCOMPARE(m_view->headerItem()->text(0), QStringLiteral("主旨"));
        QCOMPARE(m_view->headerItem()->text(1), QStringLiteral("寄件者"));
        QCOMPARE(m_view->headerItem()->text(2), QStringLiteral("日期"));
        QCOMPARE(m_view->headerItem()->text(3), QStringLiteral("大小"));
        // Column 4 has its header text even while it is hidden.
        QCOMPARE(m_view->headerItem()->text(4), QStringLiteral("分數"));
        QCOMPARE(m_view->isColumnHidden(4), !scores);
        const QFontMetrics metrics(m_view->font());
        // Every resize must make the columns fill the viewport exactly, apart from one pixel when
        // subject and sender split an odd remainder. Example: viewport 731, date 100, size 100, no
        // scores leaves 531 to split, each gets 265, and the sum is 730 = 731 - 531 % 2.
        for (int width : {1000, 733, 400}) {
            m_view->resize(width, 300);
            const int viewport = m_view->viewport()->width();
            const int score = scores ? m_view->columnWidth(4) : 0;
            // QTRY_COMPARE polls because the columns are laid out again only after the resize
            // event has been handled.
            QTRY_COMPARE(m_view->columnWidth(0) + m_view->columnWidth(1) + m_view->columnWidth(2) + m_view->columnWidth(3) + score,
                         viewport - (viewport - m_view->columnWidth(2) - m_view->columnWidth(3) - score) % 2);
            // The score column must fit "0.00" with more than 8 pixels to spare.
            if (scores)
                QVERIFY(score > metrics.horizontalAdvance(QStringLiteral("0.00")) + 8);
            // Subject and sender share the rest; date and size get a tenth
            // each, or what their text needs when that is more.
            QCOMPARE(m_view->columnWidth(0), m_view->columnWidth(1));
            QVERIFY(m_view->columnWidth(2) >= viewport / 10);
            QVERIFY(m_view->columnWidth(3) >= viewport / 10);
            QVERIFY2(m_view->columnWidth(2) > metrics.horizontalAdvance(QStringLiteral("11/06/07 10:00:00")) + 8,
                     qPrintable(QString::number(m_view->columnWidth(2))));
            // The size column must fit a longer value than the "1 KB" the rows carry.
            QVERIFY(m_view->columnWidth(3) > metrics.horizontalAdvance(QStringLiteral("1,465 KB")) + 8);
        }
    }

    // Each data row gives a key (or typed text), plus the row expected to be current afterwards,
    // starting from row 1. Down gives 2, End gives 3, Home gives 0, and typing "subject 3" gives
    // 3.
    void everyMoveShowsTheHeader_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("row");
        QTest::newRow("End") << int(Qt::Key_End) << QString() << 3;
        QTest::newRow("Home") << int(Qt::Key_Home) << QString() << 0;
        QTest::newRow("Down") << int(Qt::Key_Down) << QString() << 2;
        QTest::newRow("type-ahead") << int(Qt::Key_unknown) << QStringLiteral("subject 3") << 3;
    }
    void everyMoveShowsTheHeader()
    {
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(int, row);
        AddRows({"a@x", "b@x", "c@x", "d@x"});
        Select(1);
        m_view->setFocus();
        // The header text is cleared so the check below proves that the move itself showed the
        // header.
        m_frame->headerText.clear();
        if (typed.isEmpty())
            QTest::keyClick(m_view, Qt::Key(key));
        else
            m_view->keyboardSearch(typed); // what typing letters does
        QCOMPARE(m_view->currentItem(), m_view->topLevelItem(row));
        // The header shown is the new current row's, "Header-Of: row+1".
        QCOMPARE(m_frame->headerText, QStringLiteral("Header-Of: %1\r\n").arg(row + 1));
    }

    void longTextsAreShownClippedAndJudgedWhole()
    {
        // A subject of over a megabyte and a sender of 100000 characters.
        const QString subject = QStringLiteral("spam ") + QString(1024 * 1024, u'x') + QStringLiteral(" TAIL");
        const QString sender = QString(100000, u'y') + QStringLiteral(" <s@x>");
        const QByteArray header = "Subject: " + subject.toUtf8() + "\r\nFrom: s@x\r\n";
        m_view->AppendRow(subject, sender, QStringLiteral("11/06/07 10:00:00"), QStringLiteral("1 KB"),
                          CMessageItem{1, header, {}, -1, {}});
        QTRY_COMPARE(m_view->topLevelItemCount(), 1);
        QTreeWidgetItem* item = m_view->topLevelItem(0);
        // Shown text is clipped to at most 301 characters and ends with an ellipsis, U+2026.
        QVERIFY(item->text(0).size() <= 301);
        QVERIFY(item->text(0).endsWith(QChar(0x2026)));
        QVERIFY(item->text(1).size() <= 301);
        // The judgement and the row commands see the whole text.
        QCOMPARE(m_view->RowSubject(0), subject);
        QCOMPARE(m_view->RowSender(0), sender);
        Select(0);
        // The header pane gets fewer than 3000 characters even though the header holds over a
        // megabyte; it starts from the header's beginning.
        QVERIFY(m_frame->headerText.size() < 3000);
        QVERIFY(m_frame->headerText.startsWith(QStringLiteral("Subject: spam xxx")));
        QVERIFY(m_frame->headerText.contains(QStringLiteral("From: s@x")));
        // Grabbing paints the row offscreen; the test only finishes if painting copes with the
        // clipped text.
        m_view->grab(); // painting the row does not lay out a megabyte
    }

    void rowsHaveCheckBoxesAndTickAllTicksThem()
    {
        AddRows({"a@x", "b@x", "c@x"});
        QVERIFY(m_view->topLevelItem(0)->flags() & Qt::ItemIsUserCheckable);
        QVERIFY(!m_view->IsRowTicked(0));
        Select(1);
        m_view->setFocus();
        // Ctrl+A ticks every row instead of selecting all of them, and the selection stays on row
        // 1.
        QTest::keyClick(m_view, Qt::Key_A, Qt::ControlModifier);
        for (int row = 0; row < 3; ++row)
            QVERIFY(m_view->IsRowTicked(row));
        QCOMPARE(m_view->SelectedRow(), 1); // the selection is not changed
    }

    void pageDownSelectsTheLastRowAndShowsItsHeader()
    {
        // All four rows fit in the 400-pixel view, so PageDown reaches the last row and PageUp the
        // first. Up at row 0 stays there, and the header still follows.
        AddRows({"a@x", "b@x", "c@x", "d@x"});
        Select(0);
        m_view->setFocus();
        QTest::keyClick(m_view, Qt::Key_PageDown);
        QCOMPARE(m_view->SelectedRow(), 3);
        QCOMPARE(m_view->currentItem(), m_view->topLevelItem(3));
        QCOMPARE(m_frame->headerText, QStringLiteral("Header-Of: 4\r\n"));
        QTest::keyClick(m_view, Qt::Key_Up);
        QCOMPARE(m_view->SelectedRow(), 2);
        QTest::keyClick(m_view, Qt::Key_PageUp);
        QCOMPARE(m_view->SelectedRow(), 0);
        QTest::keyClick(m_view, Qt::Key_Up);
        QCOMPARE(m_view->SelectedRow(), 0);
        QCOMPARE(m_frame->headerText, QStringLiteral("Header-Of: 1\r\n"));
    }

    void clickShowsTheHeader()
    {
        AddRows({"a@x", "b@x"});
        // The row's rectangle is in viewport coordinates, so the click goes to the viewport, not
        // to the view.
        const QRect rect = m_view->visualItemRect(m_view->topLevelItem(1));
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(m_frame->headerText, QStringLiteral("Header-Of: 2\r\n"));
    }

    void listCommandsNeedASelection()
    {
        AddRows({"a@x"});
        m_view->clearSelection();
        // The three list commands are disabled without a selection and enabled with one.
        for (int id : {ID_BLOCK_SUBJECT, ID_ADD_BLACKLIST, ID_ADD_SAFE_LIST})
            QVERIFY(!m_view->Command(id)->isEnabled());
        Select(0);
        for (int id : {ID_BLOCK_SUBJECT, ID_ADD_BLACKLIST, ID_ADD_SAFE_LIST})
            QVERIFY(m_view->Command(id)->isEnabled());
    }

    void addSenderProposesTheAddress_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("proposed");
        // The address inside angle brackets is taken; brackets inside a quoted name are skipped;
        // several addresses are joined by a comma with no space; and a bare address is taken as it
        // stands.
        QTest::newRow("name and address") << int(ID_ADD_BLACKLIST) << "Promo <deals@spam.example>" << "deals@spam.example";
        QTest::newRow("quoted name with brackets") << int(ID_ADD_BLACKLIST) << "\"Boss <ceo>\" <boss@x.org>" << "boss@x.org";
        QTest::newRow("two addresses") << int(ID_ADD_SAFE_LIST) << "<a@x.org>, <b@y.org>" << "a@x.org,b@y.org";
        QTest::newRow("no brackets") << int(ID_ADD_SAFE_LIST) << "friend@x.org" << "friend@x.org";
    }
    void addSenderProposesTheAddress()
    {
        QFETCH(int, command);
        QFETCH(QString, sender);
        QFETCH(QString, proposed);
        AddRows({sender});
        Select(0);
        m_view->Command(command)->trigger();
        // The frame records exactly one request: the command id and the text it proposes.
        QCOMPARE(m_frame->requests, (QList<QPair<int, QString>>{{command, proposed}}));
    }

    void blockSubjectProposesTheSubject()
    {
        AddRows({"a@x"});
        Select(0);
        m_view->Command(ID_BLOCK_SUBJECT)->trigger();
        QCOMPARE(m_frame->requests, (QList<QPair<int, QString>>{{ID_BLOCK_SUBJECT, QStringLiteral("subject 0")}}));
        // Without a selected row nothing is proposed.
        m_view->clearSelection();
        m_view->Command(ID_BLOCK_SUBJECT)->trigger();
        QCOMPARE(m_frame->requests.size(), 1);
    }

    void rowsKeepTheirNumbersAfterADeletion()
    {
        AddRows({"a@x", "b@x", "c@x"});
        // The remaining rows keep message numbers 2 and 3 rather than being renumbered.
        m_view->DeleteRow(0);
        QCOMPARE(m_view->RowItem(0).m_nMsgNum, 2);
        QCOMPARE(m_view->RowItem(1).m_nMsgNum, 3);
    }

    void rowsWaitingToBeShownAreStillRows()
    {
        // Fifty rows are appended without waiting for them to be shown; RowCount, RowSubject,
        // TickRow and IsRowTicked must already work on the pending ones.
        for (int i = 0; i < 50; ++i)
            m_view->AppendRow(QString::number(i), QStringLiteral("s"), {}, {}, CMessageItem{i + 1, {}, {}, -1, {}});
        QCOMPARE(m_view->RowCount(), 50);
        QCOMPARE(m_view->RowSubject(49), QStringLiteral("49"));
        m_view->TickRow(49);
        QVERIFY(m_view->IsRowTicked(49));
        // Five more rows wait in a pending batch when DeleteAllRows runs; waiting 150 ms lets any
        // batch timer fire, and it must bring nothing back.
        for (int i = 0; i < 5; ++i)
            m_view->AppendRow(QString::number(i), QStringLiteral("s"), {}, {}, {});
        m_view->DeleteAllRows();
        QCOMPARE(m_view->RowCount(), 0);
        QTest::qWait(150); // the pending batch must not come back
        QCOMPARE(m_view->topLevelItemCount(), 0);
    }

    // A list that is still filling judges each row as it comes: ticks and
    // reasons given to rows not shown yet are there once they are shown.
    void rowsWaitingToBeShownCanBeTickedAndJudged()
    {
        // Ticks on pending rows come from the list, so this spy must stay empty.
        QSignalSpy byUser(m_view, &CSkimmerView::RowTickedByUser);
        for (int i = 0; i < 20; ++i) {
            m_view->AppendRow(QString::number(i), QStringLiteral("s"), {}, {}, CMessageItem{i + 1, {}, {}, -1, {}});
            // Every third row (0, 3, … 18) is blacklisted and ticked straight after it is
            // appended; that is why row 18 is ticked and row 19 is not.
            if (i % 3 == 0) {
                m_view->SetRowVerdict(i, CSpamVerdict{SpamList::Blacklist, QStringLiteral("s")});
                m_view->TickRow(i);
            }
        }
        // Only the first row is shown at once; the other 19 are pending.
        QCOMPARE(m_view->topLevelItemCount(), 1); // the rest wait for the next batch
        QVERIFY(m_view->IsRowTicked(18));
        QVERIFY(!m_view->IsRowTicked(19));
        QCOMPARE(m_view->RowItem(18).m_verdict.list, SpamList::Blacklist);
        QCOMPARE(m_view->RowItem(19).m_nMsgNum, 20);
        // RowsComplete shows the pending rows at once, which is why the count is compared without
        // polling.
        m_view->RowsComplete(); // the listing is whole: no wait for the batch
        QCOMPARE(m_view->topLevelItemCount(), 20);
        for (int row = 0; row < 20; ++row) {
            QTreeWidgetItem* item = m_view->topLevelItem(row);
            QCOMPARE(item->text(0), QString::number(row));
            QCOMPARE(item->checkState(0), row % 3 == 0 ? Qt::Checked : Qt::Unchecked);
            QCOMPARE(item->toolTip(0), row % 3 == 0 ? QStringLiteral("寄件者符合黑名單「s」") : QString());
        }
        QCOMPARE(byUser.count(), 0);
    }

    // Emptying the list leaves nothing selected; the next rows are a list
    // of their own.
    void emptiedListShowsNothingOfTheOldRows()
    {
        AddRows({"a@x", "b@x", "c@x"});
        Select(1);
        QCOMPARE(m_frame->headerText, QStringLiteral("Header-Of: 2\r\n"));
        // After emptying, nothing is selected or current. The next rows get message numbers from 1
        // and start unselected.
        m_view->DeleteAllRows();
        QCOMPARE(m_view->RowCount(), 0);
        QCOMPARE(m_view->SelectedRow(), -1);
        QCOMPARE(m_view->currentItem(), nullptr);
        AddRows({"d@x"});
        QCOMPARE(m_view->RowCount(), 1);
        QCOMPARE(m_view->SelectedRow(), -1);
        QCOMPARE(m_view->RowItem(0).m_nMsgNum, 1);
        // Waiting 20 ms lets the old rows be freed; row 0 must still read the new sender
        // afterwards.
        QTest::qWait(20); // the old rows are freed meanwhile
        QCOMPARE(m_view->RowSender(0), QStringLiteral("d@x"));
    }
};

QTEST_MAIN(TestSkimmerView)
#include "tst_skimmerview.moc"
