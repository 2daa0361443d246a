#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QProxyStyle>

// The main window's flat two-tone look: a gradient band behind the menu bar
// and the toolbar, a tinted picture column down the left of every drop-down
// menu, a warm gradient on the item under the pointer. The measuring and
// colour rules are plain functions; COwnerDrawMenuStyle applies them to the
// menu bar, its menus and the toolbar.
namespace menulook {

inline const QColor kBarStart{158, 190, 245};
inline const QColor kBarEnd{195, 217, 249};
inline const QColor kColumnStart{221, 236, 254};
inline const QColor kColumnEnd{132, 171, 227};
inline const QColor kTextArea{246, 246, 246};
inline const QColor kHighlightStart{255, 244, 204};
inline const QColor kHighlightEnd{255, 217, 160};
inline const QColor kHighlightBorder{0, 0, 128};
inline const QColor kSeparator{106, 140, 203};

// Line d of a gradient n lines long: start + trunc(d * (end - start) / n) per channel.
QColor GradientColor(const QColor& start, const QColor& end, int d, int n);

// Every non-black pixel becomes grey 0.299 R + 0.587 G + 0.114 B; black stays.
QImage GreyImage(const QImage& image);

struct Metrics
{
    int imageWidth = 16;
    int imageHeight = 16;
    int ColumnWidth() const { return imageWidth + 8; }
    int MinItemHeight() const { return imageHeight + 6; }
};

// Sizes of the three kinds of item.
QSize MeasureSeparator(int menuBarHeight);
QSize MeasureMenuBarItem(int textWidth, int menuBarHeight);
QSize MeasureDropDownItem(const Metrics& metrics, int textWidth, int fontHeight);

} // namespace menulook

// The style that draws the menu bar, its menus (with each action's icon in
// the picture column) and the toolbar band.
class COwnerDrawMenuStyle : public QProxyStyle
{
    Q_OBJECT

public:
    explicit COwnerDrawMenuStyle(const menulook::Metrics& metrics = {});
    const menulook::Metrics& Metrics() const { return m_metrics; }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;

private:
    menulook::Metrics m_metrics;
};

// Fills a rectangle one line at a time, left to right or top to bottom.
void FillGradient(QPainter& painter, const QRect& rect, const QColor& start, const QColor& end, Qt::Orientation along);
