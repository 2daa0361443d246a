/*
 * Builds a captioned pane holding a colour edit with a light grey background and dark text, and
 * keeps that pane sized to the whole widget.
 */
#include "mainwnd/MessageHeaderView.h"

#include "mainwnd/CaptionPane.h"
#include "mainwnd/ColorEdit.h"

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
    // No layout manages the pane, so it is stretched over the widget here on every resize.
    m_pPane->setGeometry(rect());
}
