#pragma once

#include <QPlainTextEdit>
#include <QSplitter>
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

// A text field with its own text and background colours.
class CColorEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit CColorEdit(QWidget* parent = nullptr);
    void SetBackColor(const QColor& color);
    void SetTextColor(const QColor& color);
};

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

// A splitter whose bars are drawn in the window's blue.
class CFrameSplitter : public QSplitter
{
    Q_OBJECT

public:
    explicit CFrameSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    QSplitterHandle* createHandle() override;
};
