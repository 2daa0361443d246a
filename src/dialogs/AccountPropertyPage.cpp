/*
 * Builds the account page's widgets and keeps them in step. The protocol choice enables APOP or
 * the spam action; protocol and security together set the port field's placeholder; and leaving
 * the server field splits a typed URL or host:port into the other controls. LoadControls copies
 * the public members into the widgets, and SaveControls validates the widgets and copies them
 * back, rebuilding the server text through ParseServerText and FormatServerText. The sheet calls
 * LoadControls before it shows and SaveControls on OK, closing only when that succeeds. The free
 * functions move values between a stored account and the page, decoding and encoding the secret
 * fields with the scrambler.
 */
#include "dialogs/AccountPropertyPage.h"

#include "data/PasswordScrambler.h"
#include "data/Pop3Account.h"
#include "pop3/ServerAddress.h"
#include "common/Prompts.h"
#include "uikit/AccountPictures.h"
#include "uikit/DialogButtons.h"
#include "uikit/PasswordEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <iterator>

namespace {

// The object name lets other code find the field, as the sheet does with "name" to give it focus.
QLineEdit* NamedEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// The security choices, in the order of Pop3Security.
const char* const kSecurityNames[] = {"自動", "SSL/TLS", "不加密"};
// Where an IMAP account's deleted spam goes, in the order of ImapSpamAction.
const char* const kSpamActionNames[] = {"移到垃圾郵件匣", "移到垃圾桶", "永久刪除"};

} // namespace

