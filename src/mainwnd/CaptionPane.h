#pragma once

#include <QWidget>

// A window with a blue caption strip on top and one hosted child below it.
class CCaptionPane : public QWidget
{
    Q_OBJECT

public:
    explicit CCaptionPane(const QString& caption, QWidget* parent = nullptr);

    void SetChild(QWidget* child);
    QWidget* Child() const { return m_pChild; }
    int CaptionSize() const { return m_nCaptionSize; }
    QString Caption() const { return m_szCaption; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void LayoutChild();

    QWidget* m_pChild = nullptr;
    int m_nCaptionSize = 21;
    QString m_szCaption;
};
