// The questions the program puts, as real message boxes: their buttons in
// the interface's language, the answer the one clicked.
#include "uikit/MessageBoxPrompts.h"

#include "ModalGuard.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

// Each case runs a real prompt while a modal guard reads the box's buttons and clicks one, so no
// person is needed.
class TestMessageBoxPrompts : public QObject
{
    Q_OBJECT

    // The boxes' button texts, in the order they show, after clicking `click`.
    static QStringList Ask(bool yesNo, QMessageBox::StandardButton click, bool& answer)
    {
        QStringList texts;
        // The guard's callback receives the modal widget, which has to be a QMessageBox. Sorting
        // the texts makes the comparison independent of the order the platform lays the buttons
        // out in.
        CModalGuard guard([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            for (QAbstractButton* button : box->buttons())
                texts << button->text();
            texts.sort();
            // The click closes the box, so the AskYesNo or AskOkCancel call below returns with
            // that button's answer.
            box->button(click)->click();
        });
        CMessageBoxPrompts prompts;
        answer = yesNo ? prompts.AskYesNo(QStringLiteral("要刪除嗎？"), QString(), IPrompts::Icon::Question)
                       : prompts.AskOkCancel(QStringLiteral("仍要結束程式嗎？"), QString(), IPrompts::Icon::Exclamation);
        return texts;
    }

private slots:
    void buttonsSpeakChineseAndAnswer_data()
    {
        QTest::addColumn<bool>("yesNo");
        QTest::addColumn<int>("click");
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << true << int(QMessageBox::No) << false;
        QTest::newRow("ok") << false << int(QMessageBox::Ok) << true;
        QTest::newRow("cancel") << false << int(QMessageBox::Cancel) << false;
    }
    void buttonsSpeakChineseAndAnswer()
    {
        QFETCH(bool, yesNo);
        QFETCH(int, click);
        QFETCH(bool, answer);
        // Starting from the opposite of the expected answer means a passing comparison can only
        // come from the prompt's return value.
        bool answered = !answer;
        const QStringList texts = Ask(yesNo, QMessageBox::StandardButton(click), answered);
        QCOMPARE(answered, answer);
        // Yes and No are expected with mnemonics (&N, &Y); OK and Cancel are expected without.
        QStringList expected = yesNo ? QStringList{QStringLiteral("否(&N)"), QStringLiteral("是(&Y)")}
                                     : QStringList{QStringLiteral("取消"), QStringLiteral("確定")};
        expected.sort();
        QCOMPARE(texts, expected);
    }
};

QTEST_MAIN(TestMessageBoxPrompts)
#include "tst_messageboxprompts.moc"
