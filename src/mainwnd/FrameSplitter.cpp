/*
 * Gives CFrameSplitter's handles their own painting: a solid fill, and on large enough handles an
 * inset rectangle whose top and left edges match the fill while its bottom and right edges are
 * lighter.
 */
#include "mainwnd/FrameSplitter.h"

#include <QPainter>

namespace {

class FrameSplitterHandle : public QSplitterHandle
{
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override
    {
        static const QColor kFill{158, 190, 245};
        static const QColor kLight{195, 217, 249};
        QPainter painter(this);
        painter.fillRect(rect(), kFill);
        // The frame is drawn only when the handle is wider and taller than 11 pixels. With the
        // 6-pixel handle width set below, the width becomes 6-5-6 = -5, so normally only the fill
        // shows.
        const QRect inner = rect().adjusted(5, 5, -6, -6);
        if (inner.width() > 0 && inner.height() > 0) {
            painter.setPen(kFill);
            painter.drawLine(inner.topLeft(), inner.topRight());
            painter.drawLine(inner.topLeft(), inner.bottomLeft());
            painter.setPen(kLight);
            painter.drawLine(inner.bottomLeft(), inner.bottomRight());
            painter.drawLine(inner.topRight(), inner.bottomRight());
        }
    }
};

} // namespace

CFrameSplitter::CFrameSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    // Panes cannot be collapsed to nothing by dragging a handle.
    setHandleWidth(6);
    setChildrenCollapsible(false);
}

QSplitterHandle* CFrameSplitter::createHandle()
{
    return new FrameSplitterHandle(orientation(), this);
}
