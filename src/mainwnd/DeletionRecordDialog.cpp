/*
 * Shows the deletion record in a filterable table and acts on the one selected entry. The
 * constructor builds the widgets and connects the search box and account combo to Refresh, which
 * re-runs the model's query and then calls UpdateSelection. UpdateSelection enables the buttons
 * and fills the line below the table from the selected row. The three action handlers each read
 * the selected row, take what they need from the model or the record, and report through m_pDone
 * or the prompts. Saving goes through a file chooser that callers may inject, and the move-back
 * button stays hidden until SetMoveBack supplies a handler.
 */
#include "mainwnd/DeletionRecordDialog.h"

#include "common/Prompts.h"
#include "data/DeletionRecord.h"
#include "mainwnd/DeletionRecordModel.h"
#include "preview/MailFormat.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Used both as the window title and as the caption of every prompt this dialog raises.
const QString kCaption = QStringLiteral("刪除紀錄");

// A file name from a subject: no path separators, nothing a desktop refuses.
QString ProposedName(const QString& subject)
{
    // Only the first 60 characters of the subject are used, and each one below 0x20 or among the
    // listed characters becomes '_'. For example, the subject "Re: a/b" gives "Re_ a_b.eml".
    QString name;
    for (QChar c : subject.left(60)) {
        const bool bad = c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c);
        name.append(bad ? u'_' : c);
    }
    // Trimming comes after the replacement, so a subject of only spaces ends up empty and takes
    // the fallback name.
    name = name.trimmed();
    // An empty name, or one that would start with a dot (a hidden file on many desktops), is
    // replaced by the fixed default before ".eml" is appended.
    return (name.isEmpty() || name.startsWith(u'.') ? QStringLiteral("郵件") : name) + QStringLiteral(".eml");
}

} // namespace

