// The message list as a widget, on the offscreen platform.
#include "dialogs/InputDialog.h"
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
#include "ModalGuard.h"

#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs `act` on the modal dialog that the next call opens.
[[nodiscard]] std::unique_ptr<CModalGuard> OnNextDialog(std::function<void(CInputDialog&)> act)
{
    return std::make_unique<CModalGuard>([act](QWidget* modal) {
        auto* dialog = qobject_cast<CInputDialog*>(modal);
        QVERIFY(dialog);
        act(*dialog);
    });
}

struct Seen
{
    QString title, prompt, value;
};

void ReadAndPressOk(CInputDialog& dialog, Seen& seen)
{
    seen.title = dialog.windowTitle();
    seen.prompt = dialog.findChild<QLabel*>(QStringLiteral("prompt"))->text();
    seen.value = dialog.findChild<QLineEdit*>(QStringLiteral("value"))->text();
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
}

} // namespace

class TestSkimmerView : public QObject
{
    Q_OBJECT

    CTestFrame* m_frame = nullptr;
    CSkimmerView* m_view = nullptr;

    void AddRows(const QStringList& senders)
    {
        for (int i = 0; i < senders.size(); ++i)
            m_view->AppendRow(QStringLiteral("subject %1").arg(i), senders[i], QStringLiteral("11/06/07 10:00:00"),
                              QStringLiteral("1 KB"), CMessageItem{i + 1, "Header-Of: " + QByteArray::number(i + 1) + "\r\n", {}});
        // Rows join the widget in batches: wait until they are all shown.
        QTRY_COMPARE(m_view->topLevelItemCount(), int(senders.size()));
    }
    void Select(int row)
    {
        m_view->clearSelection();
        m_view->topLevelItem(row)->setSelected(true);
        m_view->setCurrentItem(m_view->topLevelItem(row));
    }

private slots:
    void initTestCase() { InitMailbrakeResources(); }

