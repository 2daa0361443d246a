/*
 * A widget with a painted caption strip and one child laid out beneath it. SetChild reparents the
 * child, and LayoutChild places it below the strip, again on every resize. Focus given to the pane
 * passes on to the child.
 */
#include "mainwnd/CaptionPane.h"

#include <QPainter>

namespace {
const QColor kCaptionFill{101, 118, 185};
const QColor kEdgeDark{128, 128, 128};
} // namespace

CCaptionPane::CCaptionPane(const QString& caption, QWidget* parent) : QWidget(parent), m_szCaption(caption)
{
    setObjectName(QStringLiteral("captionPane"));
    // Tab focus lets keyboard navigation reach the pane, and focusInEvent then hands that focus to
    // the child.
    setFocusPolicy(Qt::TabFocus);
    // The strip height comes from the font. A 13-pixel font gives max(23, 19) + 2 = 25, with 19 as
    // the floor before the 2 edge pixels.
    m_nCaptionSize = qMax(QFontMetrics(font()).height() + 10, 19) + 2;
}

void CCaptionPane::SetChild(QWidget* child)
{
    m_pChild = child;
    if (child)
        child->setParent(this);
    LayoutChild();
}

void CCaptionPane::LayoutChild()
{
    if (m_pChild)
        m_pChild->setGeometry(0, m_nCaptionSize, width(), qMax(0, height() - m_nCaptionSize));
    // Only the strip is repainted here; the child paints itself.
    update(0, 0, width(), m_nCaptionSize);
}

void CCaptionPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutChild();
}

void CCaptionPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect strip(0, 0, width(), m_nCaptionSize);
    // A raised edge, white above and left, grey below and right.
    painter.setPen(Qt::white);
    painter.drawLine(strip.topLeft(), strip.topRight());
    painter.drawLine(strip.topLeft(), strip.bottomLeft());
    painter.setPen(kEdgeDark);
    painter.drawLine(strip.bottomLeft(), strip.bottomRight());
    painter.drawLine(strip.topRight(), strip.bottomRight());
    // The fill goes inside the 1-pixel edge drawn above.
    strip.adjust(1, 1, -1, -1);
    painter.fillRect(strip, kCaptionFill);
    painter.setPen(Qt::white);
    const QRect textArea = strip.adjusted(4, 0, -4, 0);
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     fontMetrics().elidedText(m_szCaption, Qt::ElideRight, textArea.width()));
    // With no child, the body below the strip shows the palette's Mid colour.
    if (!m_pChild)
        painter.fillRect(QRect(0, m_nCaptionSize, width(), height() - m_nCaptionSize), palette().color(QPalette::Mid));
}

void CCaptionPane::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (m_pChild)
        m_pChild->setFocus();
}