CAccountPropertyPage::CAccountPropertyPage(QWidget* parent)
    : QWidget(parent), m_editPassword(new CPasswordEdit(this)), m_pName(NamedEdit("name", this)),
      m_pPicture(new QLabel(this)), m_pUp(new QToolButton(this)), m_pDown(new QToolButton(this)),
      m_pServer(NamedEdit("server", this)), m_pProtocol(new QComboBox(this)), m_pSecurity(new QComboBox(this)), m_pPort(NamedEdit("port", this)),
      m_pApop(new QCheckBox(QStringLiteral("使用 APOP 登入(&A)"), this)), m_pSpamAction(new QComboBox(this)),
      m_pTimeout(NamedEdit("timeout", this)),
      m_pUser(NamedEdit("user", this))
{
    m_editPassword->setObjectName(QStringLiteral("password"));
    m_pPicture->setObjectName(QStringLiteral("picture"));
    m_pPicture->setFixedSize(34, 34);
    m_pPicture->setAlignment(Qt::AlignCenter);
    m_pUp->setObjectName(QStringLiteral("pictureUp"));
    m_pDown->setObjectName(QStringLiteral("pictureDown"));
    m_pUp->setArrowType(Qt::UpArrow);
    m_pDown->setArrowType(Qt::DownArrow);
    for (QToolButton* arrow : {m_pUp, m_pDown}) {
        arrow->setAutoRaise(true);
        arrow->setFixedSize(18, 16);
    }
    // Up moves to the previous picture and down to the next; StepPicture keeps the index in range.
    connect(m_pUp, &QToolButton::clicked, this, [this]() { StepPicture(-1); });
    connect(m_pDown, &QToolButton::clicked, this, [this]() { StepPicture(+1); });

    m_pProtocol->setObjectName(QStringLiteral("protocol"));
    m_pProtocol->addItems({QStringLiteral("POP3"), QStringLiteral("IMAP")}); // the order of MailProtocol
    m_pProtocol->setToolTip(QStringLiteral("POP3：預設連接埠 110（SSL/TLS 為 995）；IMAP：預設連接埠 143（SSL/TLS 為 993）"));
    // Runs on every index change, including those made by LoadControls and AbsorbServerText, so
    // APOP, the spam choice and the default port follow the protocol however it is set.
    connect(m_pProtocol, &QComboBox::currentIndexChanged, this, [this]() {
        // APOP is a POP3 login.
        const bool imap = m_pProtocol->currentIndex() == int(MailProtocol::Imap);
        m_pApop->setEnabled(!imap);
        if (imap)
            m_pApop->setChecked(false);
        // Where spam goes is an IMAP choice; POP3 deletes.
        m_pSpamAction->setEnabled(imap);
        ShowDefaultPort();
    });
    m_pSecurity->setObjectName(QStringLiteral("security"));
    for (const char* name : kSecurityNames)
        m_pSecurity->addItem(QString::fromUtf8(name));
    m_pSecurity->setToolTip(QStringLiteral("自動：伺服器提供時以 STLS 加密；SSL/TLS：一連線就加密（通常為連接埠 995）；"
                                           "不加密：只用於完全不支援加密的伺服器"));
    // Up to five digits, so values such as 99999 can still be typed; SaveControls is what refuses
    // anything outside 1 to 65535.
    m_pPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), m_pPort));
    m_pPort->setFixedWidth(70);
    m_pApop->setObjectName(QStringLiteral("apop"));
    m_pSpamAction->setObjectName(QStringLiteral("spamAction"));
    for (const char* name : kSpamActionNames)
        m_pSpamAction->addItem(QString::fromUtf8(name));
    m_pSpamAction->setToolTip(QStringLiteral("IMAP 帳號刪除垃圾郵件時：移到伺服器上的垃圾郵件匣（預設，其他郵件程式也看得到）、"
                                             "移到垃圾桶，或永久刪除"));
    // The protocol starts as POP3 with no signal sent, because addItems ran before the connection
    // was made, so the IMAP-only control has to start disabled by hand.
    m_pSpamAction->setEnabled(false);
    connect(m_pSecurity, &QComboBox::currentIndexChanged, this, &CAccountPropertyPage::ShowDefaultPort);
    // editingFinished fires on Enter or when focus leaves, so a pasted URL is split up as soon as
    // the user moves on.
    connect(m_pServer, &QLineEdit::editingFinished, this, [this]() { AbsorbServerText(); });

    // Digits only: no sign can be typed.
    m_pTimeout->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_pTimeout));
    m_pTimeout->setFixedWidth(70);
    // The cast gives the initializer list a single element type; CPasswordEdit is used as a
    // QLineEdit.
    for (QLineEdit* edit : {m_pName, m_pServer, m_pUser, static_cast<QLineEdit*>(m_editPassword)})
        edit->setMinimumWidth(240);

    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    arrows->addWidget(m_pUp);
    arrows->addWidget(m_pDown);
    auto* pictureRow = new QHBoxLayout;
    pictureRow->addWidget(m_pPicture);
    pictureRow->addLayout(arrows);
    pictureRow->addStretch();
    auto* timeoutRow = new QHBoxLayout;
    timeoutRow->addWidget(m_pTimeout);
    timeoutRow->addWidget(new QLabel(QStringLiteral("秒（最長 %1 秒）").arg(CPop3Account::kMaxTimeout), this));
    timeoutRow->addStretch();
    auto* securityRow = new QHBoxLayout;
    auto* protocolLabel = new QLabel(QStringLiteral("通訊協定(&O)："), this);
    protocolLabel->setBuddy(m_pProtocol);
    securityRow->addWidget(protocolLabel);
    securityRow->addWidget(m_pProtocol);
    securityRow->addSpacing(8);
    auto* securityLabel = new QLabel(QStringLiteral("加密(&E)："), this);
    securityLabel->setBuddy(m_pSecurity);
    securityRow->addWidget(securityLabel);
    securityRow->addWidget(m_pSecurity);
    auto* portLabel = new QLabel(QStringLiteral("連接埠(&P)："), this);
    portLabel->setBuddy(m_pPort);
    securityRow->addSpacing(8);
    securityRow->addWidget(portLabel);
    securityRow->addWidget(m_pPort);
    securityRow->addStretch();

    auto* form = new QFormLayout(this);
    // With a row layout the label's buddy is still the field itself, so the mnemonic focuses the
    // input and not the row.
    auto addRow = [&](const char* label, QWidget* field, QLayout* row = nullptr) {
        auto* text = new QLabel(QString::fromUtf8(label), this);
        text->setBuddy(field);
        if (row)
            form->addRow(text, row);
        else
            form->addRow(text, field);
    };
    addRow("名稱(&N)：", m_pName);
    addRow("圖示(&I)：", m_pPicture, pictureRow);
    addRow("郵件伺服器 (POP3)：", m_pServer);
    // The empty label keeps the protocol, security and port row aligned under the fields.
    form->addRow(QString(), securityRow);
    auto* loginRow = new QHBoxLayout;
    loginRow->addWidget(m_pApop);
    loginRow->addSpacing(16);
    auto* spamLabel = new QLabel(QStringLiteral("IMAP 垃圾郵件(&J)："), this);
    spamLabel->setBuddy(m_pSpamAction);
    loginRow->addWidget(spamLabel);
    loginRow->addWidget(m_pSpamAction);
    loginRow->addStretch();
    form->addRow(QString(), loginRow);
    addRow("連線逾時(&T)：", m_pTimeout, timeoutRow);
    addRow("帳號(&U)：", m_pUser);
    addRow("密碼(&W)：", m_editPassword);

    // Tab follows the rows; the password field was made first, so without
    // this it would sit before the name and be skipped going forward.
    QWidget* order[] = {m_pName, m_pServer, m_pProtocol, m_pSecurity, m_pPort, m_pApop, m_pSpamAction, m_pTimeout,
                         m_pUser, m_editPassword};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void CAccountPropertyPage::LoadControls()
{
    m_pName->setText(m_strName);
    m_pTimeout->setText(QString::number(m_nTimeout));
    m_pServer->setText(m_strServer);
    // The controls are reset to POP3, automatic security and no port first, so only what
    // m_strServer itself spells out, a URL or a port, changes them.
    m_pProtocol->setCurrentIndex(int(MailProtocol::Pop3));
    m_pSecurity->setCurrentIndex(int(Pop3Security::Auto));
    m_pPort->clear();
    m_pApop->setChecked(false);
    m_pSpamAction->setCurrentIndex(int(ImapSpamAction::Junk));
    AbsorbServerText(); // a text that does not read stays as it is, to be mended
    ShowDefaultPort();
    m_pUser->setText(m_strUser);
    // The password field already holds its text (SetHiddenText) and shows
    // one '*' per character, which is what m_strPasswordMask holds.
    if (m_nIcon < 0 || m_nIcon >= accounts::kPictureCount)
        m_nIcon = 0;
    // A stored picture index out of range has already fallen back to the first, so the lookup and
    // the arrows' state stay within the pictures.
    ShowPicture();
}

