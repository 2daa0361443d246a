/*
 * Tests the three rule-list dialogs (subject, black and safe) that share CRuleListDialog, plus the
 * one-line CInputDialog they open. Each test fills m_arrList, runs the dialog modally through Run
 * and acts inside it through a CModalGuard callback. A nested prompt is answered by
 * AnswerNextPrompt, which must be queued before pressing the button that opens it, because that
 * press blocks in the prompt's own exec. Results are read from m_arrList after exec returns: OK
 * writes the edited rows back, while Escape leaves the caller's list as it was. The blacklist's
 * single selection changes what delete and Ctrl+A remove.
 */
#include "dialogs/InputDialog.h"
#include "dialogs/RuleListDialogs.h"

#include "ModalGuard.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

// Any kind other than "subject" or "black" gives the safe list.
std::unique_ptr<CRuleListDialog> Make(const QString& kind)
{
    if (kind == QLatin1String("subject"))
        return std::make_unique<CSubjectListDialog>();
    if (kind == QLatin1String("black"))
        return std::make_unique<CBlackListDialog>();
    return std::make_unique<CSafeListDialog>();
}

// Shows the dialog with `texts`, runs `act` while it is open, returns the result.
int Run(CRuleListDialog& dialog, const QStringList& texts, std::function<void(CRuleListDialog&)> act)
{
    // The texts go in after construction and before exec, so the rows come from m_arrList as it
    // stands when the dialog is shown.
    dialog.m_arrList = texts;
    // act is copied into the guard; dialog is captured by reference and stays alive because exec
    // below does not return until the callback has closed it.
    CModalGuard guard([&dialog, act](QWidget*) { act(dialog); });
    return dialog.exec();
}

QTreeWidget* List(CRuleListDialog& dialog)
{
    // Returns null when no child is named "list"; every caller dereferences the result.
    return dialog.findChild<QTreeWidget*>(QStringLiteral("list"));
}

void Press(CRuleListDialog& dialog, const char* button)
{
    // A button name that matches no child gives a null widget to the click.
    QTest::mouseClick(dialog.findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
}

void Select(CRuleListDialog& dialog, std::initializer_list<int> rows)
{
    // Clearing first makes the given rows the whole selection, so an empty list leaves nothing
    // selected; each row index must exist, or topLevelItem returns null.
    List(dialog)->clearSelection();
    for (int row : rows)
        List(dialog)->topLevelItem(row)->setSelected(true);
}

// Answers the next one-line prompt with `value` (or cancels), noting what it showed.
struct PromptSeen
{
    // opened stays false when no CInputDialog was the active modal widget at the moment the timer
    // fired.
    bool opened = false;
    QString title, prompt, value;
};
void AnswerNextPrompt(PromptSeen& seen, const QString& value, bool ok = true)
{
    // A zero-delay timer runs at the next event-loop pass, which is inside the prompt's exec
    // started by the following press; seen is captured by reference, so it must outlive that
    // press.
    QTimer::singleShot(0, [&seen, value, ok]() {
        auto* prompt = qobject_cast<CInputDialog*>(QApplication::activeModalWidget());
        if (!prompt)
            return;
        seen.opened = true;
        seen.title = prompt->windowTitle();
        // The label and line edit are read before the new text is written, so value records the
        // prefill: empty for add, the selected row for edit.
        seen.prompt = prompt->findChild<QLabel*>(QStringLiteral("prompt"))->text();
        seen.value = prompt->findChild<QLineEdit*>(QStringLiteral("value"))->text();
        prompt->findChild<QLineEdit*>(QStringLiteral("value"))->setText(value);
        // Accepting commits the written value; with ok false the prompt is rejected and nothing is
        // added or changed.
        ok ? prompt->accept() : prompt->reject();
    });
}

} // namespace

