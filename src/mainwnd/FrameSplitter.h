#pragma once

#include <QSplitter>

// A splitter whose bars are drawn in the window's blue.
class CFrameSplitter : public QSplitter
{
    Q_OBJECT

public:
    explicit CFrameSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    QSplitterHandle* createHandle() override;
};