bool CAccountPropertyPage::SaveControls(IPrompts& prompts)
{
    bool ok = false;
    const int timeout = m_pTimeout->text().toInt(&ok); // refuses what a 32-bit integer cannot hold
    // An empty field also fails, so a blank time-out is never saved as zero.
    if (!ok) {
        prompts.Inform(QStringLiteral("Please enter an integer."), QString(), IPrompts::Icon::Exclamation);
        m_pTimeout->setFocus();
        m_pTimeout->selectAll();
        return false;
    }
    // Where the sessions go must read, or nothing could ever be sent.
    QString problem;
    CServerAddress address;
    // AbsorbServerText runs first so the controls take what the typed text says before they are
    // read; the host left in the field is then parsed again into address, and problem holds
    // whichever reason came first.
    if (!AbsorbServerText(&problem) || !ParseServerText(m_pServer->text(), address, &problem)) {
        prompts.Inform(problem, QString(), IPrompts::Icon::Exclamation);
        m_pServer->setFocus();
        m_pServer->selectAll();
        return false;
    }
    // The combo indexes are cast straight to the enums, which holds only while the items stay in
    // the enums' order.
    address.protocol = MailProtocol(m_pProtocol->currentIndex());
    address.security = Pop3Security(m_pSecurity->currentIndex());
    // APOP is kept only for POP3 and the spam choice only for IMAP, whatever the other control
    // still shows.
    address.apop = address.protocol == MailProtocol::Pop3 && m_pApop->isChecked();
    address.spamAction = address.protocol == MailProtocol::Imap ? ImapSpamAction(m_pSpamAction->currentIndex())
                                                                : ImapSpamAction::Junk;
    // Port 0 stands for the default port of the protocol and security.
    address.port = 0;
    const QString portText = m_pPort->text();
    if (!portText.isEmpty()) {
        // The validator allows digits only, so toInt reads every value; "0" or "70000" is refused
        // here.
        const int port = portText.toInt();
        if (port < 1 || port > 65535) {
            prompts.Inform(QStringLiteral("連接埠必須是 1 到 65535 之間的數字。"), QString(), IPrompts::Icon::Exclamation);
            m_pPort->setFocus();
            m_pPort->selectAll();
            return false;
        }
        address.port = quint16(port);
    }
    // Written and read back, a security's own port becomes no port at all.
    CServerAddress written;
    ParseServerText(FormatServerText(address), written);
    m_strName = m_pName->text();
    // The field takes any number of digits; beyond the longest sensible wait
    // the value is clamped, as the label beside the field says.
    m_nTimeout = qMin(timeout, CPop3Account::kMaxTimeout);
    // The field is rewritten to show the clamped value that was kept.
    m_pTimeout->setText(QString::number(m_nTimeout));
    m_strServer = FormatServerText(written);
    m_strUser = m_pUser->text();
    // The display text is one '*' per password character, the same form LoadAccountPage keeps.
    m_strPasswordMask = m_editPassword->displayText();
    return true;
}

bool CAccountPropertyPage::AbsorbServerText(QString* problem)
{
    // Surrounding spaces are dropped, so a host pasted with spaces still matches address.host
    // below and is not rewritten needlessly.
    const QString text = m_pServer->text().trimmed();
    CServerAddress address;
    if (!ParseServerText(text, address, problem))
        return false;
    // "://" marks a URL, whose parse carries every setting; a bare host or host:port only carries
    // what its port implies.
    const bool url = text.contains(QStringLiteral("://"));
    // The protocol follows a URL, or a port that only IMAP uses.
    if (url || address.protocol == MailProtocol::Imap)
        m_pProtocol->setCurrentIndex(int(address.protocol));
    if (url) {
        m_pSecurity->setCurrentIndex(int(address.security));
        m_pApop->setChecked(address.apop);
        m_pSpamAction->setCurrentIndex(int(address.spamAction));
        // A URL without a port empties the field, so the placeholder shows the default that will
        // be used.
        m_pPort->setText(address.port ? QString::number(address.port) : QString());
    } else if (address.security == Pop3Security::Tls) {
        m_pSecurity->setCurrentIndex(int(Pop3Security::Tls)); // "host:995"
        // The port is the TLS default, so the field stays empty and the placeholder shows it.
        m_pPort->clear();
    } else if (text != address.host) {
        m_pPort->setText(address.port ? QString::number(address.port) : QString());
    }
    // The field keeps only the host; setText does not emit editingFinished, so this does not run
    // the absorb again.
    if (text != address.host)
        m_pServer->setText(address.host);
    return true;
}

