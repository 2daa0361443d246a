/*
 * Paints and measures the menu bar, drop-down menu items and toolbar in a gradient look. Free
 * functions in menulook work out gradient colours, greyed pictures and item sizes.
 * sizeFromContents feeds font-derived widths and heights into the measuring functions, and
 * drawControl and drawPrimitive paint bar slices, the picture column, highlights, check frames,
 * icons and text. The bar gradient is keyed to the whole bar's width, so each item's slice lines
 * up with its neighbours and the empty area. Elements the style does not handle go to QProxyStyle.
 */
#include "uikit/OwnerDrawMenu.h"

#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleOption>
#include <QToolBar>

namespace menulook {

// Works per channel as start + d * (end - start) / n, truncated toward zero; for example red 158
// to 195 at d 50 of n 100 gives 158 + 1850 / 100 = 176. With n zero or negative, start is
// returned.
QColor GradientColor(const QColor& start, const QColor& end, int d, int n)
{
    if (n <= 0)
        return start;
    // The product is taken in 64 bits so a large d times a channel difference cannot overflow int;
    // masking with 0xFF keeps each channel in byte range when d lies outside 0..n.
    auto channel = [d, n](int from, int to) { return from + int(qint64(d) * (to - from) / n); };
    return QColor(channel(start.red(), end.red()) & 0xFF, channel(start.green(), end.green()) & 0xFF,
                  channel(start.blue(), end.blue()) & 0xFF);
}

// Converting to ARGB32 makes every scan line an array of QRgb that can be rewritten in place;
// alpha is carried over unchanged.
QImage GreyImage(const QImage& image)
{
    QImage grey = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const QRgb pixel = line[x];
            // Only the colour bits are tested, so a pixel with zero RGB is skipped whatever its
            // alpha.
            if ((pixel & 0xFFFFFF) == 0)
                continue; // black stays black
            // For example (200, 100, 50) gives 59.8 + 58.7 + 5.7 = 124.2, truncated to grey 124.
            const int level = int(0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel));
            line[x] = qRgba(level, level, level, qAlpha(pixel));
        }
    }
    return grey;
}

// A separator has no width of its own and is half as tall as the bar height it is given.
QSize MeasureSeparator(int menuBarHeight)
{
    return QSize(0, menuBarHeight / 2);
}

QSize MeasureMenuBarItem(int textWidth, int menuBarHeight)
{
    // Adds 6 pixels to the text width; the caller has already added 12, so a bar item is its text
    // plus 18 pixels wide.
    return QSize(textWidth + 6, menuBarHeight);
}

// With default metrics (column 24, minimum height 22), text 100 wide in a 13-pixel font gives
// width 100 + 48 + 14 = 162 and height max(21, 22) = 22. qAbs accepts a negative font height.
QSize MeasureDropDownItem(const Metrics& metrics, int textWidth, int fontHeight)
{
    const int height = qMax(qAbs(fontHeight) + 8, metrics.MinItemHeight());
    const int width = textWidth + 2 * metrics.ColumnWidth() + 14;
    return QSize(width, height);
}

} // namespace menulook

using namespace menulook;

// Each one-pixel line takes colour index x or y out of the rect's length, so the last line stops
// one step short of end. A rect 4 wide from red 0 to 100 gets 0, 25, 50, 75. An empty rect draws
// nothing.
void FillGradient(QPainter& painter, const QRect& rect, const QColor& start, const QColor& end, Qt::Orientation along)
{
    if (along == Qt::Horizontal) {
        for (int x = 0; x < rect.width(); ++x)
            painter.fillRect(QRect(rect.left() + x, rect.top(), 1, rect.height()), GradientColor(start, end, x, rect.width()));
    } else {
        for (int y = 0; y < rect.height(); ++y)
            painter.fillRect(QRect(rect.left(), rect.top() + y, rect.width(), 1), GradientColor(start, end, y, rect.height()));
    }
}

COwnerDrawMenuStyle::COwnerDrawMenuStyle(const menulook::Metrics& metrics) : m_metrics(metrics)
{
}

