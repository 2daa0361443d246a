/*
 * Builds the framed panes of the main window: the account strip under a caption, a coloured header
 * text view under a caption, and a splitter with custom-drawn bars. Both caption views hand their
 * content to a CCaptionPane. Having no layout, each view resizes that pane to its full rect on
 * every resize. The account bar sits in a scroll area, so a long list scrolls vertically only.
 */
#include "mainwnd/BarViews.h"

#include "mainwnd/AccountToolBar.h"
#include "mainwnd/CaptionPane.h"

#include <QPainter>
#include <QScrollArea>

COutlookBarView::COutlookBarView(QWidget* parent)
    : QWidget(parent), m_pPane(new CCaptionPane(QStringLiteral("郵件帳號"), this)), m_pBar(new CAccountToolBar)
{
    setObjectName(QStringLiteral("outlookBar"));
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // With a resizable widget and no horizontal bar, the account bar always takes the scroll
    // area's width, and its resizeEvent rewraps the labels to that width.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_pBar);
    m_pPane->SetChild(scroll);
}

void COutlookBarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the pane, so it is sized by hand to cover the whole view.
    m_pPane->setGeometry(rect());
}

CColorEdit::CColorEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Each setter copies the palette and changes one role, so a colour set earlier through the other
// setter stays.
void CColorEdit::SetBackColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

void CColorEdit::SetTextColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

CMessageHeaderView::CMessageHeaderView(QWidget* parent)
    : QWidget(parent), m_pPane(new CCaptionPane(QStringLiteral("預覽郵件標頭"), this)), m_pHeader(new CColorEdit)
{
    setObjectName(QStringLiteral("headerView"));
    m_pHeader->setObjectName(QStringLiteral("headerEdit"));
    m_pPane->SetChild(m_pHeader);
    m_pHeader->SetBackColor(QColor(240, 240, 240));
    m_pHeader->SetTextColor(QColor(40, 40, 40));
    m_pHeader->document()->setDocumentMargin(2);
}

void CMessageHeaderView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_pPane->setGeometry(rect());
}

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
        // The inset is 5 pixels at the left and top and 6 at the right and bottom. At the 6-pixel
        // handle width CFrameSplitter sets, the inset is empty across the bar, so only the fill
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
    setHandleWidth(6);
    // Panes cannot be dragged down to nothing.
    setChildrenCollapsible(false);
}

QSplitterHandle* CFrameSplitter::createHandle()
{
    // QSplitter calls this for each handle it adds, so every bar gets the custom painting.
    return new FrameSplitterHandle(orientation(), this);
}
