#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>

class CPasswordEdit;
class CPasswordScrambler;
class CPop3Account;
class IPrompts;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The "一般" page of an account: name, picture, POP3 server, time-out, user
// name and password, all in clear text (the caller scrambles and
// unscrambles). The server text is shown as its host in the server field and
// its security, port and login method in controls of their own; a URL or a
// port typed into the server field moves into those controls. Set the members, show the sheet, and after OK read them back;
// the password comes from m_editPassword->GetHiddenText() only.
class CAccountPropertyPage : public QWidget
{
    Q_OBJECT

public:
    explicit CAccountPropertyPage(QWidget* parent = nullptr);

    CPasswordEdit* m_editPassword;
    QString m_strName;
    qint32 m_nTimeout = 60;
    QString m_strServer;
    QString m_strUser;
    QString m_strPasswordMask;
    qint32 m_nIcon = 0;

    // Members into controls, when the sheet opens.
    void LoadControls();
    // Controls into members, when the user presses OK; false (after telling
    // the user) when a field cannot be read.
    bool SaveControls(IPrompts& prompts);

    // The spin's arrows: up shows the previous picture, down the next.
    void StepPicture(int delta);

private:
    void ShowPicture();
    // Moves what a typed URL or port says into the controls; false when the
    // server field does not read.
    bool AbsorbServerText(QString* problem = nullptr);
    void ShowDefaultPort();

    QLineEdit* m_pName;
    QLabel* m_pPicture;
    QToolButton* m_pUp;
    QToolButton* m_pDown;
    QLineEdit* m_pServer;
    QComboBox* m_pProtocol;
    QComboBox* m_pSecurity;
    QLineEdit* m_pPort;
    QCheckBox* m_pApop;
    QComboBox* m_pSpamAction; // IMAP: where deleted spam goes
    QLineEdit* m_pTimeout;
    QLineEdit* m_pUser;
};

// The modal sheet around the page: "新增帳號" or "帳號設定", OK and Cancel.
class CAccountPropertySheet : public QDialog
{
    Q_OBJECT

public:
    CAccountPropertySheet(const QString& caption, IPrompts& prompts, QWidget* parent = nullptr);

    CAccountPropertyPage& Page() { return *m_pPage; }
    int exec() override;
    void accept() override;

private:
    CAccountPropertyPage* m_pPage;
    IPrompts& m_prompts;
};

// Fills the page from a stored account (decoding its secret fields), or for a
// new account with the picture preset; and stores the page back (encoding).
void LoadAccountPage(CAccountPropertyPage& page, const CPop3Account& account, const CPasswordScrambler& scrambler);
void LoadNewAccountPage(CAccountPropertyPage& page, qsizetype existingAccounts);
void StoreAccountPage(const CAccountPropertyPage& page, CPop3Account& account, const CPasswordScrambler& scrambler);
