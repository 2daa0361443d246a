#pragma once

#include <QWidget>

class CCaptionPane;
class CColorEdit;

// The lower right pane: the raw header of the message last clicked, under
// the caption "預覽郵件標頭".
class CMessageHeaderView : public QWidget
{
    Q_OBJECT

public:
    explicit CMessageHeaderView(QWidget* parent = nullptr);
    CColorEdit* HeaderEdit() const { return m_pHeader; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CCaptionPane* m_pPane;
    CColorEdit* m_pHeader;
};
