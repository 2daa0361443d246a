/*
 * Shows why a server's certificate could not be verified, together with its subject, issuer,
 * validity dates and SHA-256 fingerprint, and asks whether to trust it anyway. The trust button
 * accepts and cancel rejects; that result is all the dialog gives back, and it stores nothing
 * itself. The changed flag switches the headline to the case of a certificate that differs from
 * the one trusted before.
 */
#include "dialogs/CertificateDialog.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QString DateText(const QDateTime& when)
{
    // Invalid dates show as a dash; valid ones are shown in local time, to the minute.
    return when.isValid() ? when.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm")) : QStringLiteral("—");
}

QLabel* ValueLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText); // names come from the server
    // Selectable so the user can copy the fingerprint or names to compare them elsewhere.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

} // namespace

CCertificateDialog::CCertificateDialog(const CCertificateProblem& problem, bool changed, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("伺服器憑證"));
    // A host with ':' is an IPv6 address, bracketed so the port is not read as part of it, as in
    // "[::1]:993".
    const QString server = problem.strHost.contains(u':')
        ? QStringLiteral("[%1]:%2").arg(problem.strHost).arg(problem.nPort)
        : QStringLiteral("%1:%2").arg(problem.strHost).arg(problem.nPort);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    const QString headline = changed
        ? QStringLiteral("郵件伺服器「%1」的憑證與您先前信任的不同，而且無法驗證。").arg(server)
        : QStringLiteral("無法驗證郵件伺服器「%1」的憑證。").arg(server);
    auto* title = ValueLabel(headline, "headline", this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* reason = ValueLabel(problem.ReasonText(), "reason", this);

    const QSslCertificate& certificate = problem.certificate;
    auto* fingerprint = ValueLabel(FingerprintText(problem.Sha256()), "fingerprint", this);
    // A fixed-width font keeps the fingerprint's characters in even columns, easier to check one
    // by one against another copy.
    fingerprint->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* details = new QFormLayout;
    details->addRow(QStringLiteral("主體："), ValueLabel(certificate.subjectDisplayName(), "subject", this));
    details->addRow(QStringLiteral("簽發者："), ValueLabel(certificate.issuerDisplayName(), "issuer", this));
    details->addRow(QStringLiteral("有效期間："),
                    ValueLabel(QStringLiteral("%1 至 %2").arg(DateText(certificate.effectiveDate()),
                                                             DateText(certificate.expiryDate())),
                               "validity", this));
    details->addRow(QStringLiteral("SHA-256 指紋："), fingerprint);

    auto* advice = ValueLabel(
        QStringLiteral("連線已在送出帳號與密碼之前中止。若您確定這是正確的伺服器（例如向郵件服務商核對過指紋），"
                       "可以信任這個憑證：之後與此伺服器的連線只接受這個憑證，憑證若再改變會再詢問您。"),
        "advice", this);

    auto* trust = new QPushButton(QStringLiteral("信任此憑證(&T)"), this);
    trust->setObjectName(QStringLiteral("trust"));
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setDefault(true); // Enter does not trust by accident
    // Trust only accepts the dialog; the caller decides what to do with an accepted result.
    connect(trust, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(trust);
    buttons->addWidget(cancel);

    auto* text = new QVBoxLayout;
    text->addWidget(title);
    text->addWidget(reason);
    text->addSpacing(6);
    text->addLayout(details);
    text->addSpacing(6);
    text->addWidget(advice);
    text->addStretch(); // spare height below the text, not between its lines
    auto* body = new QHBoxLayout;
    body->addWidget(icon);
    body->addLayout(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setMinimumWidth(520);
    // The dialog opens with Cancel focused, matching the default button, so a stray key press does
    // not trust the certificate.
    cancel->setFocus();
}
