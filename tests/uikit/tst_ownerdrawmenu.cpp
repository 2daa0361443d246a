/*
 * Checks the menu look helpers against fixed numbers: gradient colours line by line, item sizes
 * from text and font measures, and the greyed picture. It then checks a real QMenu painted by
 * COwnerDrawMenuStyle. That last test takes its expected sizes and colours from the same helpers,
 * so the style and the helpers must stay in step.
 */
#include "uikit/OwnerDrawMenu.h"

#include <QMenu>
#include <QTest>

class TestOwnerDrawMenu : public QObject
{
    Q_OBJECT

private slots:
    void gradientLines_data()
    {
        QTest::addColumn<QColor>("start");
        QTest::addColumn<QColor>("end");
        QTest::addColumn<int>("d");
        QTest::addColumn<int>("n");
        QTest::addColumn<QColor>("color");
        using namespace menulook;
        // Each gradient is checked at d = 0, at half of n, and at n - 1, the last line.
        QTest::newRow("bar, first line") << kBarStart << kBarEnd << 0 << 100 << QColor(158, 190, 245);
        QTest::newRow("bar, halfway") << kBarStart << kBarEnd << 50 << 100 << QColor(176, 203, 247);
        QTest::newRow("bar, last line") << kBarStart << kBarEnd << 99 << 100 << QColor(194, 216, 248);
        // Falling channels truncate toward zero too.
        QTest::newRow("column, a third") << kColumnStart << kColumnEnd << 8 << 24 << QColor(192, 215, 245);
        QTest::newRow("highlight, halfway") << kHighlightStart << kHighlightEnd << 11 << 22 << QColor(255, 231, 182);
        // With n = 0 the start colour comes back, so an empty gradient causes no division by zero.
        QTest::newRow("empty gradient") << kBarStart << kBarEnd << 0 << 0 << QColor(158, 190, 245);
    }
    void gradientLines()
    {
        QFETCH(QColor, start);
        QFETCH(QColor, end);
        QFETCH(int, d);
        QFETCH(int, n);
        QFETCH(QColor, color);
        QCOMPARE(menulook::GradientColor(start, end, d, n), color);
    }

    void itemSizes()
    {
        // With default metrics, the picture column is 24 wide and an item is at least 22 high.
        const menulook::Metrics metrics; // 16 x 16 pictures
        QCOMPARE(metrics.ColumnWidth(), 24);
        QCOMPARE(metrics.MinItemHeight(), 22);
        // Height: the larger of font + 8 and the minimum; width: text + 2 columns + 14.
        QCOMPARE(menulook::MeasureDropDownItem(metrics, 100, 12), QSize(100 + 48 + 14, 22));
        // A font height of -20 measures as 20: 20 + 8 = 28, which beats the minimum of 22.
        QCOMPARE(menulook::MeasureDropDownItem(metrics, 100, -20), QSize(100 + 48 + 14, 28));
        // A menu bar item gains 6 in width (40 becomes 46) and keeps its height.
        QCOMPARE(menulook::MeasureMenuBarItem(40, 20), QSize(46, 20));
        // A separator is 10 high and takes no width of its own.
        QCOMPARE(menulook::MeasureSeparator(20), QSize(0, 10));
    }

    void greyPicture()
    {
        QImage image(2, 1, QImage::Format_ARGB32);
        image.setPixel(0, 0, qRgba(200, 100, 50, 255));
        image.setPixel(1, 0, qRgba(0, 0, 0, 255));
        const QImage grey = menulook::GreyImage(image);
        // 59.8 + 58.7 + 5.7 = 124.2, which truncates to 124.
        const int level = int(0.299 * 200 + 0.587 * 100 + 0.114 * 50);
        QCOMPARE(grey.pixel(0, 0), qRgba(level, level, level, 255));
        QCOMPARE(grey.pixel(1, 0), qRgba(0, 0, 0, 255)); // black stays black
    }

    void styleSizesAndDrawsRealMenus()
    {
        // A menu in the style: items measure by the rules above, and the
        // picture column, the highlight and the text area are painted.
        COwnerDrawMenuStyle style;
        QMenu menu;
        // The style is declared before the menu, so it outlives the menu that paints with it.
        menu.setStyle(&style);
        QPixmap picture(16, 16);
        picture.fill(Qt::red);
        QAction* first = menu.addAction(QIcon(picture), QStringLiteral("First item"));
        menu.addSeparator();
        QAction* second = menu.addAction(QStringLiteral("Second"));
        // Making the first item active paints it as hovered, which the pixel checks below rely on.
        menu.setActiveAction(first);
        menu.adjustSize();
        const QFontMetrics metrics(menu.font());
        const QSize expected = menulook::MeasureDropDownItem(style.Metrics(), metrics.horizontalAdvance(QStringLiteral("First item")),
                                                             metrics.height());
        QCOMPARE(menu.actionGeometry(first).height(), expected.height());
        QCOMPARE(menu.actionGeometry(second).height(), expected.height());
        // Only a lower bound is checked for width, since the menu can be wider than the first item
        // needs.
        QVERIFY(menu.actionGeometry(first).width() >= expected.width());
        // grab renders the menu into a pixmap without showing it on screen.
        const QImage shot = menu.grab().toImage();
        const QRect firstRect = menu.actionGeometry(first);
        const QRect secondRect = menu.actionGeometry(second);
        // The column left of the text is tinted; the hovered item is warm;
        // the text area of another item is the plain light grey.
        QCOMPARE(shot.pixelColor(secondRect.left() + 2, secondRect.center().y()),
                 menulook::GradientColor(menulook::kColumnStart, menulook::kColumnEnd, 2, style.Metrics().ColumnWidth()));
        // Only inequality is tested here, since the exact hover colour depends on the highlight
        // gradient at that line.
        QVERIFY(shot.pixelColor(firstRect.right() - 4, firstRect.center().y()) != menulook::kTextArea);
        QCOMPARE(shot.pixelColor(secondRect.right() - 4, secondRect.center().y()), menulook::kTextArea);
    }
};

QTEST_MAIN(TestOwnerDrawMenu)
#include "tst_ownerdrawmenu.moc"
