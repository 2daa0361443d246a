/*
 * Drives CAccountPropertySheet as a real modal dialog. Run starts a CModalGuard whose action works
 * on the shown sheet, then returns the exec result once the action clicks "ok" or "cancel".
 * Messages go to m_prompts, whose asked list records each one instead of showing a box; init
 * clears that list before every test. The tests cover the picture index, timeout checks, parsing
 * the server text into the host, protocol, security, port, APOP and spam controls and writing the
 * controls back into one server string, and loading and storing accounts through
 * CPasswordScrambler.
 */
#include "data/PasswordScrambler.h"
#include "data/Pop3Account.h"
#include "dialogs/AccountPropertyPage.h"
#include "pop3/ServerAddress.h"
#include "uikit/PasswordEdit.h"
#include "uikit/Resources.h"

#include "ModalGuard.h"
#include "PreviewFakes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

class TestAccountPage : public QObject
{
    Q_OBJECT

    CScriptedPrompts m_prompts;

    // Opens the sheet and lets `act` work on it while it is shown. A sheet
    // that has no server yet gets one, since OK needs a server that reads.
    int Run(CAccountPropertySheet& sheet, std::function<void(CAccountPropertySheet&)> act)
    {
        // Tests that need a particular server set one before calling Run, so this default never
        // replaces it.
        if (sheet.Page().m_strServer.isEmpty())
            sheet.Page().m_strServer = QStringLiteral("pop.example.com");
        CModalGuard guard([&sheet, act](QWidget*) { act(sheet); });
        return sheet.exec();
    }
    static QLineEdit* Field(CAccountPropertySheet& sheet, const char* name)
    {
        // Widgets are found by object name. If a name changes, findChild returns null and the test
        // fails on that pointer.
        return sheet.findChild<QLineEdit*>(QLatin1String(name));
    }
    static void Click(CAccountPropertySheet& sheet, const char* name)
    {
        QTest::mouseClick(sheet.findChild<QAbstractButton*>(QLatin1String(name)), Qt::LeftButton);
    }

private slots:
    // Loads the resources once; the picture label's pixmap comes from them.
    void initTestCase() { InitMailbrakeResources(); }
    // Each test checks only the prompts it caused itself.
    void init() { m_prompts.asked.clear(); }

    void newAccountPicture_data()
    {
        QTest::addColumn<int>("existing");
        QTest::addColumn<int>("picture");
        // With 0, 3 or 5 existing accounts, the new account's picture index equals that count;
        // with 6 it goes back to 0. A new account also gets a timeout of 60.
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("3") << 3 << 3;
        QTest::newRow("5") << 5 << 5;
        QTest::newRow("6") << 6 << 0;
    }
    void newAccountPicture()
    {
        QFETCH(int, existing);
        QFETCH(int, picture);
        CAccountPropertySheet sheet(QStringLiteral("新增帳號"), m_prompts);
        LoadNewAccountPage(sheet.Page(), existing);
        QCOMPARE(Run(sheet, [](CAccountPropertySheet& s) { Click(s, "ok"); }), int(QDialog::Accepted));
        QCOMPARE(sheet.Page().m_nIcon, picture);
        QCOMPARE(sheet.Page().m_nTimeout, 60);
        QCOMPARE(sheet.windowTitle(), QStringLiteral("新增帳號"));
    }

