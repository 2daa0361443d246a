/*
 * A resizable list editor shared by three rule lists, set apart only by the Texts each is built
 * with. exec() loads m_arrList into the tree. The buttons, double-click and keys then change only
 * the tree, and only accept() copies the rows back into m_arrList, so cancelling or closing leaves
 * the caller's list as it was. Add and Edit open a CInputDialog, while Delete and Ctrl+A follow
 * the single or extended selection mode.
 */
#include "dialogs/RuleListDialogs.h"

#include "dialogs/InputDialog.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Dialog units of the 8-point dialog font, in pixels.
QRect Dlu(int x, int y, int w, int h)
{
    // Integer scaling with truncation: x and widths by 6/4, y and heights by 13/8. For example,
    // 262 wide gives 262*6/4 = 393 and 129 high gives 1677/8 = 209.
    auto px = [](int units, int base, int div) { return units * base / div; };
    return QRect(px(x, 6, 4), px(y, 13, 8), px(w, 6, 4), px(h, 13, 8));
}

QPushButton* Button(const char* name, const QString& text, const QRect& where, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    // This object name is the key LayoutMap uses for the button.
    button->setObjectName(QLatin1String(name));
    button->setGeometry(where);
    return button;
}

} // namespace

CRuleListDialog::CRuleListDialog(const Texts& texts, QWidget* parent)
    : CResizableDialog(parent), m_texts(texts), m_pList(new QTreeWidget(this))
{
    setWindowTitle(texts.caption);
    setWindowIcon(QApplication::windowIcon());
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (texts.maximizeBox)
        flags |= Qt::WindowMaximizeButtonHint;
    // The flags are set in full, so the window has only the hints listed, plus a maximize button
    // when Texts asks for one.
    setWindowFlags(flags);

    const QRect client = Dlu(0, 0, 262, 129);
    resize(client.size());
    m_pList->setObjectName(QStringLiteral("list"));
    m_pList->setGeometry(Dlu(6, 6, 193, 115));
    m_pList->setColumnCount(1);
    m_pList->setHeaderLabels({texts.column});
    m_pList->setRootIsDecorated(false);
    m_pList->setSortingEnabled(false);
    m_pList->header()->setSectionsClickable(false);
    // Of the three lists, only the subject list has multiSelect set, and OnDelete and
    // SelectAllRows both depend on this.
    m_pList->setSelectionMode(texts.multiSelect ? QAbstractItemView::ExtendedSelection
                                                : QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The column fits its header: the list is still empty when it is sized.
    m_pList->header()->resizeSection(0, qMax(10, m_pList->header()->sectionSizeHint(0)));

    auto* add = Button("add", QStringLiteral("新增(&A)..."), Dlu(205, 6, 50, 14), this);
    auto* edit = Button("edit", QStringLiteral("編輯(&E)..."), Dlu(205, 24, 50, 14), this);
    auto* remove = Button("delete", QStringLiteral("刪除(&D)"), Dlu(205, 42, 50, 14), this);
    auto* ok = Button("ok", QStringLiteral("確定(&O)"), Dlu(205, 107, 50, 14), this);
    // Only OK may be the default button, so Enter accepts the dialog instead of pressing whichever
    // of Add, Edit or Delete has focus.
    ok->setDefault(true);
    for (QPushButton* button : {add, edit, remove})
        button->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, &CRuleListDialog::OnAdd);
    connect(edit, &QPushButton::clicked, this, &CRuleListDialog::OnEdit);
    connect(remove, &QPushButton::clicked, this, &CRuleListDialog::OnDelete);
    connect(ok, &QPushButton::clicked, this, &CRuleListDialog::accept);
    // A double-click edits the first selected row, which the click has just selected.
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, &CRuleListDialog::OnEdit);

    // Keys meant for any control pass here first.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

QList<LayoutMapEntry> CRuleListDialog::LayoutMap() const
{
    // The keys are the object names given to the children in the constructor.
    return {{"ok", kMoveX | kMoveY}, {"add", kMoveX}, {"delete", kMoveX}, {"edit", kMoveX},
            {"list", kStretchX | kStretchY}};
}

int CRuleListDialog::exec()
{
    // Cleared first so each exec() shows exactly m_arrList and no rows left from an earlier run.
    m_pList->clear();
    for (const QString& text : m_arrList)
        m_pList->addTopLevelItem(new QTreeWidgetItem({text}));
    InitLayout(true, true);
    return CResizableDialog::exec();
}