    void init()
    {
        m_frame = new CTestFrame;
        m_view = new CSkimmerView(*m_frame);
        m_view->resize(1000, 400);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view));
    }
    void cleanup()
    {
        delete m_view;
        delete m_frame;
    }

    void columnsFollowTheWidth()
    {
        QCOMPARE(m_view->headerItem()->text(0), QStringLiteral("主旨"));
        QCOMPARE(m_view->headerItem()->text(1), QStringLiteral("寄件者"));
        QCOMPARE(m_view->headerItem()->text(2), QStringLiteral("日期"));
        QCOMPARE(m_view->headerItem()->text(3), QStringLiteral("大小"));
        for (int width : {1000, 733}) {
            m_view->resize(width, 300);
            QTRY_COMPARE(m_view->columnWidth(3), m_view->viewport()->width() / 10);
            const int unit = m_view->viewport()->width() / 10;
            QCOMPARE(m_view->columnWidth(0), 4 * unit);
            QCOMPARE(m_view->columnWidth(1), 4 * unit);
            QCOMPARE(m_view->columnWidth(2), unit);
        }
    }

    void rowsHaveCheckBoxesAndTickAllTicksThem()
    {
        AddRows({"a@x", "b@x", "c@x"});
        QVERIFY(m_view->topLevelItem(0)->flags() & Qt::ItemIsUserCheckable);
        QVERIFY(!m_view->IsRowTicked(0));
        Select(1);
        m_view->setFocus();
        QTest::keyClick(m_view, Qt::Key_A, Qt::ControlModifier);
        for (int row = 0; row < 3; ++row)
            QVERIFY(m_view->IsRowTicked(row));
        QCOMPARE(m_view->SelectedRow(), 1); // the selection is not changed
    }

    void pageDownSelectsTheLastRowAndShowsItsHeader()
    {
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
        const QRect rect = m_view->visualItemRect(m_view->topLevelItem(1));
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(m_frame->headerText, QStringLiteral("Header-Of: 2\r\n"));
    }

    void listCommandsNeedASelection()
    {
        AddRows({"a@x"});
        m_view->clearSelection();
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
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("proposed");
        const QString black = QStringLiteral("加入郵件黑名單");
        const QString safe = QStringLiteral("加入安全名單");
        QTest::newRow("name and address") << int(ID_ADD_BLACKLIST) << "Promo <deals@spam.example>" << black << "deals@spam.example";
        QTest::newRow("quoted name with brackets") << int(ID_ADD_BLACKLIST) << "\"Boss <ceo>\" <boss@x.org>" << black << "boss@x.org";
        QTest::newRow("two addresses") << int(ID_ADD_SAFE_LIST) << "<a@x.org>, <b@y.org>" << safe << "a@x.org,b@y.org";
        QTest::newRow("no brackets") << int(ID_ADD_SAFE_LIST) << "friend@x.org" << safe << "friend@x.org";
    }
    void addSenderProposesTheAddress()
    {
        QFETCH(int, command);
        QFETCH(QString, sender);
        QFETCH(QString, title);
        QFETCH(QString, proposed);
        AddRows({sender});
        Select(0);
        Seen seen;
        const auto guard1 = OnNextDialog([&](CInputDialog& dialog) { ReadAndPressOk(dialog, seen); });
        m_view->Command(command)->trigger();
        QCOMPARE(seen.title, title);
        QCOMPARE(seen.prompt, QStringLiteral("輸入郵件帳號或網域名稱"));
        QCOMPARE(seen.value, proposed);
        const QStringList& list = command == ID_ADD_BLACKLIST ? m_frame->blacklist : m_frame->safe;
        QCOMPARE(list, QStringList{proposed});
    }

    void blockSubjectAndEmptyEntries()
    {
        AddRows({"a@x"});
        Select(0);
        Seen seen;
        const auto guard2 = OnNextDialog([&](CInputDialog& dialog) { ReadAndPressOk(dialog, seen); });
        m_view->Command(ID_BLOCK_SUBJECT)->trigger();
        QCOMPARE(seen.title, QStringLiteral("加入封鎖郵件主旨"));
        QCOMPARE(seen.prompt, QStringLiteral("輸入封鎖郵件主旨"));
        QCOMPARE(seen.value, QStringLiteral("subject 0"));
        // An emptied box still adds an entry; the same entry twice is kept twice.
        const auto guard3 = OnNextDialog([](CInputDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("value"))->clear();
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
        });
        m_view->Command(ID_BLOCK_SUBJECT)->trigger();
        Seen again;
        const auto guard4 = OnNextDialog([&](CInputDialog& dialog) { ReadAndPressOk(dialog, again); });
        m_view->Command(ID_BLOCK_SUBJECT)->trigger();
        const auto guard5 = OnNextDialog([](CInputDialog& dialog) {
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
        });
        m_view->Command(ID_BLOCK_SUBJECT)->trigger();
        QCOMPARE(m_frame->blocked, (QStringList{"subject 0", "", "subject 0"}));
    }

    void cancelAddsNothing()
    {
        AddRows({"a@x"});
        Select(0);
        const auto guard6 = OnNextDialog([](CInputDialog& dialog) { dialog.reject(); });
        m_view->Command(ID_ADD_BLACKLIST)->trigger();
        QVERIFY(m_frame->blacklist.isEmpty());
    }

    void receiveAndDeleteGoThroughTheFrame()
    {
        m_view->Command(ID_DELETE_MAIL)->trigger();
        QCOMPARE(m_frame->deleteCommands, 1);
        QCOMPARE(m_frame->statusTexts.last(), QStringLiteral("正在刪除郵件..."));
        m_view->Command(ID_RECEIVE_MAIL)->trigger();
        QCOMPARE(m_frame->receiveCommands, 1);
        QCOMPARE(m_frame->statusTexts.last(), QStringLiteral("連線中..."));
    }

    void rowsKeepTheirNumbersAfterADeletion()
    {
        AddRows({"a@x", "b@x", "c@x"});
        m_view->DeleteRow(0);
        QCOMPARE(m_view->RowItem(0).m_nMsgNum, 2);
        QCOMPARE(m_view->RowItem(1).m_nMsgNum, 3);
    }

    void rowsWaitingToBeShownAreStillRows()
    {
        for (int i = 0; i < 50; ++i)
            m_view->AppendRow(QString::number(i), QStringLiteral("s"), {}, {}, CMessageItem{i + 1, {}, {}});
        QCOMPARE(m_view->RowCount(), 50);
        QCOMPARE(m_view->RowSubject(49), QStringLiteral("49"));
        m_view->TickRow(49);
        QVERIFY(m_view->IsRowTicked(49));
        for (int i = 0; i < 5; ++i)
            m_view->AppendRow(QString::number(i), QStringLiteral("s"), {}, {}, {});
        m_view->DeleteAllRows();
        QCOMPARE(m_view->RowCount(), 0);
        QTest::qWait(150); // the pending batch must not come back
        QCOMPARE(m_view->topLevelItemCount(), 0);
    }

    void inputDialogDefaults()
    {
        CInputDialog dialog;
        Seen seen;
        const auto guard7 = OnNextDialog([&](CInputDialog& d) {
            // Typed spaces are kept as they are.
            d.findChild<QLineEdit*>(QStringLiteral("value"))->setText(QStringLiteral("  Mixed Case  "));
            ReadAndPressOk(d, seen);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(seen.title, QStringLiteral("新增郵件帳號或網域名稱"));
        QCOMPARE(seen.prompt, QStringLiteral("輸入郵件帳號或網域名稱"));
        QCOMPARE(dialog.m_strValue, QStringLiteral("  Mixed Case  "));
    }
};

QTEST_MAIN(TestSkimmerView)
#include "tst_skimmerview.moc"