    void pictureSpin_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("clicks"); // u = up arrow, d = down arrow
        QTest::addColumn<int>("saved");
        // Pictures run from 0 to 11. A stored 12 opens as 0. Down adds one and stops at 11, and up
        // subtracts one and stops at 0, so "uu" from 5 saves 3.
        QTest::newRow("index 12 opens as 0") << 12 << "" << 0;
        QTest::newRow("three down from 0") << 0 << "ddd" << 3;
        QTest::newRow("down at 11 stays") << 11 << "d" << 11;
        QTest::newRow("up at 0 stays") << 0 << "u" << 0;
        QTest::newRow("up from 5") << 5 << "uu" << 3;
    }
    void pictureSpin()
    {
        QFETCH(int, stored);
        QFETCH(QString, clicks);
        QFETCH(int, saved);
        CAccountPropertySheet sheet(QStringLiteral("帳號設定"), m_prompts);
        sheet.Page().m_nIcon = stored;
        Run(sheet, [clicks](CAccountPropertySheet& s) {
            for (QChar c : clicks)
                s.Page().StepPicture(c == u'd' ? +1 : -1);
            Click(s, "ok");
        });
        QCOMPARE(sheet.Page().m_nIcon, saved);
    }

    void arrowButtonsStepThePicture()
    {
        CAccountPropertySheet sheet(QStringLiteral("帳號設定"), m_prompts);
        Run(sheet, [](CAccountPropertySheet& s) {
            auto* up = s.findChild<QToolButton*>(QStringLiteral("pictureUp"));
            auto* down = s.findChild<QToolButton*>(QStringLiteral("pictureDown"));
            // At index 0 the up arrow is disabled. Down, down, up traces 0 to 1 to 2 to 1, so 1 is
            // saved.
            QVERIFY(!up->isEnabled());
            QTest::mouseClick(down, Qt::LeftButton);
            QTest::mouseClick(down, Qt::LeftButton);
            QTest::mouseClick(up, Qt::LeftButton);
            QVERIFY(!s.findChild<QLabel*>(QStringLiteral("picture"))->pixmap().isNull());
            Click(s, "ok");
        });
        QCOMPARE(sheet.Page().m_nIcon, 1);
    }

    void timeoutMustBeAnInteger_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("timeout");
        // An empty field and a number beyond 32 bits are refused with one prompt. A number that
        // fits, up to 2147483647, is accepted and clamped to 3600.
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("beyond 32 bits") << "4294967356" << false << 0;
        QTest::newRow("zero") << "0" << true << 0;
        QTest::newRow("the longest wait") << "3600" << true << 3600;
        QTest::newRow("beyond the longest wait is clamped") << "3601" << true << 3600;
        QTest::newRow("largest 32-bit is clamped") << "2147483647" << true << 3600;
    }
    void timeoutMustBeAnInteger()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(int, timeout);
        CAccountPropertySheet sheet(QStringLiteral("帳號設定"), m_prompts);
        bool stayedOpen = false;
        const int result = Run(sheet, [&](CAccountPropertySheet& s) {
            Field(s, "timeout")->setText(typed);
            Click(s, "ok");
            // A refused OK leaves the sheet visible, so cancel is needed to end exec.
            stayedOpen = s.isVisible();
            if (stayedOpen)
                Click(s, "cancel");
        });
        QCOMPARE(result == QDialog::Accepted, accepted);
        QCOMPARE(stayedOpen, !accepted);
        if (accepted) {
            QCOMPARE(sheet.Page().m_nTimeout, timeout);
            QVERIFY(m_prompts.asked.isEmpty());
        } else {
            QCOMPARE(m_prompts.asked.size(), 1);
            QCOMPARE(m_prompts.asked[0].text, QStringLiteral("Please enter an integer."));
        }
    }

    void signsCannotBeTyped()
    {
        CAccountPropertySheet sheet(QStringLiteral("帳號設定"), m_prompts);
        Run(sheet, [](CAccountPropertySheet& s) {
            QLineEdit* timeout = Field(s, "timeout");
            timeout->clear();
            // The field accepts digits only: "-" and "x" are dropped, so "57" remains.
            QTest::keyClicks(timeout, "-5x7");
            QCOMPARE(timeout->text(), QStringLiteral("57"));
            Click(s, "ok");
        });
        QCOMPARE(sheet.Page().m_nTimeout, 57);
    }

    void serverMustRead_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("message"); // empty: accepted
        // Accepted rows must store the text exactly as typed. Refused rows must show exactly this
        // message once and keep the sheet open.
        QTest::newRow("host") << QStringLiteral("pop.example.com") << QString();
        QTest::newRow("host and port") << QStringLiteral("pop.example.com:1110") << QString();
        QTest::newRow("pop3s URL") << QStringLiteral("pop3s://pop.example.com") << QString();
        QTest::newRow("empty") << QString() << QStringLiteral("請輸入郵件伺服器。");
        QTest::newRow("port out of range") << QStringLiteral("pop.example.com:70000") << QStringLiteral("連接埠必須是 1 到 65535 之間的數字。");
        QTest::newRow("unknown scheme") << QStringLiteral("http://pop.example.com")
                                        << QStringLiteral("不支援的通訊協定「http」：請用 pop3://、pop3s://、imap:// 或 imaps://。");
    }
    void serverMustRead()
    {
        QFETCH(QString, server);
        QFETCH(QString, message);
        CAccountPropertySheet sheet(QStringLiteral("新增帳號"), m_prompts);
        // A non-empty server stops Run from filling in its own, and the typed text then replaces
        // it, so the empty row really tests an empty field.
        sheet.Page().m_strServer = QStringLiteral("placeholder");
        bool stayedOpen = false;
        const int result = Run(sheet, [&](CAccountPropertySheet& s) {
            Field(s, "server")->setText(server);
            Click(s, "ok");
            stayedOpen = s.isVisible();
            if (stayedOpen) {
                QCOMPARE(s.focusWidget(), Field(s, "server")); // the field to fix has the focus
                Click(s, "cancel");
            }
        });
        QCOMPARE(result == QDialog::Accepted, message.isEmpty());
        QCOMPARE(stayedOpen, !message.isEmpty());
        if (message.isEmpty()) {
            QVERIFY(m_prompts.asked.isEmpty());
            QCOMPARE(sheet.Page().m_strServer, server); // kept as typed
        } else {
            QCOMPARE(m_prompts.asked.size(), 1);
            QCOMPARE(m_prompts.asked[0].text, message);
        }
    }

    // What the server text says shows in the server field and the controls;
    // what the controls say is written back into the one text.
    void serverControls_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("host");     // in the server field
        QTest::addColumn<int>("security");     // index: 自動, SSL/TLS, 不加密
        QTest::addColumn<QString>("port");     // in the port field
        QTest::addColumn<bool>("apop");
        QTest::addColumn<QString>("typed");    // typed into the server field, or empty
        QTest::addColumn<int>("chooseSecurity"); // then chosen, or -1
        QTest::addColumn<QString>("setPort");  // then typed into the port field, or "-"
        QTest::addColumn<QString>("written");
        // Each row checks what the stored text shows in the controls, makes optional edits, and
        // then checks the text written back.
        QTest::newRow("plain host") << "pop.example.com" << "pop.example.com" << 0 << "" << false << "" << -1 << "-"
                                    << "pop.example.com";
        QTest::newRow("pop3s URL") << "pop3s://pop.example.com" << "pop.example.com" << 1 << "" << false << "" << -1
                                   << "-" << "pop3s://pop.example.com";
        QTest::newRow("host and port") << "pop.example.com:1110" << "pop.example.com" << 0 << "1110" << false << ""
                                       << -1 << "-" << "pop.example.com:1110";
        QTest::newRow("no encryption, APOP") << "pop3+plain://;AUTH=+APOP@old.example.com" << "old.example.com" << 2
                                             << "" << true << "" << -1 << "-"
                                             << "pop3+plain://;AUTH=+APOP@old.example.com";
        QTest::newRow("choose SSL/TLS") << "pop.example.com" << "pop.example.com" << 0 << "" << false << "" << 1
                                        << "-" << "pop3s://pop.example.com";
        // Port 995 is the default for SSL/TLS, so it is left out of the written text.
        QTest::newRow("its own port is no port") << "pop.example.com" << "pop.example.com" << 0 << "" << false << ""
                                                 << 1 << "995" << "pop3s://pop.example.com";
        // The scheme is written back in lowercase, and the non-default port 2995 stays in the
        // text.
        QTest::newRow("typed URL moves into the controls")
            << "old.example.com" << "old.example.com" << 0 << "" << false << "POP3S://new.example.com:2995" << -1 << "-"
            << "pop3s://new.example.com:2995";
        // Port 995 with no scheme selects SSL/TLS, and then the port itself is dropped.
        QTest::newRow("typed port 995 means TLS") << "x.example.com" << "x.example.com" << 0 << "" << false
                                                  << "mail.example.com:995" << -1 << "-" << "pop3s://mail.example.com";
        // The server field shows the IPv6 host without brackets, and the brackets come back in the
        // written text.
        QTest::newRow("IPv6 with a port") << "[::1]:1110" << "::1" << 0 << "1110" << false << "" << -1 << "-"
                                          << "[::1]:1110";
    }
    void serverControls()
    {
        QFETCH(QString, stored);
        QFETCH(QString, host);
        QFETCH(int, security);
        QFETCH(QString, port);
        QFETCH(bool, apop);
        QFETCH(QString, typed);
        QFETCH(int, chooseSecurity);
        QFETCH(QString, setPort);
        QFETCH(QString, written);
        CAccountPropertySheet sheet(QStringLiteral("帳號設定"), m_prompts);
        sheet.Page().m_strServer = stored;
        const int result = Run(sheet, [&](CAccountPropertySheet& s) {
            auto* combo = s.findChild<QComboBox*>(QStringLiteral("security"));
            auto* check = s.findChild<QCheckBox*>(QStringLiteral("apop"));
            QCOMPARE(Field(s, "server")->text(), host);
            QCOMPARE(combo->currentIndex(), security);
            QCOMPARE(Field(s, "port")->text(), port);
            QCOMPARE(check->isChecked(), apop);
            if (!typed.isEmpty()) {
                Field(s, "server")->setFocus();
                Field(s, "server")->setText(typed);
                // Moving the focus out of the server field is what splits a typed URL into the
                // controls.
                Field(s, "timeout")->setFocus(); // leaving the field shows the URL in the controls
                // The expected host comes from ParseServerText, so the field must hold only the
                // host part of the URL.
                CServerAddress address;
                QVERIFY(ParseServerText(typed, address));
                QCOMPARE(Field(s, "server")->text(), address.host);
            }
            if (chooseSecurity >= 0)
                combo->setCurrentIndex(chooseSecurity);
            if (setPort != QStringLiteral("-"))
                Field(s, "port")->setText(setPort);
            Click(s, "ok");
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(sheet.Page().m_strServer, written);
    }

    // The protocol beside the security: read from the stored text or a
    // typed URL, chosen by hand, written back with its scheme; APOP is
    // offered for POP3 only, where spam goes for IMAP only.
    void protocolControl_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("protocol"); // shown: POP3, IMAP
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("choose");   // then chosen, or -1
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("spamShown");  // Junk, Trash, Delete
        QTest::addColumn<int>("spamChosen"); // or -1
        // The spam index is 0 Junk, 1 Trash and 2 Delete. Junk is written with no SPAM part, so
        // choosing it again removes one that was stored.
        QTest::newRow("stored IMAP over TLS") << "imaps://mail.example.com" << 1 << "" << -1 << "imaps://mail.example.com"
                                              << 0 << -1;
        QTest::newRow("choose IMAP") << "mail.example.com" << 0 << "" << 1 << "imap://mail.example.com" << 0 << -1;
        // Switching to POP3 drops the scheme and the SPAM part but keeps port 1143.
        QTest::newRow("back to POP3") << "imap://mail.example.com:1143/;SPAM=DELETE" << 1 << "" << 0
                                      << "mail.example.com:1143" << 2 << -1;
        // A typed lowercase "spam=trash" is written as "SPAM=TRASH".
        QTest::newRow("typed URL") << "pop.example.com" << 0 << "imap+plain://old.example.com/;spam=trash" << -1
                                   << "imap+plain://old.example.com/;SPAM=TRASH" << 0 << -1;
        QTest::newRow("typed port 993") << "pop.example.com" << 0 << "mail.example.com:993" << -1
                                        << "imaps://mail.example.com" << 0 << -1;
        // Choosing IMAP drops the APOP setting from the written text.
        QTest::newRow("APOP goes with IMAP") << "pop3://;AUTH=+APOP@mail.example.com" << 0 << "" << 1
                                             << "imap://mail.example.com" << 0 << -1;
        QTest::newRow("spam to Trash") << "imaps://mail.example.com" << 1 << "" << -1
                                       << "imaps://mail.example.com/;SPAM=TRASH" << 0 << 1;
        QTest::newRow("stored Trash, back to Junk") << "imaps://mail.example.com/;SPAM=TRASH" << 1 << "" << -1
                                                    << "imaps://mail.example.com" << 1 << 0;
    }
    void protocolControl()
    {
        QFETCH(QString, stored);
        QFETCH(int, protocol);
        QFETCH(QString, typed);
        QFETCH(int, choose);
        QFETCH(QString, written);
        QFETCH(int, spamShown);
        QFETCH(int, spamChosen);
        CAccountPropertySheet sheet(QStringLiteral("帳號設定"), m_prompts);
        sheet.Page().m_strServer = stored;
        const int result = Run(sheet, [&](CAccountPropertySheet& s) {
            auto* combo = s.findChild<QComboBox*>(QStringLiteral("protocol"));
            auto* apop = s.findChild<QCheckBox*>(QStringLiteral("apop"));
            auto* spam = s.findChild<QComboBox*>(QStringLiteral("spamAction"));
            QCOMPARE(combo->currentIndex(), protocol);
            QCOMPARE(spam->currentIndex(), spamShown);
            if (spamChosen >= 0)
                spam->setCurrentIndex(spamChosen);
            if (!typed.isEmpty()) {
                Field(s, "server")->setFocus();
                Field(s, "server")->setText(typed);
                Field(s, "timeout")->setFocus();
                QCOMPARE(combo->currentIndex(), 1);
            }
            if (choose >= 0)
                combo->setCurrentIndex(choose);
            const bool imap = combo->currentIndex() == 1;
            QCOMPARE(apop->isEnabled(), !imap);
            QCOMPARE(spam->isEnabled(), imap);
            // The port field's placeholder shows the default port for the current protocol and
            // security: 993 or 143 for IMAP, 995 or 110 for POP3.
            QCOMPARE(Field(s, "port")->placeholderText(),
                     imap ? (s.findChild<QComboBox*>(QStringLiteral("security"))->currentIndex() == 1 ? "993" : "143")
                          : (s.findChild<QComboBox*>(QStringLiteral("security"))->currentIndex() == 1 ? "995" : "110"));
            Click(s, "ok");
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(sheet.Page().m_strServer, written);
    }

    // Server, user and password are stored scrambled. Loading them and storing again with the same
    // scrambler must give an account equal to the one stored.
    void storedAccountRoundTrip()
    {
        const CPasswordScrambler scrambler;
        CPop3Account stored;
        stored.m_strName = QStringLiteral("公司信箱");
        stored.m_strServer = scrambler.EncodeText(QStringLiteral("pop.example.com"));
        stored.m_strUser = scrambler.EncodeText(QStringLiteral("wang"));
        stored.m_strPassword = scrambler.EncodeText(QStringLiteral("s3cret!x"));
        stored.m_nTimeout = 30;
        stored.m_nIcon = 4;

        CAccountPropertySheet sheet(QStringLiteral("帳號設定"), m_prompts);
        LoadAccountPage(sheet.Page(), stored, scrambler);
        // The page keeps a mask of stars, and the password field shows that mask instead of the
        // password.
        QCOMPARE(sheet.Page().m_strPasswordMask, QStringLiteral("********"));
        Run(sheet, [](CAccountPropertySheet& s) {
            QCOMPARE(Field(s, "password")->displayText(), QStringLiteral("********"));
            QCOMPARE(Field(s, "server")->text(), QStringLiteral("pop.example.com"));
            QCOMPARE(Field(s, "name")->text(), QStringLiteral("公司信箱"));
            Click(s, "ok");
        });
        CPop3Account saved;
        StoreAccountPage(sheet.Page(), saved, scrambler);
        QCOMPARE(saved, stored);
    }

    void typedPasswordIsWhatIsSaved_data()
    {
        QTest::addColumn<QString>("typed");
        // A password made partly of stars must not be taken for the mask. A character outside the
        // BMP must be kept as one character.
        QTest::newRow("with stars") << QStringLiteral("*a**b*");
        QTest::newRow("outside the BMP") << QStringLiteral("p😀ss");
        QTest::newRow("Chinese") << QStringLiteral("密碼123");
    }
    void typedPasswordIsWhatIsSaved()
    {
        QFETCH(QString, typed);
        const CPasswordScrambler scrambler;
        CAccountPropertySheet sheet(QStringLiteral("新增帳號"), m_prompts);
        Run(sheet, [&](CAccountPropertySheet& s) {
            QLineEdit* field = Field(s, "password");
            field->setFocus();
            for (qsizetype i = 0; i < typed.size(); ++i) {
                // A high surrogate starts a two-unit pair, so both units go in one key event, and
                // i then skips past the low surrogate.
                const qsizetype length = typed[i].isHighSurrogate() ? 2 : 1;
                QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, typed.mid(i, length), Qt::NoModifier);
                i += length - 1;
            }
            // A typing slip, rubbed out again.
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QStringLiteral("*"), Qt::NoModifier);
            // Backspace removes the star, so the field again holds exactly the typed text.
            QTest::keyClick(field, Qt::Key_Backspace);
            Click(s, "ok");
        });
        CPop3Account saved;
        StoreAccountPage(sheet.Page(), saved, scrambler);
        // What is saved must decode back to exactly the typed text.
        QCOMPARE(scrambler.DecodeText(saved.m_strPassword), typed);
    }

    void untouchedFieldsKeepTheirStoredBytes()
    {
        // Written in code page 950 by an older program; the password ends in
        // a lone lead byte that no decoding can give back.
        const CPasswordScrambler scrambler;
        CPop3Account stored;
        stored.m_strServer = scrambler.EncodeText(QStringLiteral("pop.example.com"));
        // User and password are scrambled straight from raw bytes, not through EncodeText.
        stored.m_strUser = scrambler.Encode(QByteArray::fromHex("b169a4e5"));
        stored.m_strPassword = scrambler.Encode(QByteArray::fromHex("a4a4a4e561a4"));
        CAccountPropertySheet sheet(QStringLiteral("帳號設定"), m_prompts);
        LoadAccountPage(sheet.Page(), stored, scrambler);
        Run(sheet, [](CAccountPropertySheet& s) {
            Field(s, "name")->setText(QStringLiteral("renamed"));
            Click(s, "ok");
        });
        // Only the name is edited. User and password must keep their stored scrambled bytes,
        // because a decode and re-encode could not give those bytes back.
        CPop3Account saved = stored;
        StoreAccountPage(sheet.Page(), saved, scrambler);
        QCOMPARE(saved.m_strName, QStringLiteral("renamed"));
        QCOMPARE(saved.m_strUser, stored.m_strUser);
        QCOMPARE(saved.m_strPassword, stored.m_strPassword);
    }

    void tabReachesEveryField()
    {
        CAccountPropertySheet sheet(QStringLiteral("新增帳號"), m_prompts);
        QStringList visited;
        Run(sheet, [&](CAccountPropertySheet& s) {
            Field(s, "name")->setFocus();
            // Twelve Tab presses are more than the nine fields compared, so the whole order is
            // recorded even though the arrow names are removed afterwards.
            for (int i = 0; i < 12; ++i) {
                visited << s.focusWidget()->objectName();
                QTest::keyClick(s.focusWidget(), Qt::Key_Tab);
            }
            Click(s, "cancel");
        });
        // The picture arrows are buttons that take no keyboard focus here.
        visited.removeAll(QStringLiteral("pictureUp"));
        visited.removeAll(QStringLiteral("pictureDown"));
        QCOMPARE(visited.mid(0, 9),
                 (QStringList{"name", "server", "protocol", "security", "port", "apop", "timeout", "user", "password"}));
    }

    // Cancel leaves the page's members as they were, because the typed name is written back only
    // on OK.
    void cancelKeepsTheMembers()
    {
        CAccountPropertySheet sheet(QStringLiteral("帳號設定"), m_prompts);
        sheet.Page().m_strName = QStringLiteral("before");
        const int result = Run(sheet, [](CAccountPropertySheet& s) {
            Field(s, "name")->setText(QStringLiteral("after"));
            Click(s, "cancel");
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(sheet.Page().m_strName, QStringLiteral("before"));
    }
};

// A full application object is created, which the widgets need.
QTEST_MAIN(TestAccountPage)
#include "tst_accountpage.moc"
