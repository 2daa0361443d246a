/*
 * Checks the certificate-trust dialog and its prompt wrapper against one fixed problem: a
 * self-signed certificate for mail.example.net presented by pop.example.com:995. initTestCase
 * builds that problem once, and every later test reads it from m_problem, so those tests rely on
 * initTestCase having run first. The dialog is inspected through child labels and buttons found by
 * object name. The prompt is driven by CModalGuard, which is handed the modal dialog once it shows
 * and then clicks a button or presses Escape.
 */
#include "dialogs/CertificateDialog.h"
#include "dialogs/CertificateDialogPrompt.h"

#include "ModalGuard.h"
#include "TestCertificates.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

class TestCertificateDialog : public QObject
{
    Q_OBJECT

    CTestCertificates m_ca;
    // The shared case set in initTestCase: host, port, certificate and two SSL errors, a host-name
    // mismatch and a self-signed certificate.
    CCertificateProblem m_problem;

    static QString Text(QWidget* dialog, const char* name)
    {
        // A missing label yields a "<missing name>" string instead of a null dereference, so a
        // failing check prints a readable value rather than crashing.
        auto* label = dialog->findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
    }

private slots:
    void initTestCase()
    {
        QString error;
        // Make must succeed before SelfSigned; SelfSigned returns a file path in certificate, and
        // an empty path means failure, with error saying why.
        QVERIFY2(m_ca.Make(&error), qPrintable(error));
        const CTestCertificates::Pair pair =
            m_ca.SelfSigned(QStringLiteral("mail.example.net"), {QStringLiteral("DNS:mail.example.net")}, &error);
        QVERIFY2(!pair.certificate.isEmpty(), qPrintable(error));
        QFile file(pair.certificate);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QSslCertificate certificate(file.readAll());
        // A null certificate means the file's contents could not be parsed.
        QVERIFY(!certificate.isNull());
        // The port name pop.example.com differs from the certificate's mail.example.net, which is
        // why HostNameMismatch is listed.
        m_problem = CCertificateProblem{QStringLiteral("pop.example.com"), 995, certificate,
                                        {QSslError(QSslError::HostNameMismatch, certificate),
                                         QSslError(QSslError::SelfSignedCertificate, certificate)}};
    }

    void showsWhatTheUserNeedsToDecide()
    {
        // With false (not a changed certificate), the headline must lack the phrase that
        // changedCertificateSaysSo requires.
        CCertificateDialog dialog(m_problem, false);
        QVERIFY(Text(&dialog, "headline").contains(QStringLiteral("pop.example.com:995")));
        QVERIFY(!Text(&dialog, "headline").contains(QStringLiteral("不同")));
        const QString reason = Text(&dialog, "reason");
        QVERIFY2(reason.contains(QStringLiteral("名稱")) && reason.contains(QStringLiteral("自行簽署")), qPrintable(reason));
        QVERIFY(Text(&dialog, "subject").contains(QStringLiteral("mail.example.net")));
        QVERIFY(Text(&dialog, "issuer").contains(QStringLiteral("mail.example.net"))); // it signs itself
        // The certificate is generated when the test starts, so its validity text should mention
        // the current year.
        QVERIFY(Text(&dialog, "validity").contains(QString::number(QDate::currentDate().year())));
        QCOMPARE(Text(&dialog, "fingerprint"), FingerprintText(m_problem.Sha256()));
        // A SHA-256 digest is 32 bytes; written as colon-separated pairs, that gives 31 colons.
        QCOMPARE(Text(&dialog, "fingerprint").count(u':'), 31); // 32 bytes
        // Enter must not trust by accident.
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("cancel"))->isDefault());
        QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("trust"))->isDefault());
    }

    void changedCertificateSaysSo()
    {
        CCertificateDialog dialog(m_problem, true);
        QVERIFY(Text(&dialog, "headline").contains(QStringLiteral("與您先前信任的不同")));
    }

    void promptAnswersWithTheButtonPressed_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("trust") << QStringLiteral("trust") << true;
        QTest::newRow("cancel") << QStringLiteral("cancel") << false;
        // An empty button name makes the guard press Escape instead of clicking, and that must
        // count as not trusted.
        QTest::newRow("escape") << QString() << false;
    }
    void promptAnswersWithTheButtonPressed()
    {
        QFETCH(QString, button);
        QFETCH(bool, trusted);
        CCertificateDialogPrompt prompt(nullptr);
        // The lambda copies button because it runs later, inside AskTrust's modal loop.
        CModalGuard guard([button](QWidget* dialog) {
            if (button.isEmpty())
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
        });
        // AskTrust blocks until the guard's click or key closes the dialog, then returns whether
        // trust was given.
        QCOMPARE(prompt.AskTrust(m_problem, false), trusted);
    }
};

QTEST_MAIN(TestCertificateDialog)
#include "tst_certificatedialog.moc"
