#pragma once

#include <QPlainTextEdit>

// A text field with its own text and background colours.
class CColorEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit CColorEdit(QWidget* parent = nullptr);
    void SetBackColor(const QColor& color);
    void SetTextColor(const QColor& color);
};
