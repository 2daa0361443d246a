#pragma once

#include <QList>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

// The column of account buttons: one large picture button per account, as
// wide as the strip, label below the picture. The checked button is the
// selected account; only the frame changes the checks.
class CAccountToolBar : public QWidget
{
    Q_OBJECT

public:
    explicit CAccountToolBar(QWidget* parent = nullptr);

    void AddAccountButton(const QString& label, int command, int image);
    void UpdateAccountButton(int position, const QString& label, int image);
    void DeleteAccountButton(int position);

    int ButtonCount() const { return int(m_buttons.size()); }
    int CommandOf(int position) const;
    void SetCommand(int position, int command);
    bool IsChecked(int command) const;
    void CheckButton(int command, bool checked);
    QToolButton* Button(int position) const { return m_buttons.value(position); }

signals:
    void commandTriggered(int command);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* Find(int command) const;
    void Configure(QToolButton* button, const QString& label, int command, int image);

    QVBoxLayout* m_pLayout;
    QList<QToolButton*> m_buttons;
};

// At most two lines of `text` that fit `width` pixels, the second elided.
QString TwoLineLabel(const QString& text, const QFontMetrics& metrics, int width);