// The model is created with the dialog as parent, so the dialog owns it. The record and prompts
// are held by reference and must outlive the dialog.
CDeletionRecordDialog::CDeletionRecordDialog(CDeletionRecord& record, IPrompts& prompts, AddToSafeList addToSafeList,
                                             ChooseSaveFile chooseSaveFile, QWidget* parent)
    : QDialog(parent), m_record(record), m_prompts(prompts), m_addToSafeList(std::move(addToSafeList)),
      m_chooseSaveFile(std::move(chooseSaveFile)), m_pModel(new CDeletionRecordModel(record, this)),
      m_pSearch(new QLineEdit(this)), m_pAccount(new QComboBox(this)), m_pTable(new QTableView(this)),
      m_pReason(new QLabel(this)), m_pDone(new QLabel(this)),
      m_pAddSafe(new QPushButton(QStringLiteral("寄件者加入安全名單"), this)),
      m_pSaveCopy(new QPushButton(QStringLiteral("另存郵件(.eml)..."), this)),
      m_pMoveBack(new QPushButton(QStringLiteral("移回收件匣"), this))
{
    setObjectName(QStringLiteral("deletionRecord"));
    setWindowTitle(kCaption);
    // With no injected chooser, a native save dialog parented to this dialog is used. Tests can
    // pass their own function to avoid any window.
    if (!m_chooseSaveFile) {
        m_chooseSaveFile = [this](const QString& title, const QString& name, const QString& filter) {
            return QFileDialog::getSaveFileName(this, title, name, filter);
        };
    }
    m_pSearch->setObjectName(QStringLiteral("search"));
    m_pSearch->setPlaceholderText(QStringLiteral("主旨或寄件者"));
    m_pSearch->setClearButtonEnabled(true);
    m_pAccount->setObjectName(QStringLiteral("account"));
    // The first item carries an empty string as its data, which Select takes to mean every
    // account. The other items carry the account name as both text and data.
    m_pAccount->addItem(QStringLiteral("所有帳號"), QString());
    for (const QString& account : record.Accounts())
        m_pAccount->addItem(account, account);
    m_pTable->setObjectName(QStringLiteral("entries"));
    m_pTable->setModel(m_pModel);
    // Whole rows and a single selection: SelectedRow can then take the first selected row as the
    // only one.
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->setWordWrap(false);
    m_pTable->verticalHeader()->hide();
    // Rows are one font line tall plus 6 pixels.
    m_pTable->verticalHeader()->setDefaultSectionSize(m_pTable->fontMetrics().height() + 6);
    m_pTable->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pReason->setObjectName(QStringLiteral("reason"));
    // Plain text, because the reason and other texts come from mail and must not be read as
    // markup.
    m_pReason->setTextFormat(Qt::PlainText);
    m_pReason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pDone->setObjectName(QStringLiteral("done"));
    m_pDone->setTextFormat(Qt::PlainText);
    m_pAddSafe->setObjectName(QStringLiteral("addSafe"));
    m_pSaveCopy->setObjectName(QStringLiteral("saveCopy"));
    m_pMoveBack->setObjectName(QStringLiteral("moveBack"));

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("搜尋："), this));
    filters->addWidget(m_pSearch, 1);
    filters->addWidget(new QLabel(QStringLiteral("帳號："), this));
    filters->addWidget(m_pAccount);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("關閉"));
    buttons->addButton(m_pAddSafe, QDialogButtonBox::ActionRole);
    buttons->addButton(m_pSaveCopy, QDialogButtonBox::ActionRole);
    buttons->addButton(m_pMoveBack, QDialogButtonBox::ActionRole);
    m_pMoveBack->hide(); // until there is a way to move back (SetMoveBack)
    auto* layout = new QVBoxLayout(this);
    // The problem label is added only when the record reports one, and it sits above the filters.
    if (!record.Problem().isEmpty()) {
        auto* problem = new QLabel(record.Problem(), this);
        problem->setObjectName(QStringLiteral("problem"));
        problem->setWordWrap(true);
        layout->addWidget(problem);
    }
    layout->addLayout(filters);
    layout->addWidget(m_pTable, 1);
    layout->addWidget(m_pReason);
    layout->addWidget(m_pDone);
    layout->addWidget(buttons);

    // Only the Close button is wired, to reject. The dialog has no accept path, and its actions
    // take effect at once.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pAddSafe, &QPushButton::clicked, this, &CDeletionRecordDialog::OnAddToSafeList);
    connect(m_pSaveCopy, &QPushButton::clicked, this, &CDeletionRecordDialog::OnSaveCopy);
    connect(m_pMoveBack, &QPushButton::clicked, this, &CDeletionRecordDialog::OnMoveBack);
    // Every keystroke in the search box and every account change re-runs the query.
    connect(m_pSearch, &QLineEdit::textChanged, this, &CDeletionRecordDialog::Refresh);
    connect(m_pAccount, &QComboBox::currentIndexChanged, this, &CDeletionRecordDialog::Refresh);
    // The first Refresh runs the unfiltered query (empty search, all accounts) and sets the
    // buttons for an empty selection.
    Refresh();
    // The message's own date, its server and id go in the line below the table.
    for (int column : {CDeletionRecordModel::kId, CDeletionRecordModel::kServer, CDeletionRecordModel::kUid,
                       CDeletionRecordModel::kDate, CDeletionRecordModel::kFolder, CDeletionRecordModel::kFolderShown,
                       CDeletionRecordModel::kFolderUid, CDeletionRecordModel::kMessageId})
        m_pTable->hideColumn(column);
    // The reason comes right after the message it is about.
    m_pTable->horizontalHeader()->moveSection(CDeletionRecordModel::kReason, CDeletionRecordModel::kDate);
    // Widths are in pixels, and the last visible section stretches to fill the rest.
    const std::pair<int, int> widths[] = {{CDeletionRecordModel::kTime, 140}, {CDeletionRecordModel::kAccount, 80},
                                          {CDeletionRecordModel::kSubject, 210}, {CDeletionRecordModel::kSender, 210},
                                          {CDeletionRecordModel::kReason, 230}, {CDeletionRecordModel::kSize, 60},
                                          {CDeletionRecordModel::kState, 110}};
    for (const auto& [column, width] : widths)
        m_pTable->setColumnWidth(column, width);
    m_pTable->horizontalHeader()->setStretchLastSection(true);
    resize(1140, 540);
}

// Select replaces the model's query, which resets the view's rows and clears any selection.
void CDeletionRecordDialog::Refresh()
{
    m_pModel->Select(m_pSearch->text(), m_pAccount->currentData().toString());
    // A new query replaces the selection model's rows.
    connect(m_pTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CDeletionRecordDialog::UpdateSelection, Qt::UniqueConnection);
    // Called directly as well, because a reset that clears the selection need not be followed by a
    // selectionChanged that reaches this slot.
    UpdateSelection();
}

