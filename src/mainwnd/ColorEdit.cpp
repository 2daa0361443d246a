/*
 * A borderless plain-text field that wraps at the widget's width without a horizontal scroll bar.
 * Each colour setter changes one palette role and keeps the others.
 */
#include "mainwnd/ColorEdit.h"

CColorEdit::CColorEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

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
