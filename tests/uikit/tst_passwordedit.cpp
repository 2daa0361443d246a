/*
 * Drives CPasswordEdit through key events and its edit actions. It checks that GetHiddenText holds
 * what was typed while the field shows nothing but stars. Each test builds a fresh edit, and init
 * first resets the clipboard, so the clipboard test can tell whether anything was written to it.
 */
#include "uikit/PasswordEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

namespace {

// Types one character the way a keyboard or input method delivers it, also
// where it lies outside the BMP (keyClicks takes Latin-1 only).
void TypeText(QWidget* widget, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate followed by another unit is sent together as one event. "x😀y" thus
        // gives three events: x, the two-unit emoji, and y. A high surrogate at the very end goes
        // alone.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, length), Qt::NoModifier);
        // Skips the low surrogate already sent with its high surrogate.
        i += length - 1;
    }
}

} // namespace

class TestPasswordEdit : public QObject
{
    Q_OBJECT

private slots:
    void init() { QApplication::clipboard()->setText(QStringLiteral("clipboard before")); }

    // Each row types, then edits; the password is always what was typed,
    // whatever the field shows.
    void editsKeepThePassword_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << QStringLiteral("pa55") << QStringLiteral("pa55");
        QTest::newRow("a typed star is a character") << QStringLiteral("a*b**") << QStringLiteral("a*b**");
        QTest::newRow("only stars") << QStringLiteral("***") << QStringLiteral("***");
        QTest::newRow("outside the BMP") << QStringLiteral("x😀y") << QStringLiteral("x😀y");
        QTest::newRow("Chinese") << QStringLiteral("密碼") << QStringLiteral("密碼");
    }
    void editsKeepThePassword()
    {
        QFETCH(QString, typed);
        QFETCH(QString, password);
        CPasswordEdit edit;
        edit.show();
        // Key events are sent only after the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        TypeText(&edit, typed);
        QCOMPARE(edit.GetHiddenText(), password);
        // The last typed character must not appear in the field, unless it is a star, which the
        // field shows anyway.
        QVERIFY(!edit.displayText().contains(password.back()) || password.back() == u'*');
        // Only the shown characters are checked; the shown length is not compared with the typed
        // length.
        QCOMPARE(edit.displayText(), QString(edit.displayText().size(), u'*'));
    }

    void undoAndRedoStayInStep()
    {
        CPasswordEdit edit;
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        TypeText(&edit, QStringLiteral("abc"));
        // The cursor sits after 'a', so the typed star goes in at position 1 and is kept as an
        // ordinary character.
        edit.setCursorPosition(1);
        TypeText(&edit, QStringLiteral("*"));
        QCOMPARE(edit.GetHiddenText(), QStringLiteral("a*bc"));
        // Backspace removes the star before the cursor, and Delete removes the 'b' after it: a*bc,
        // then abc, then ac.
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QTest::keyClick(&edit, Qt::Key_Delete);
        QCOMPARE(edit.GetHiddenText(), QStringLiteral("ac"));
        QCOMPARE(edit.displayText(), QStringLiteral("**"));
        // A password field's undo clears it: shown and real text both go.
        edit.undo();
        QCOMPARE(edit.GetHiddenText(), QString());
        QCOMPARE(edit.displayText(), QString());
        edit.redo();
        // After redo, only the match between shown stars and hidden length is checked, not the
        // hidden text itself.
        QCOMPARE(edit.displayText(), QString(edit.GetHiddenText().size(), u'*'));
        TypeText(&edit, QStringLiteral("n*w"));
        // The new text lands at the end, whatever redo restored before it.
        QCOMPARE(edit.GetHiddenText().right(3), QStringLiteral("n*w"));
        QCOMPARE(edit.displayText(), QString(edit.GetHiddenText().size(), u'*'));
    }

    void theClipboardNeverGetsThePassword()
    {
        CPasswordEdit edit;
        edit.SetHiddenText(QStringLiteral("secret12"));
        // Eight characters show as eight stars, even though the field is never shown on screen.
        QCOMPARE(edit.displayText(), QStringLiteral("********"));
        edit.selectAll();
        edit.copy();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("clipboard before"));
        QCOMPARE(edit.GetHiddenText(), QStringLiteral("secret12"));
        edit.cut(); // removes the text, but keeps it off the clipboard
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("clipboard before"));

        // Pasting into it works.
        QApplication::clipboard()->setText(QStringLiteral("Long-Pass-Phrase-That-Is-Wider-Than-The-Field-1234567890"));
        edit.selectAll();
        // Pasting over the whole selection replaces the hidden text with the clipboard's, which is
        // longer than the field is wide.
        edit.paste();
        QCOMPARE(edit.GetHiddenText(), QStringLiteral("Long-Pass-Phrase-That-Is-Wider-Than-The-Field-1234567890"));
    }
};

QTEST_MAIN(TestPasswordEdit)
#include "tst_passwordedit.moc"
