/*
 * Puts the account bar inside a frameless scroll area under a caption pane, and keeps that pane
 * sized to the whole widget.
 */
#include "mainwnd/OutlookBarView.h"

#include "mainwnd/AccountToolBar.h"
#include "mainwnd/CaptionPane.h"

#include <QScrollArea>

COutlookBarView::COutlookBarView(QWidget* parent)
    : QWidget(parent), m_pPane(new CCaptionPane(QStringLiteral("郵件帳號"), this)), m_pBar(new CAccountToolBar)
{
    setObjectName(QStringLiteral("outlookBar"));
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The bar takes the area's width, so only vertical scrolling is offered.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_pBar);
    m_pPane->SetChild(scroll);
}

void COutlookBarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_pPane->setGeometry(rect());
}
