// Shows one dialog for a person to look at (see scripts/screenshot.sh) and
// quits by itself after a few seconds.
//
//   shot_dialogs account|account-imap|folder-question|certificate|list|list-large|options|record|about [SECONDS]
#include "app/AppFont.h"
#include "data/PasswordScrambler.h"
#include "data/Pop3Account.h"
#include "dialogs/AccountPropertyPage.h"
#include "dialogs/CertificateDialog.h"
#include "app/OptionsDialog.h"
#include "data/DeletionRecord.h"
#include "dialogs/RuleListDialogs.h"
#include "mainwnd/DeletionRecordDialog.h"
#include "preview/PreviewFlows.h"
#include "uikit/MessageBoxPrompts.h"
#include "uikit/HyperLink.h"
#include "uikit/Resources.h"

#include "PreviewFakes.h"
#include "TestCertificates.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    ApplyApplicationFont(app);
    InitMailbrakeResources();
    // With no argument the account sheet is shown. "list", "list-large" and any unknown mode fall
    // through to the subject list at the end.
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("account");
    // toInt gives 0 for text that is not a number, so the closing timer then fires on the first
    // pass of the event loop. For example, "3" becomes 3000 ms.
    const int seconds = argc > 2 ? QByteArray(argv[2]).toInt() : 5;
    // Quitting the application does not end a modal dialog: close it instead.
    QTimer::singleShot(seconds * 1000, &app, []() {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        QApplication::quit();
    });

    // Dialogs that take a prompts object get this scripted one rather than real message boxes.
    CScriptedPrompts prompts;
    if (mode == QLatin1String("folder-question")) {
        // What a Del asks when the server has no folder for spam.
        CMessageBoxPrompts real;
        // Here the message box itself is the picture, so the real prompts are used. The answer is
        // discarded, and the tool exits 0 once the timer closes the box.
        real.AskYesNo(previewtext::kImapAskFolder.arg(previewtext::kImapJunkShown, QStringLiteral("Junk")),
                      previewtext::kImapAskFolderCaption, IPrompts::Icon::Question);
        return 0;
    }
    if (mode == QLatin1String("account") || mode == QLatin1String("account-imap")) {
        // The two account modes differ only in the account name and the server text.
        const bool imap = mode == QLatin1String("account-imap");
        const CPasswordScrambler scrambler;
        CPop3Account account;
        account.m_strName = imap ? QStringLiteral("個人信箱") : QStringLiteral("公司信箱");
        account.m_strServer = scrambler.EncodeText(imap ? QStringLiteral("imaps://imap.example.com.tw/;SPAM=TRASH")
                                                        : QStringLiteral("pop3s://pop.example.com.tw"));
        account.m_strUser = scrambler.EncodeText(QStringLiteral("wang.xiaoming"));
        account.m_strPassword = scrambler.EncodeText(QStringLiteral("secret12"));
        account.m_nIcon = 3;
        CAccountPropertySheet sheet(QStringLiteral("帳號設定"), prompts);
        LoadAccountPage(sheet.Page(), account, scrambler);
        sheet.move(100, 100);
        // QDialog::exec returns the dialog code (0 or 1), so this branch exits 0 whether the timer
        // closes the sheet or a person does.
        return sheet.exec() >= 0 ? 0 : 1;
    }
    if (mode == QLatin1String("certificate")) {
        // A certificate from an authority nobody trusts, for another name.
        CTestCertificates ca;
        QString error;
        CTestCertificates::Pair pair;
        // If Make fails, pair keeps its default, empty certificate path, and the check below
        // reports the error text from whichever call failed.
        if (ca.Make(&error))
            pair = ca.Issue(QStringLiteral("mail.example.net"), {QStringLiteral("DNS:mail.example.net")}, &error);
        QFile file(pair.certificate);
        // The empty-path test comes first, so the file is never opened with an empty name.
        if (pair.certificate.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot make a certificate: %s\n", qPrintable(error));
            return 1;
        }
        const QSslCertificate certificate(file.readAll());
        // The problem names pop.example.com.tw on port 995, while the certificate was issued for
        // mail.example.net. That matches the HostNameMismatch error listed with it.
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
        options.m_bAutoReceive = 1;
        options.m_nInterval = 10;
        // The second argument is a callback returning std::optional<QString>; this one always
        // returns std::nullopt.
        options.SetLearning(QStringLiteral("判斷準確度：96%（最近 500 封）"), []() -> std::optional<QString> { return std::nullopt; });
        options.move(100, 100);
        return options.exec() >= 0 ? 0 : 1;
    }
    if (mode == QLatin1String("record")) {
        // QTemporaryDir deletes the folder and record.sqlite when main returns.
        QTemporaryDir dir;
        CDeletionRecord record(dir.filePath(QStringLiteral("record.sqlite")));
        struct Sample
        {
            const char* account;
            const char* subject;
            const char* sender;
            const char* reason;
            int minutesAgo;
            bool copy;
        };
        // The ages run from 1 to 2900 minutes, so the rows cover roughly two days. The one sample
        // with copy false is stored without a body and marked TooLarge.
        const Sample samples[] = {
            {"個人信箱 (IMAP)", "帳單已逾期，請立即付款", "Billing <bill@phish.example>", "學習判斷為垃圾郵件（分數 0.97）", 1, true},
            {"公司信箱", "免費贈品，限時搶購", "促銷中心 <promo@deals.example>", "主旨含有封鎖字詞「免費贈品」", 3, true},
            {"公司信箱", "You have won", "Winner <lucky@spam.example>", "寄件者符合黑名單「spam.example」", 3, true},
            {"個人信箱", "在家輕鬆賺錢", "Money <rich@cash.example>", "主旨含有封鎖字詞「賺錢」", 65, true},
            {"個人信箱", "週末特賣會", "Shop <sale@shop.example>", "使用者勾選刪除", 180, true},
            {"Newsletter", "Your weekly digest", "News <digest@news.example>", "寄件者符合黑名單「news.example」", 1500, false},
            {"個人信箱", "中獎通知", "Lottery <prize@spam.example>", "寄件者符合黑名單「spam.example」", 2900, true},
        };
        // All seven entries are added between Begin and Commit.
        record.Begin();
        for (const Sample& sample : samples) {
            CDeletionEntry entry;
            // Each entry's time is now minus minutesAgo minutes; for example, 65 minutes is 3900
            // seconds earlier.
            entry.time = QDateTime::currentDateTime().addSecs(-60 * sample.minutesAgo);
            entry.account = QString::fromUtf8(sample.account);
            entry.server = QStringLiteral("pop.example.com.tw");
            // Only accounts whose name contains "IMAP" get the IMAP server and folder fields.
            // Among these samples, that is just the first.
            if (QByteArray(sample.account).contains("IMAP")) {
                entry.server = QStringLiteral("imaps://imap.example.com.tw");
                entry.folder = "Junk";
                entry.folderShown = QStringLiteral("Junk");
                entry.folderUid = "1700000000.42";
            }
            entry.subject = QString::fromUtf8(sample.subject);
            entry.sender = QString::fromUtf8(sample.sender);
            // The date string is ten minutes before the entry's time, with a two-digit year.
            entry.date = entry.time.addSecs(-600).toString(QStringLiteral("yy/MM/dd HH:mm:ss"));
            // Evaluation goes left to right: 977 * minutesAgo, then % 40000, then + 3000. For 65
            // minutes: 63505 % 40000 = 23505, plus 3000 gives 26505. Sizes stay between 3000 and
            // 42999.
            entry.size = 3000 + 977 * sample.minutesAgo % 40000;
            entry.reason = QString::fromUtf8(sample.reason);
            entry.state = CDeletionEntry::State::Confirmed;
            if (!sample.copy)
                entry.copy = CDeletionEntry::Copy::TooLarge;
            // Entries with a copy are stored with a minimal message; the TooLarge one gets an
            // empty array.
            record.Add(entry, sample.copy ? QByteArray("Subject: x\r\n\r\nbody\r\n") : QByteArray());
        }
        record.Commit();
        // The callback answers true for every text it is given, and SetMoveBack's callback always
        // returns an empty string.
        CDeletionRecordDialog dialog(record, prompts, [](const QString&) { return true; });
        dialog.SetMoveBack([](const CDeletionEntry&) { return QString(); });
        dialog.move(40, 60);
        dialog.SelectRow(0);
        return dialog.exec() >= 0 ? 0 : 1;
    }
    if (mode == QLatin1String("about")) {
        CAboutDlg about;
        about.move(100, 100);
        return about.exec() >= 0 ? 0 : 1;
    }
    // Five entries, mixing Chinese and Latin text, fill the subject list.
    CSubjectListDialog dialog;
    dialog.m_arrList = {QStringLiteral("免費贈品"), QStringLiteral("在家賺錢"), QStringLiteral("限時優惠"),
                        QStringLiteral("FREE MONEY"), QStringLiteral("中獎通知")};
    dialog.move(100, 100);
    if (mode == QLatin1String("list-large"))
        QTimer::singleShot(300, &dialog, [&dialog]() { dialog.resize(dialog.size() + QSize(200, 120)); });
    return dialog.exec() >= 0 ? 0 : 1;
}
