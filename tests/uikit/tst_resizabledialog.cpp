/*
 * Tests ComputeLayout, which places each LayoutEntry for a given growth in width and height
 * according to its flags. The last test resizes a CBlackListDialog and checks that its controls
 * follow that mapping, that it won't shrink below its opening size, and that its size grip hides
 * while maximized.
 */
#include "dialogs/RuleListDialogs.h"
#include "uikit/ResizableDialog.h"

#include <QPushButton>
#include <QSizeGrip>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

// LayoutRect has to be registered as a metatype to serve as a test data column.
Q_DECLARE_METATYPE(LayoutRect)

namespace {
LayoutEntry Entry(int flags, LayoutRect rect)
{
    // Both rectangle fields of the entry get the same rect.
    return LayoutEntry{flags, rect, rect};
}
} // namespace

class TestResizableDialog : public QObject
{
    Q_OBJECT

private slots:
    void singleEntries_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<LayoutRect>("placed");
        // The rect (10, 20, 110, 60) grows by 100 x 50. Stretching x moves the right edge to 210,
        // and stretching y moves the bottom to 110. Moving x shifts left and right by 100; moving
        // y shifts top and bottom by 50.
        const LayoutRect r{10, 20, 110, 60};
        QTest::newRow("fixed") << 0 << r;
        QTest::newRow("stretch x") << int(kStretchX) << LayoutRect{10, 20, 210, 60};
        QTest::newRow("stretch both") << int(kStretchX | kStretchY) << LayoutRect{10, 20, 210, 110};
        QTest::newRow("move x") << int(kMoveX) << LayoutRect{110, 20, 210, 60};
        QTest::newRow("move both") << int(kMoveX | kMoveY) << LayoutRect{110, 70, 210, 110};
        QTest::newRow("move x stretch y") << int(kMoveX | kStretchY) << LayoutRect{110, 20, 210, 110};
    }
    void singleEntries()
    {
        QFETCH(int, flags);
        QFETCH(LayoutRect, placed);
        const QList<LayoutRect> out = ComputeLayout({Entry(flags, {10, 20, 110, 60})}, 100, 50);
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0], placed);
    }

    void groupSharesTheGrowthAndKeepsTheGap()
    {
        // Two stretching controls side by side, 100 and 300 wide, 20 apart.
        QList<LayoutEntry> group = {Entry(kStretchX | kGroupStart | (2 << 16), {0, 0, 100, 30}),
                                    Entry(kStretchX, {120, 0, 420, 30})};
        // Only the width grows, by 210; the height growth is 0.
        const QList<LayoutRect> out = ComputeLayout(group, 210, 0);
        // The group is 420 wide and grows to 630: factor 1.5.
        QCOMPARE(out[0], (LayoutRect{0, 0, 160, 30}));   // 120 * 1.5 - 20
        QCOMPARE(out[1], (LayoutRect{180, 0, 630, 30})); // gap of 20 kept
        QCOMPARE(out[1].left - out[0].right, 20);
    }

    void ruleListGrowsAsMapped()
    {
        CBlackListDialog dialog;
        // A zero-delay timer runs once exec's event loop has started and the dialog is up.
        QTimer::singleShot(0, [&dialog]() {
            const auto geometry = [&dialog](const char* name) {
                return dialog.findChild<QWidget*>(QLatin1String(name))->geometry();
            };
            const QRect list = geometry("list"), add = geometry("add"), edit = geometry("edit"),
                        remove = geometry("delete"), ok = geometry("ok");
            const QSize opening = dialog.size();
            dialog.resize(opening + QSize(100, 100));
            // The list stretches both ways, the side buttons move right, and OK moves right and
            // down.
            QCOMPARE(geometry("list"), list.adjusted(0, 0, 100, 100));
            QCOMPARE(geometry("add"), add.translated(100, 0));
            QCOMPARE(geometry("edit"), edit.translated(100, 0));
            QCOMPARE(geometry("delete"), remove.translated(100, 0));
            QCOMPARE(geometry("ok"), ok.translated(100, 100));
            // Never smaller than it opened.
            QCOMPARE(dialog.minimumSize(), opening);
            dialog.resize(opening - QSize(50, 50));
            // A resize below the minimum is clamped back to the opening size.
            QCOMPARE(dialog.size(), opening);
            auto* grip = dialog.findChild<QSizeGrip*>(QStringLiteral("sizeGrip"));
            QVERIFY(grip && grip->isVisible());
            dialog.showMaximized();
            // QTRY_VERIFY retries until the window state change has been applied and the grip's
            // visibility follows.
            QTRY_VERIFY(!grip->isVisible());
            dialog.showNormal();
            QTRY_VERIFY(grip->isVisible());
            // reject ends exec, so the test function can return.
            dialog.reject();
        });
        dialog.exec();
    }
};

QTEST_MAIN(TestResizableDialog)
#include "tst_resizabledialog.moc"
