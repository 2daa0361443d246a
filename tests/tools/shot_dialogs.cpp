// Shows one dialog for a person to look at (see scripts/screenshot.sh) and
// quits by itself after a few seconds.
//
//   shot_dialogs account|certificate|list|list-large|options|about [SECONDS]
#include "app/AppFont.h"
#include "data/PasswordScrambler.h"
#include "data/Pop3Account.h"
#include "dialogs/AccountPropertyPage.h"
#include "dialogs/CertificateDialog.h"
#include "app/OptionsDialog.h"
#include "dialogs/RuleListDialogs.h"
#include "uikit/HyperLink.h"
#include "uikit/Resources.h"

#include "PreviewFakes.h"
#include "TestCertificates.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    ApplyApplicationFont(app);
    InitMailbrakeResources();
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("account");
    const int seconds = argc > 2 ? QByteArray(argv[2]).toInt() : 5;
    // Quitting the application does not end a modal dialog: close it instead.
    QTimer::singleShot(seconds * 1000, &app, []() {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        QApplication::quit();
    });

    CScriptedPrompts prompts;
    if (mode == QLatin1String("account")) {
        const CPasswordScrambler scrambler;
        CPop3Account account;
        account.m_strName = QStringLiteral("公司信箱");
        account.m_strServer = scrambler.EncodeText(QStringLiteral("pop3s://pop.example.com.tw"));
        account.m_strUser = scrambler.EncodeText(QStringLiteral("wang.xiaoming"));
        account.m_strPassword = scrambler.EncodeText(QStringLiteral("secret12"));
        account.m_nIcon = 3;
        CAccountPropertySheet sheet(QStringLiteral("帳號設定"), prompts);
        LoadAccountPage(sheet.Page(), account, scrambler);
        sheet.move(100, 100);
        return sheet.exec() >= 0 ? 0 : 1;
    }
    if (mode == QLatin1String("certificate")) {
        // A certificate from an authority nobody trusts, for another name.
        CTestCertificates ca;
        QString error;
        CTestCertificates::Pair pair;
        if (ca.Make(&error))
            pair = ca.Issue(QStringLiteral("mail.example.net"), {QStringLiteral("DNS:mail.example.net")}, &error);
        QFile file(pair.certificate);
        if (pair.certificate.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot make a certificate: %s\n", qPrintable(error));
            return 1;
        }
        const QSslCertificate certificate(file.readAll());
        const CCertificateProblem problem{QStringLiteral("pop.example.com.tw"), 995, certificate,
                                          {QSslError(QSslError::HostNameMismatch, certificate),
                                           QSslError(QSslError::UnableToGetLocalIssuerCertificate, certificate)}};
        CCertificateDialog dialog(problem, false);
        dialog.move(100, 100);
        return dialog.exec() >= 0 ? 0 : 1;
    }
    if (mode == QLatin1String("options")) {
        COptionsDialog options(true);
        options.m_bAutoPurge = 1;
        options.move(100, 100);
        return options.exec() >= 0 ? 0 : 1;
    }
    if (mode == QLatin1String("about")) {
        CAboutDlg about;
        about.move(100, 100);
        return about.exec() >= 0 ? 0 : 1;
    }
    CSubjectListDialog dialog;
    dialog.m_arrList = {QStringLiteral("免費贈品"), QStringLiteral("在家賺錢"), QStringLiteral("限時優惠"),
                        QStringLiteral("FREE MONEY"), QStringLiteral("中獎通知")};
    dialog.move(100, 100);
    if (mode == QLatin1String("list-large"))
        QTimer::singleShot(300, &dialog, [&dialog]() { dialog.resize(dialog.size() + QSize(200, 120)); });
    return dialog.exec() >= 0 ? 0 : 1;
}