namespace {

// The menu bar's gradient spans the whole bar: the slice under one item.
void FillBarSlice(QPainter& painter, const QRect& rect, int barWidth)
{
    // x runs over the slice's own coordinates but is divided by the whole bar width, so adjacent
    // slices continue one gradient rather than each restarting it.
    for (int x = rect.left(); x <= rect.right(); ++x)
        painter.fillRect(QRect(x, rect.top(), 1, rect.height()), GradientColor(kBarStart, kBarEnd, x, barWidth));
}

void DrawHighlight(QPainter& painter, const QRect& rect)
{
    // Draws a vertical gradient, then a border pulled in by one pixel at the right and bottom so
    // the outline stays inside rect.
    FillGradient(painter, rect, kHighlightStart, kHighlightEnd, Qt::Vertical);
    painter.setPen(kHighlightBorder);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

} // namespace

void COwnerDrawMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                      const QWidget* widget) const
{
    if (element == CE_MenuBarEmptyArea) {
        // Uses the widget's width when there is a widget, so the empty area's slice matches the
        // item slices drawn against the same width.
        FillBarSlice(*painter, option->rect, widget ? widget->width() : option->rect.width());
        return;
    }
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // Anything that is not a menu item option for CE_MenuItem or CE_MenuBarItem is drawn by the
    // base style.
    if (!item || (element != CE_MenuItem && element != CE_MenuBarItem)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The painter state is saved because pens change below; every return after this point restores
    // it first.
    painter->save();
    const QRect r = item->rect;
    const bool enabled = item->state & State_Enabled;
    // Selection counts only on enabled items, so a disabled item under the pointer gets no
    // highlight.
    const bool selected = (item->state & State_Selected) && enabled;
    // Enabled items use the active WindowText colour. Because selected needs enabled, disabled
    // items here take the active Dark colour.
    const QColor text = enabled ? item->palette.color(QPalette::Active, QPalette::WindowText)
                                : (selected ? item->palette.color(QPalette::Disabled, QPalette::Text)
                                            : item->palette.color(QPalette::Active, QPalette::Dark));
    const int textFlags = Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;

    if (element == CE_MenuBarItem) {
        FillBarSlice(*painter, r, widget ? widget->width() : r.width());
        // A bar item is highlighted both while hovered (Selected) and while its menu is open
        // (Sunken), provided it is enabled.
        if ((item->state & (State_Selected | State_Sunken)) && enabled)
            DrawHighlight(*painter, r);
        painter->setPen(text);
        // TextShowMnemonic turns '&' into an underline of the next character; sizeFromContents
        // strips '&' before measuring for the same reason.
        painter->drawText(r.adjusted(4, 0, -4, 0), textFlags | Qt::AlignHCenter, item->text);
        painter->restore();
        return;
    }

    const int column = m_metrics.ColumnWidth();
    // The picture column is ColumnWidth wide on the left, shaded horizontally; the rest of the row
    // gets the flat text-area colour.
    FillGradient(*painter, QRect(r.left(), r.top(), column, r.height()), kColumnStart, kColumnEnd, Qt::Horizontal);
    painter->fillRect(QRect(r.left() + column, r.top(), r.width() - column, r.height()), kTextArea);
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        painter->setPen(kSeparator);
        // The separator line sits at the row's vertical middle and runs from 2 pixels past the
        // column to 2 pixels short of the right edge.
        const int y = r.top() + r.height() / 2;
        painter->drawLine(r.left() + column + 2, y, r.right() - 2, y);
        painter->restore();
        return;
    }
    if (selected)
        DrawHighlight(*painter, r);

    const int boxHeight = m_metrics.MinItemHeight();
    // The box is column wide and MinItemHeight tall, centred vertically; a 30-pixel row with a
    // 22-pixel box starts it 4 pixels down.
    const QRect box(r.left(), r.top() + (r.height() - boxHeight) / 2, column, boxHeight);
    const bool checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
    if (checked) {
        // The check frame is inset 1 pixel at the top left and 2 at the bottom right; on a
        // selected row it is filled with the text-area colour so it stands out from the highlight.
        const QRect frame = box.adjusted(1, 1, -2, -2);
        if (selected)
            painter->fillRect(frame, kTextArea);
        painter->setPen(item->palette.color(QPalette::Highlight));
        painter->drawRect(frame);
    }
    if (!item->icon.isNull()) {
        const QSize size(m_metrics.imageWidth, m_metrics.imageHeight);
        QPixmap picture = item->icon.pixmap(size);
        if (!enabled)
            picture = QPixmap::fromImage(GreyImage(picture.toImage()));
        // Centres the icon in the box: a 16x16 icon in a 24x22 box is drawn 4 pixels in and 3
        // down.
        painter->drawPixmap(box.left() + (box.width() - size.width()) / 2, box.top() + (box.height() - size.height()) / 2,
                            picture);
    } else if (checked) {
        // A checked item without an icon gets a 13x13 check mark centred on the box; drawing it
        // through proxy() lets a style layered over this one draw the mark.
        QStyleOption mark(*option);
        mark.rect = QRect(box.center().x() - 6, box.center().y() - 6, 13, 13);
        mark.palette.setColor(QPalette::Text, text);
        proxy()->drawPrimitive(PE_IndicatorMenuCheckMark, &mark, painter, widget);
    }

    painter->setPen(text);
    // The text starts 7 pixels past the column and stops one column width short of the right edge,
    // leaving room on both sides.
    const QRect textRect = r.adjusted(column + 7, 0, -column, 0);
    const qsizetype tab = item->text.indexOf(u'\t');
    // Text before a tab is the label, drawn left-aligned; indexOf gives -1 without a tab, and
    // left(-1) returns the whole string.
    painter->drawText(textRect, textFlags | Qt::AlignLeft, item->text.left(tab));
    if (tab >= 0)
        painter->drawText(textRect, textFlags | Qt::AlignRight, item->text.mid(tab + 1));
    painter->restore();
}

void COwnerDrawMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                        const QWidget* widget) const
{
    switch (element) {
    case PE_PanelMenuBar:
        // Fills the bar panel with its own rect width as the gradient length.
        FillBarSlice(*painter, option->rect, option->rect.width());
        return;
    case PE_PanelToolBar: {
        // Widened a little, so the band runs on under the last button.
        FillGradient(*painter, option->rect.adjusted(0, 0, 20, 5), kBarStart, kBarEnd, Qt::Horizontal);
        return;
    }
    // An enabled tool button under the pointer gets one flat colour and a Highlight-coloured
    // border. Any other tool button state draws nothing.
    case PE_PanelButtonTool:
        if ((option->state & State_MouseOver) && (option->state & State_Enabled)) {
            const int h = option->rect.height();
            // The colour index is the rect's bottom + 1 over twice its height, so a button at top
            // 0 with height 24 takes d 24 of n 48, the middle of the highlight range.
            painter->fillRect(option->rect, GradientColor(kHighlightStart, kHighlightEnd, option->rect.bottom() + 1, 2 * h));
            painter->setPen(option->palette.color(QPalette::Highlight));
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        }
        return; // no button edges
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

QSize COwnerDrawMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                            const QWidget* widget) const
{
    // Sizes of anything other than menu and bar items come from the base style.
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!item || (type != CT_MenuItem && type != CT_MenuBarItem))
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const QFontMetrics metrics(item->font);
    // The bar height is the font height plus 8; it also sets the separator height.
    const int barHeight = metrics.height() + 8;
    if (type == CT_MenuBarItem)
        return MeasureMenuBarItem(metrics.horizontalAdvance(QString(item->text).remove(u'&')) + 12, barHeight);
    if (item->menuItemType == QStyleOptionMenuItem::Separator)
        return MeasureSeparator(barHeight);
    QString text = item->text;
    text.remove(u'&');
    const qsizetype tab = text.indexOf(u'\t');
    int textWidth = metrics.horizontalAdvance(text.left(tab));
    // With a tab, the label and the shortcut are measured separately, plus the width of "xxxx" as
    // the gap between them.
    if (tab >= 0)
        textWidth += metrics.horizontalAdvance(QStringLiteral("xxxx")) + metrics.horizontalAdvance(text.mid(tab + 1));
    return MeasureDropDownItem(m_metrics, textWidth, metrics.height());
}

int COwnerDrawMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // Bar item spacing and menu margins become 0 and the menu panel width 1, so item slices meet
    // edge to edge; toolbar icons are 24 pixels.
    switch (metric) {
    case PM_MenuBarItemSpacing:
    case PM_MenuHMargin:
    case PM_MenuVMargin:
    case PM_MenuPanelWidth:
        return metric == PM_MenuPanelWidth ? 1 : 0;
    case PM_ToolBarIconSize:
        return 24;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}