void CAccountPropertyPage::ShowDefaultPort()
{
    // The port a session uses when the field is left empty.
    CServerAddress address;
    address.protocol = MailProtocol(m_pProtocol->currentIndex());
    address.security = Pop3Security(m_pSecurity->currentIndex());
    // A default address with only the protocol and security set gives the port a session would use
    // for that pair.
    m_pPort->setPlaceholderText(QString::number(address.EffectivePort()));
}

void CAccountPropertyPage::StepPicture(int delta)
{
    // qBound keeps the index in range even when called at either end, although ShowPicture
    // disables the arrow there.
    m_nIcon = qBound(0, m_nIcon + delta, accounts::kPictureCount - 1);
    ShowPicture();
}

void CAccountPropertyPage::ShowPicture()
{
    m_pPicture->setPixmap(AccountPicture(m_nIcon));
    // Each arrow is disabled at its end of the list, so the user cannot step past the first or
    // last picture.
    m_pUp->setEnabled(m_nIcon > 0);
    m_pDown->setEnabled(m_nIcon < accounts::kPictureCount - 1);
}

CAccountPropertySheet::CAccountPropertySheet(const QString& caption, IPrompts& prompts, QWidget* parent)
    : QDialog(parent), m_pPage(new CAccountPropertyPage), m_prompts(prompts)
{
    setWindowTitle(caption);
    auto* tabs = new QTabWidget(this);
    tabs->addTab(m_pPage, QStringLiteral("一般"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(OkCancelRow(this, QStringLiteral("確定"), QStringLiteral("取消")));
    // The dialog takes its layout's size and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int CAccountPropertySheet::exec()
{
    m_pPage->LoadControls();
    // Every time the sheet opens, focus goes to the name field, found by the object name NamedEdit
    // gave it.
    m_pPage->findChild<QLineEdit*>(QStringLiteral("name"))->setFocus();
    return QDialog::exec();
}

void CAccountPropertySheet::accept()
{
    // When SaveControls refuses, the sheet stays open; it has already told the user and focused
    // the field at fault.
    if (m_pPage->SaveControls(m_prompts))
        QDialog::accept();
}

void LoadAccountPage(CAccountPropertyPage& page, const CPop3Account& account, const CPasswordScrambler& scrambler)
{
    page.m_strName = account.m_strName;
    page.m_nTimeout = account.m_nTimeout;
    page.m_nIcon = account.m_nIcon;
    page.m_strServer = scrambler.DecodeText(account.m_strServer);
    page.m_strUser = scrambler.DecodeText(account.m_strUser);
    const QString password = scrambler.DecodeText(account.m_strPassword);
    page.m_editPassword->SetHiddenText(password);
    // The mask is taken after SetHiddenText, so it matches what the field shows for this password.
    page.m_strPasswordMask = page.m_editPassword->displayText();
}

void LoadNewAccountPage(CAccountPropertyPage& page, qsizetype existingAccounts)
{
    // The picture matches what a new account would get with this many accounts already present;
    // the other members keep their defaults.
    page.m_nIcon = accounts::NewAccount(existingAccounts).m_nIcon;
}

void StoreAccountPage(const CAccountPropertyPage& page, CPop3Account& account, const CPasswordScrambler& scrambler)
{
    account.m_strName = page.m_strName;
    account.m_nTimeout = page.m_nTimeout;
    account.m_nIcon = page.m_nIcon;
    // A field left as it was keeps its stored bytes: a user name or password
    // kept in code page 950 must not turn into UTF-8 by opening the page.
    auto store = [&](QByteArray& field, const QString& text) {
        // For example, a user name stored in code page 950 that decodes to the same text is kept
        // byte for byte, while a field stored empty is always encoded afresh.
        if (field.isEmpty() || scrambler.DecodeText(field) != text)
            field = scrambler.EncodeText(text);
    };
    store(account.m_strServer, page.m_strServer);
    store(account.m_strUser, page.m_strUser);
    store(account.m_strPassword, page.m_editPassword->GetHiddenText());
}
