/*
 * Implements a clickable label and the about dialog that shows two of them. A CHyperLink keeps a
 * target string and an opener callback. A left press passes the target, or the label's text when
 * the target is empty, to the opener. The default opener is the desktop's URL handler. The about
 * dialog gives both of its links the caller's opener, sets a mailto target and a web target, and
 * lays them out.
 */
#include "uikit/HyperLink.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

CHyperLink::CHyperLink(const QString& text, QWidget* parent, Opener opener)
    : QLabel(text, parent), m_open(std::move(opener))
{
    if (!m_open) {
        // An empty std::function is replaced here, so m_open is always callable. fromUserInput
        // turns a bare address into a full URL.
        m_open = [](const QString& target) { QDesktopServices::openUrl(QUrl::fromUserInput(target)); };
    }
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette blue = palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(blue);
    setCursor(Qt::PointingHandCursor);
    // The text cannot be selected, so pressing on it only opens the link.
    setTextInteractionFlags(Qt::NoTextInteraction);
}

void CHyperLink::SetURL(const QString& target)
{
    m_strTarget = target;
    // Only the target that opens changes; the text shown stays the one given to the constructor.
    update();
}

void CHyperLink::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_open(m_strTarget.isEmpty() ? text() : m_strTarget);
    QLabel::mousePressEvent(event);
}

CAboutDlg::CAboutDlg(QWidget* parent, CHyperLink::Opener opener)
    : QDialog(parent), m_pMail(new CHyperLink(kSupportMail, nullptr, opener)),
      m_pWebSite(new CHyperLink(kWebSite, nullptr, opener))
{
    setWindowTitle(QStringLiteral("關於"));
    m_pMail->setObjectName(QStringLiteral("supportMail"));
    m_pWebSite->setObjectName(QStringLiteral("webSite"));
    // The mail link shows the bare address but opens it as a mailto URL.
    m_pMail->SetURL(QStringLiteral("mailto:") + kSupportMail);
    m_pWebSite->SetURL(kWebSite);

    auto* icon = new QLabel;
    icon->setPixmap(QPixmap(QStringLiteral(":/res/app_icon_48.png")));
    auto* product = new QLabel(QStringLiteral("MAILBRAKE"));
    QFont bold = product->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    product->setFont(bold);
    auto* version = new QLabel(QStringLiteral("Version 2.0"));
    version->setObjectName(QStringLiteral("version"));

    auto* box = new QGroupBox;
    auto* grid = new QGridLayout(box);
    grid->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    auto* title = new QHBoxLayout;
    title->addWidget(product);
    title->addWidget(version);
    title->addStretch();
    grid->addLayout(title, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("POP3 郵件預覽與垃圾郵件過濾工具")), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Mailbrake 開發團隊")), 2, 1);

    auto* links = new QGridLayout;
    links->addWidget(new QLabel(QStringLiteral("客服信箱：")), 0, 0);
    links->addWidget(m_pMail, 0, 1);
    links->addWidget(new QLabel(QStringLiteral("公司網站：")), 1, 0);
    links->addWidget(m_pWebSite, 1, 1);
    links->setColumnStretch(1, 1);

    auto* ok = new QPushButton(QStringLiteral("確定"));
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(links);
    layout->addLayout(buttons);
    // With a fixed size constraint, the dialog takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
