#pragma once

#include <QWidget>

class CAccountToolBar;
class CCaptionPane;

// The left pane: the account buttons under the caption "郵件帳號".
class COutlookBarView : public QWidget
{
    Q_OBJECT

public:
    explicit COutlookBarView(QWidget* parent = nullptr);
    CAccountToolBar* AccountBar() const { return m_pBar; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CCaptionPane* m_pPane;
    CAccountToolBar* m_pBar;
};
