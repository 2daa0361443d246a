#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

// The one-line prompt: a caption, a line of prompt text and an edit box.
// Set any of the three members, exec(), and on OK read m_strValue, which
// holds the text exactly as the user left it (spaces, letter case, empty).
class CInputDialog : public QDialog
{
    Q_OBJECT

public:
    static inline const QString kDefaultTitle = QStringLiteral("新增郵件帳號或網域名稱");
    static inline const QString kDefaultPrompt = QStringLiteral("輸入郵件帳號或網域名稱");

    explicit CInputDialog(QWidget* parent = nullptr);

    QString m_strPrompt;
    QString m_strTitle;
    QString m_strValue;

    int exec() override;
    void accept() override;

private:
    QLabel* m_pPrompt;
    QLineEdit* m_pEdit;
};