class TestRuleListDialogs : public QObject
{
    Q_OBJECT

private slots:
    void captionsAndColumns_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("maximize");
        QTest::newRow("subject") << "subject" << QStringLiteral("郵件過濾") << QStringLiteral("封鎖的郵件主旨") << true;
        QTest::newRow("black") << "black" << QStringLiteral("黑名單") << QStringLiteral("郵件帳號或網域名稱") << true;
        QTest::newRow("safe") << "safe" << QStringLiteral("安全名單") << QStringLiteral("郵件帳號或網域名稱") << false;
    }
    void captionsAndColumns()
    {
        QFETCH(QString, kind);
        QFETCH(QString, caption);
        QFETCH(QString, column);
        QFETCH(bool, maximize);
        auto dialog = Make(kind);
        QCOMPARE(dialog->windowTitle(), caption);
        QCOMPARE(List(*dialog)->headerItem()->text(0), column);
        // Only the subject and black lists offer a maximize button, and none of the three has a
        // cancel button.
        QCOMPARE(bool(dialog->windowFlags() & Qt::WindowMaximizeButtonHint), maximize);
        QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("cancel")));
    }

    void okHandsBackTheSameTextsInOrder()
    {
        // Duplicates, an empty string, case variants and padded spaces must all come back from OK
        // unchanged and in order.
        const QStringList texts{"b@x", "  Spaced  ", "a@x", "", "A@X", "b@x"};
        for (const char* kind : {"subject", "black", "safe"}) {
            auto dialog = Make(QLatin1String(kind));
            QCOMPARE(Run(*dialog, texts, [](CRuleListDialog& d) { Press(d, "ok"); }), int(QDialog::Accepted));
            QCOMPARE(dialog->m_arrList, texts);
        }
    }

    void addKeepsDuplicatesEmptiesCaseAndSpaces()
    {
        auto dialog = Make(QStringLiteral("subject"));
        PromptSeen first, second, third;
        // Each AnswerNextPrompt is queued right before its own add press, so each timer fires
        // inside the prompt that press opens.
        Run(*dialog, {"Free"}, [&](CRuleListDialog& d) {
            AnswerNextPrompt(first, QStringLiteral("Free"));
            Press(d, "add");
            AnswerNextPrompt(second, QString());
            Press(d, "add");
            AnswerNextPrompt(third, QStringLiteral("  MiXed  "));
            Press(d, "add");
            Press(d, "ok");
        });
        QCOMPARE(first.title, QStringLiteral("新增封鎖主旨"));
        QCOMPARE(first.prompt, QStringLiteral("封鎖主旨包含以下內容的郵件:"));
        QCOMPARE(first.value, QString());
        // Adds append at the end: starting from {"Free"}, the answers Free, empty and "  MiXed  "
        // give four rows, keeping both the duplicate and the empty one.
        QCOMPARE(dialog->m_arrList, (QStringList{"Free", "Free", "", "  MiXed  "}));
    }

    void addAndEditPromptsOfTheAddressLists()
    {
        auto dialog = Make(QStringLiteral("black"));
        PromptSeen add, edit;
        // Edit replaces in place: selecting row 1 ("b@x") and answering "B@Y" yields a@x, B@Y,
        // followed by c@x, which the add appended.
        Run(*dialog, {"a@x", "b@x"}, [&](CRuleListDialog& d) {
            AnswerNextPrompt(add, QStringLiteral("c@x"));
            Press(d, "add");
            Select(d, {1});
            AnswerNextPrompt(edit, QStringLiteral("B@Y"));
            Press(d, "edit");
            Press(d, "ok");
        });
        QCOMPARE(add.title, QStringLiteral("新增郵件帳號或網域名稱"));
        QCOMPARE(add.prompt, QStringLiteral("輸入郵件帳號或網域名稱"));
        QCOMPARE(edit.title, QStringLiteral("編輯郵件帳號或網域名稱"));
        QCOMPARE(edit.prompt, QStringLiteral("輸入郵件帳號或網域名稱"));
        QCOMPARE(edit.value, QStringLiteral("b@x"));
        QCOMPARE(dialog->m_arrList, (QStringList{"a@x", "B@Y", "c@x"}));
    }

    void editWithoutSelectionOpensNothing()
    {
        auto dialog = Make(QStringLiteral("safe"));
        PromptSeen seen;
        Run(*dialog, {"a@x"}, [&](CRuleListDialog& d) {
            Select(d, {});
            // With nothing selected, edit opens no prompt, so the queued answer finds no
            // CInputDialog and returns without setting opened.
            AnswerNextPrompt(seen, QStringLiteral("changed"));
            Press(d, "edit");
            Press(d, "ok");
        });
        QVERIFY(!seen.opened);
        QCOMPARE(dialog->m_arrList, QStringList{"a@x"});
    }

    void deleteManyOrOne_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("subject removes every selected row") << "subject" << QStringList{"a", "e"};
        // The subject list selects rows 1 to 3 (b, c, d) and removes all of them, leaving a and e;
        // the blacklist selects only b and removes it.
        QTest::newRow("blacklist removes the first selected") << "black" << QStringList{"a", "c", "d", "e"};
    }
    void deleteManyOrOne()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, left);
        auto dialog = Make(kind);
        Run(*dialog, {"a", "b", "c", "d", "e"}, [](CRuleListDialog& d) {
            // The blacklist keeps one selected row; the subject list keeps three.
            if (List(d)->selectionMode() == QAbstractItemView::SingleSelection)
                Select(d, {1});
            else
                Select(d, {1, 2, 3});
            Press(d, "delete");
            Press(d, "ok");
        });
        QCOMPARE(dialog->m_arrList, left);
    }

    void ctrlAThenDelete_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("subject: empties the list") << "subject" << QStringList{};
        // After Ctrl+A, the blacklist is expected to have only its last row selected, so delete
        // removes just "c".
        QTest::newRow("blacklist: removes the last row only") << "black" << QStringList{"a", "b"};
    }
    void ctrlAThenDelete()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, left);
        auto dialog = Make(kind);
        Run(*dialog, {"a", "b", "c"}, [](CRuleListDialog& d) {
            List(d)->setFocus();
            QTest::keyClick(List(d), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(List(d), Qt::Key_Delete);
            Press(d, "ok");
        });
        QCOMPARE(dialog->m_arrList, left);
    }

    void plainAIsSwallowed()
    {
        auto dialog = Make(QStringLiteral("black"));
        // A plain A key must not move the selection by keyboard search to "apple"; the selected
        // row stays "x".
        Run(*dialog, {"x", "apple"}, [](CRuleListDialog& d) {
            Select(d, {0});
            QTest::keyClick(List(d), Qt::Key_A);
            QCOMPARE(List(d)->selectedItems().size(), 1);
            QCOMPARE(List(d)->selectedItems().first()->text(0), QStringLiteral("x"));
            Press(d, "ok");
        });
    }

    void insertWhileAButtonHasFocusAdds()
    {
        auto dialog = Make(QStringLiteral("safe"));
        PromptSeen seen;
        Run(*dialog, {}, [&](CRuleListDialog& d) {
            auto* ok = d.findChild<QPushButton*>(QStringLiteral("ok"));
            ok->setFocus();
            AnswerNextPrompt(seen, QStringLiteral("friend@x"));
            // Insert pressed while OK has focus must still open the add prompt, not only when the
            // list has focus.
            QTest::keyClick(ok, Qt::Key_Insert);
            Press(d, "ok");
        });
        QVERIFY(seen.opened);
        QCOMPARE(dialog->m_arrList, QStringList{"friend@x"});
    }

    void escapeLeavesTheCallersList()
    {
        auto dialog = Make(QStringLiteral("subject"));
        PromptSeen seen;
        // An add and a delete are made first, then Escape on the list rejects the whole dialog.
        const int result = Run(*dialog, {"keep"}, [&](CRuleListDialog& d) {
            AnswerNextPrompt(seen, QStringLiteral("new"));
            Press(d, "add");
            Select(d, {0});
            Press(d, "delete");
            QTest::keyClick(List(d), Qt::Key_Escape);
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(dialog->m_arrList, QStringList{"keep"}); // the copy, untouched by the edits
    }

    void inputDialogDefaults()
    {
        CInputDialog dialog;
        QString title, prompt;
        // The guard fires for the input dialog's own exec; reading the title and prompt before
        // setting the text shows the defaults of a CInputDialog made with no arguments.
        const auto guard = std::make_unique<CModalGuard>([&](QWidget* modal) {
            title = modal->windowTitle();
            prompt = modal->findChild<QLabel*>(QStringLiteral("prompt"))->text();
            // Typed spaces are kept as they are.
            modal->findChild<QLineEdit*>(QStringLiteral("value"))->setText(QStringLiteral("  Mixed Case  "));
            qobject_cast<QDialog*>(modal)->accept();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(title, QStringLiteral("新增郵件帳號或網域名稱"));
        QCOMPARE(prompt, QStringLiteral("輸入郵件帳號或網域名稱"));
        // m_strValue holds the typed text untrimmed.
        QCOMPARE(dialog.m_strValue, QStringLiteral("  Mixed Case  "));
    }
};

QTEST_MAIN(TestRuleListDialogs)
#include "tst_rulelistdialogs.moc"