void CRuleListDialog::accept()
{
    // The tree's rows replace the list in order, including an empty row added by accepting an
    // empty prompt.
    m_arrList.clear();
    for (int row = 0; row < m_pList->topLevelItemCount(); ++row)
        m_arrList.append(m_pList->topLevelItem(row)->text(0));
    CResizableDialog::accept();
}

int CRuleListDialog::FirstSelectedRow() const
{
    // Scans rows from the top, so the topmost selected row wins whichever was clicked first. It
    // returns -1 when nothing is selected, which OnEdit and OnDelete take as nothing to do.
    for (int row = 0; row < m_pList->topLevelItemCount(); ++row) {
        if (m_pList->topLevelItem(row)->isSelected())
            return row;
    }
    return -1;
}

void CRuleListDialog::OnAdd()
{
    // An empty addTitle or addPrompt, as in the black and safe lists, keeps the prompt's default
    // texts, because CInputDialog::exec applies only non-empty ones.
    CInputDialog prompt(this);
    prompt.m_strTitle = m_texts.addTitle;
    prompt.m_strPrompt = m_texts.addPrompt;
    if (prompt.exec() == QDialog::Accepted)
        m_pList->addTopLevelItem(new QTreeWidgetItem({prompt.m_strValue}));
}

void CRuleListDialog::OnEdit()
{
    const int row = FirstSelectedRow();
    if (row < 0)
        return;
    CInputDialog prompt(this);
    prompt.m_strTitle = m_texts.editTitle;
    prompt.m_strPrompt = m_texts.editPrompt;
    // The prompt starts with the row's text, so OK without typing leaves the row unchanged.
    prompt.m_strValue = m_pList->topLevelItem(row)->text(0);
    if (prompt.exec() == QDialog::Accepted)
        m_pList->topLevelItem(row)->setText(0, prompt.m_strValue);
}

void CRuleListDialog::OnDelete()
{
    int row;
    // Each removal shifts the later rows up, so the search restarts from the top each time. A
    // single-selection list stops after one row.
    while ((row = FirstSelectedRow()) >= 0) {
        delete m_pList->takeTopLevelItem(row);
        if (!m_texts.multiSelect)
            break;
    }
}

void CRuleListDialog::SelectAllRows()
{
    // Row by row, as a user would: a single-selection list keeps the last.
    for (int row = 0; row < m_pList->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = m_pList->topLevelItem(row);
        if (m_texts.multiSelect)
            item->setSelected(true);
        else
            m_pList->setCurrentItem(item);
    }
}

bool CRuleListDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sits on every child, so these keys act whichever control has focus. Returning
    // true keeps the key from reaching that control.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Insert:
            OnAdd();
            return true;
        // Delete removes rows at once, with no confirmation.
        case Qt::Key_Delete:
            OnDelete();
            return true;
        case Qt::Key_A:
            if (key->modifiers() & Qt::ControlModifier)
                SelectAllRows();
            return true; // no type-ahead to rows starting with "A"
        default:
            break;
        }
    }
    // All other events and keys go on to the base class filter.
    return CResizableDialog::eventFilter(watched, event);
}

// Texts in declaration order: caption, column, add title and prompt, edit title and prompt,
// multiSelect, maximizeBox.
CSubjectListDialog::CSubjectListDialog(QWidget* parent)
    : CRuleListDialog({QStringLiteral("郵件過濾"), QStringLiteral("封鎖的郵件主旨"),
                       QStringLiteral("新增封鎖主旨"), QStringLiteral("封鎖主旨包含以下內容的郵件:"),
                       QStringLiteral("編輯封鎖主旨"), QStringLiteral("封鎖主旨包含以下內容的郵件:"),
                       true, true},
                      parent)
{
}

// The add texts are empty, so the prompt's defaults are used, with single selection and a maximize
// button.
CBlackListDialog::CBlackListDialog(QWidget* parent)
    : CRuleListDialog({QStringLiteral("黑名單"), QStringLiteral("郵件帳號或網域名稱"), QString(), QString(),
                       QStringLiteral("編輯郵件帳號或網域名稱"), QString(), false, true},
                      parent)
{
}

// The same texts as the black list, but without a maximize button.
CSafeListDialog::CSafeListDialog(QWidget* parent)
    : CRuleListDialog({QStringLiteral("安全名單"), QStringLiteral("郵件帳號或網域名稱"), QString(), QString(),
                       QStringLiteral("編輯郵件帳號或網域名稱"), QString(), false, false},
                      parent)
{
}
