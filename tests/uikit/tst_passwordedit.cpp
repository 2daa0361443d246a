#include "uikit/PasswordEdit.h"
#include "uikit/PasswordMask.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

class TestPasswordEdit : public QObject
{
    Q_OBJECT

private slots:
    // One edit of the shown text at a time, as the field reports it.
    void rule_data()
    {
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<QString>("shown");  // the field's text after the edit
        QTest::addColumn<int>("caret");      // caret (selection start) after the edit
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("newCaret");
        QTest::newRow("type into empty") << "" << "abc" << 3 << "abc" << 3;
        QTest::newRow("type in the middle") << "abcd" << "**x**" << 3 << "abxcd" << 5;
        QTest::newRow("replace a selection") << "abcd" << "*x*" << 2 << "axd" << 3;
        QTest::newRow("backspace at the end") << "abcd" << "***" << 3 << "abc" << 3;
        QTest::newRow("delete in the middle") << "abcd" << "***" << 1 << "acd" << 1;
        QTest::newRow("paste several") << "ab" << "*xyz*" << 4 << "axyzb" << 5;
        QTest::newRow("paste at the end") << "ab" << "**xyz" << 5 << "abxyz" << 5;
        QTest::newRow("replace all") << "abcd" << "q" << 1 << "q" << 1;
        QTest::newRow("cut everything") << "abcd" << "" << 0 << "" << 0;
        QTest::newRow("typed star is dropped") << "ab" << "***" << 3 << "ab" << -1;
    }
    void rule()
    {
        QFETCH(QString, hidden);
        QFETCH(QString, shown);
        QFETCH(int, caret);
        QFETCH(QString, result);
        QFETCH(int, newCaret);
        const MaskedEdit edit = ApplyMaskedEdit(shown, caret, hidden, int(hidden.size()));
        QCOMPARE(edit.hidden, result);
        QCOMPARE(edit.caret, newCaret);
        if (newCaret >= 0)
            QCOMPARE(edit.shown, int(result.size()));
    }

    void unchangedTextChangesNothing()
    {
        const MaskedEdit edit = ApplyMaskedEdit(QStringLiteral("********"), 8, QStringLiteral("secret12"), 8);
        QCOMPARE(edit.caret, -1);
        QCOMPARE(edit.hidden, QStringLiteral("secret12"));
    }

    void realKeysAndTheClipboard()
    {
        CPasswordEdit edit;
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QTest::keyClicks(&edit, "pa55");
        QCOMPARE(edit.text(), QStringLiteral("****"));
        QCOMPARE(edit.GetHiddenText(), QStringLiteral("pa55"));
        edit.setCursorPosition(2);
        QTest::keyClick(&edit, Qt::Key_X);
        QCOMPARE(edit.GetHiddenText(), QStringLiteral("pax55"));
        QCOMPARE(edit.cursorPosition(), 5);
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.GetHiddenText(), QStringLiteral("pax5"));
        edit.setCursorPosition(1);
        QTest::keyClick(&edit, Qt::Key_Delete);
        QCOMPARE(edit.GetHiddenText(), QStringLiteral("px5"));
        QCOMPARE(edit.cursorPosition(), 1);

        // What is copied is the mask, never the password.
        edit.selectAll();
        edit.copy();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("***"));
        QApplication::clipboard()->setText(QStringLiteral("Long-Pass-Phrase-That-Is-Wider-Than-The-Field-1234567890"));
        edit.selectAll();
        edit.paste();
        QCOMPARE(edit.GetHiddenText(), QStringLiteral("Long-Pass-Phrase-That-Is-Wider-Than-The-Field-1234567890"));
        QCOMPARE(edit.text(), QString(edit.GetHiddenText().size(), u'*'));

        edit.SetHiddenText(QStringLiteral("8charsxx"));
        QCOMPARE(edit.text(), QStringLiteral("********"));
        QCOMPARE(edit.GetHiddenText(), QStringLiteral("8charsxx"));
    }
};

QTEST_MAIN(TestPasswordEdit)
#include "tst_passwordedit.moc"