int CDeletionRecordDialog::SelectedRow() const
{
    const QModelIndexList rows = m_pTable->selectionModel()->selectedRows();
    // Returns -1 when nothing is selected, the value every caller tests for.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void CDeletionRecordDialog::SelectRow(int row)
{
    // Public so that code outside the dialog, and OnMoveBack after its refresh, can pick a row by
    // its position.
    m_pTable->selectRow(row);
}

// Add-to-safe-list needs only a row. Saving also needs a kept copy, and moving back needs the
// model's CanMoveBack.
void CDeletionRecordDialog::UpdateSelection()
{
    const int row = SelectedRow();
    m_pAddSafe->setEnabled(row >= 0);
    m_pSaveCopy->setEnabled(row >= 0 && m_pModel->HasCopy(row));
    m_pMoveBack->setEnabled(row >= 0 && m_pModel->CanMoveBack(row));
    // Values are read through the model's data(), so the line shows the same formatted, clipped
    // text as the table, even for the hidden date and server columns.
    auto text = [this, row](int column) { return m_pModel->index(row, column).data().toString(); };
    m_pReason->setText(row < 0 ? QString()
                               : QStringLiteral("原因：%1　　郵件日期：%2　　伺服器：%3")
                                     .arg(text(CDeletionRecordModel::kReason), text(CDeletionRecordModel::kDate),
                                          text(CDeletionRecordModel::kServer)));
}

// Reads the raw sender of the selected row. Nothing in the record changes; only the callback's
// list does.
void CDeletionRecordDialog::OnAddToSafeList()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const QString sender = m_pModel->Sender(row);
    // When ExtractAddress finds nothing, the whole trimmed sender text is used instead. If that is
    // empty too, the method does nothing.
    const QString address = ExtractAddress(sender).isEmpty() ? sender.trimmed() : ExtractAddress(sender);
    if (address.isEmpty())
        return;
    // The callback's result picks the message: true means the address was added, false that it was
    // already on the list.
    m_pDone->setText(m_addToSafeList(address) ? QStringLiteral("已將「%1」加入安全名單。").arg(address)
                                              : QStringLiteral("「%1」已在安全名單中。").arg(address));
}

// An empty function hides the button again, and OnMoveBack then does nothing.
void CDeletionRecordDialog::SetMoveBack(MoveBack moveBack)
{
    m_moveBack = std::move(moveBack);
    m_pMoveBack->setVisible(bool(m_moveBack));
}

// Checks the row, the handler and the row's state again, because the slot is public and can be
// called while the button is disabled.
void CDeletionRecordDialog::OnMoveBack()
{
    const int row = SelectedRow();
    if (row < 0 || !m_moveBack || !m_pModel->CanMoveBack(row))
        return;
    // The full entry comes from the record by the row's id, and an id of 0 is taken as "no such
    // entry".
    const CDeletionEntry entry = m_record.Entry(m_pModel->EntryId(row));
    if (entry.id == 0)
        return;
    // Disabled during the handler so the same message cannot be sent back a second time by another
    // press.
    m_pMoveBack->setEnabled(false);
    const QString problem = m_moveBack(entry);
    // On failure the record is left unchanged, the user is told why, and UpdateSelection
    // re-enables the button from the row's state.
    if (!problem.isEmpty()) {
        m_prompts.Inform(QStringLiteral("無法將郵件移回收件匣：%1").arg(problem), kCaption, IPrompts::Icon::Exclamation);
        UpdateSelection();
        return;
    }
    // Marking the entry Restored makes CanMoveBack false for it, so after Refresh the button stays
    // disabled for this row.
    m_record.SetState({entry.id}, CDeletionEntry::State::Restored);
    Refresh();
    // The row is selected again by position, which holds the same entry only while the query's
    // order is unchanged.
    SelectRow(row);
    m_pDone->setText(QStringLiteral("已將「%1」移回收件匣。").arg(ClipForDisplay(entry.subject)));
}

// Both the model's copy flag and the record's bytes must be present. A kept flag whose bytes are
// empty is reported as a missing copy.
void CDeletionRecordDialog::OnSaveCopy()
{
    const int row = SelectedRow();
    if (row < 0 || !m_pModel->HasCopy(row))
        return;
    const QByteArray copy = m_record.CopyOf(m_pModel->EntryId(row));
    if (copy.isEmpty()) {
        m_prompts.Inform(QStringLiteral("找不到這封郵件的副本。"), kCaption, IPrompts::Icon::Exclamation);
        return;
    }
    // The proposed file name comes from the displayed, clipped subject.
    const QString subject = m_pModel->index(row, CDeletionRecordModel::kSubject).data().toString();
    const QString path = m_chooseSaveFile(QStringLiteral("另存郵件"), ProposedName(subject),
                                          QStringLiteral("郵件 (*.eml)"));
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit. The
    // short-circuit calls commit only after every byte was written, and an uncommitted QSaveFile
    // is discarded, so a failed save leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(copy) != copy.size() || !file.commit()) {
        m_prompts.Inform(QStringLiteral("無法儲存「%1」：%2").arg(path, file.errorString()), kCaption,
                         IPrompts::Icon::Exclamation);
        return;
    }
    m_pDone->setText(QStringLiteral("已儲存「%1」。").arg(path));
}
