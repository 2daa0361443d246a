/*
 * Shows the message list as a tree widget and serves as the rows behind the receive and delete
 * flows: `m_flows` is built on `*this` and reads and ticks rows through the row methods here. Rows
 * arrive through `AppendRow` in batches: the first one at once, later ones held in `m_pendingRows`
 * until 100 ms have passed or any method that asks about rows flushes them. `ItemOfRow` reaches
 * shown and pending rows alike. Changes made by the code are bracketed by `m_nOwnChanges`, so the
 * `itemChanged` handler reports only ticks the user made.
 */
#include "preview/SkimmerView.h"

#include "common/TextCodec.h"
#include "preview/MessageRowStore.h"
#include "preview/MailFormat.h"
#include "uikit/CommandIds.h"
#include "uikit/CommandSet.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QTimer>

// Lets a whole `CMessageItem` ride in a `QVariant`, as `kItemRole` stores it.
Q_DECLARE_METATYPE(CMessageItem)

namespace {
// The row's `CMessageItem`, kept on the first column only.
constexpr int kItemRole = Qt::UserRole + 1;
// The whole subject and sender, for the judgement and the row commands; the
// cells show them clipped.
constexpr int kFullTextRole = Qt::UserRole + 2;
// The tick as last seen, so that a change of it can be told from other
// changes of the first column.
constexpr int kTickRole = Qt::UserRole + 3;
// Pending rows wait at most this long before the widget receives them.
constexpr int kFlushMilliseconds = 100;
enum Column { kSubject, kSender, kDate, kSize, kScore, kColumnCount };
} // namespace

// Without a command set, the view makes its own, parented to itself. The score column starts
// hidden until `SetScoresShown(true)`.
CSkimmerView::CSkimmerView(IPreviewHost& host, IPrompts& prompts, CCommandSet* commands, QWidget* parent)
    : QTreeWidget(parent), m_flows(*this, host, prompts),
      m_background(QStringLiteral(":/res/list_background.png")),
      m_pCommands(commands ? commands : new CCommandSet(this))
{
    setObjectName(QStringLiteral("messageList"));
    setColumnCount(kColumnCount);
    setHeaderLabels({QStringLiteral("主旨"), QStringLiteral("寄件者"), QStringLiteral("日期"), QStringLiteral("大小"),
                     QStringLiteral("分數")});
    headerItem()->setToolTip(kScore, QStringLiteral("學習判斷的分數：0 為正常郵件，1 為垃圾郵件"));
    setColumnHidden(kScore, true);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushMilliseconds);
    connect(&m_flushTimer, &QTimer::timeout, this, [this]() { FlushPendingRows(); });
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    viewport()->setAutoFillBackground(true);

    // The commands whose handlers take no argument; `Mark` needs a flag, so it is connected
    // through lambdas below.
    const std::pair<int, void (CSkimmerView::*)()> handlers[] = {
        {ID_BLOCK_SUBJECT, &CSkimmerView::OnBlockSubject}, {ID_ADD_BLACKLIST, &CSkimmerView::OnAddBlacklist},
        {ID_ADD_SAFE_LIST, &CSkimmerView::OnAddSafeList},  {ID_EDIT_SELECT_ALL, &CSkimmerView::OnTickAll},
    };
    for (const auto& [id, handler] : handlers)
        m_pCommands->Connect(id, this, handler);
    m_pCommands->Connect(ID_MARK_SPAM, this, [this]() { Mark(true); });
    m_pCommands->Connect(ID_MARK_WANTED, this, [this]() { Mark(false); });

    connect(this, &QTreeWidget::itemSelectionChanged, this, &CSkimmerView::UpdateCommands);
    // Every change of the current row shows its header: clicks, arrows,
    // Home and End, type-ahead.
    connect(this, &QTreeWidget::itemClicked, this, &CSkimmerView::ShowSelectedHeader);
    connect(this, &QTreeWidget::currentItemChanged, this, &CSkimmerView::ShowHeaderOf);
    // Only first-column changes made while `m_nOwnChanges` is zero come from the user. `TickRow`,
    // `Mark` and `SetRowVerdict` raise it, so their own `setData` calls never emit
    // `RowTickedByUser`.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column != kSubject || m_nOwnChanges != 0)
            return;
        // Any user edit of the first column counts as working in the list, even one that leaves
        // the tick as it was.
        m_bUserTouched = true;
        // Every data change of the first column comes here; only a changed
        // tick is news.
        const bool ticked = item->checkState(kSubject) == Qt::Checked;
        // Compared with `kTickRole` rather than with the old check state, because the signal
        // carries no previous value.
        if (item->data(kSubject, kTickRole).toBool() == ticked)
            return;
        item->setData(kSubject, kTickRole, ticked);
        emit RowTickedByUser(indexOfTopLevelItem(item), ticked);
    });
    // Nothing is selected yet, so the row commands start disabled.
    UpdateCommands();
}

CSkimmerView::~CSkimmerView()
{
    // Pending and leaving rows belong to no widget yet, or any longer, so they are freed here;
    // shown rows go with the tree.
    qDeleteAll(m_pendingRows);
    qDeleteAll(m_leavingRows);
}

// A `const` method that mutates, so the const queries can call it and their row numbers then match
// `topLevelItem`. Every later row index assumes this ran first.
void CSkimmerView::FlushPendingRows() const
{
    if (m_pendingRows.isEmpty())
        return;
    auto* self = const_cast<CSkimmerView*>(this);
    self->addTopLevelItems(m_pendingRows);
    m_pendingRows.clear();
    // The next appended row measures its 100 ms from this flush.
    self->m_sinceFlush.restart();
    m_flushTimer.stop();
}

// Rows past the shown ones are pending. With 5 shown, row 7 is `m_pendingRows[2]`.
QTreeWidgetItem* CSkimmerView::ItemOfRow(int row) const
{
    const int shown = topLevelItemCount();
    return row < shown ? topLevelItem(row) : m_pendingRows.value(row - shown);
}

QAction* CSkimmerView::Command(int id) const
{
    return m_pCommands->Action(id);
}

CFlowResult CSkimmerView::PreviewMail(const QString& server, int timeout, const QByteArray& user,
                                      const QByteArray& password)
{
    return m_flows.PreviewMail(server, timeout, user, password);
}

CFlowResult CSkimmerView::PreviewAndPurge(const QString& server, int timeout, const QByteArray& user,
                                          const QByteArray& password)
{
    return m_flows.PreviewAndPurge(server, timeout, user, password);
}

CFlowResult CSkimmerView::DeleteChecked(const QString& server, int timeout, const QByteArray& user,
                                        const QByteArray& password)
{
    return m_flows.DeleteChecked(server, timeout, user, password);
}

// Flushes first, because the index is read from the widget.
int CSkimmerView::SelectedRow() const
{
    FlushPendingRows();
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.first());
}

int CSkimmerView::RowCount() const
{
    FlushPendingRows();
    return topLevelItemCount();
}

QString CSkimmerView::RowSubject(int row) const
{
    return ItemOfRow(row)->data(kSubject, kFullTextRole).toString();
}

QString CSkimmerView::RowSender(int row) const
{
    return ItemOfRow(row)->data(kSender, kFullTextRole).toString();
}

// Keeps `kTickRole` in step, so a later user click is compared against the true last tick.
void CSkimmerView::TickRow(int row)
{
    QTreeWidgetItem* item = ItemOfRow(row);
    ++m_nOwnChanges;
    item->setCheckState(kSubject, Qt::Checked);
    item->setData(kSubject, kTickRole, true);
    --m_nOwnChanges;
}

// Column widths are set only in `resizeEvent`, so a resize to the same size is sent to share the
// width out again.
void CSkimmerView::SetScoresShown(bool shown)
{
    setColumnHidden(kScore, !shown);
    QResizeEvent event(size(), size());
    resizeEvent(&event);
}

bool CSkimmerView::ScoresShown() const
{
    return !isColumnHidden(kScore);
}

// The tick is set with the handler muted, so `RowMarked` replaces `RowTickedByUser` here. It still
// counts as the user's work.
void CSkimmerView::Mark(bool spam)
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    QTreeWidgetItem* item = topLevelItem(row);
    ++m_nOwnChanges;
    item->setCheckState(kSubject, spam ? Qt::Checked : Qt::Unchecked);
    item->setData(kSubject, kTickRole, spam);
    --m_nOwnChanges;
    m_bUserTouched = true;
    emit RowMarked(row, spam);
}

// True when the user has changed rows since the last `DeleteAllRows`, or while the list has focus
// in the active window.
bool CSkimmerView::IsUserWorking() const
{
    return m_bUserTouched || (hasFocus() && isActiveWindow());
}

// Leaves the list untouched, with its selection and scroll position, and returns false when every
// row matches `source` by id, number, header, verdict and tick.
bool CSkimmerView::ReplaceRows(const CMessageRowStore& source)
{
    FlushPendingRows();
    bool same = source.RowCount() == topLevelItemCount();
    for (int row = 0; same && row < source.RowCount(); ++row) {
        const CMessageItem mine = RowItem(row);
        const CMessageRowStore::Row& theirs = source.At(row);
        same = mine.m_strUid == theirs.item.m_strUid && mine.m_nMsgNum == theirs.item.m_nMsgNum
            && mine.m_strHeader == theirs.item.m_strHeader && mine.m_verdict == theirs.item.m_verdict
            && IsRowTicked(row) == theirs.ticked;
    }
    if (same)
        return false;
    const int selected = SelectedRow();
    // The selection is restored by unique id, so a row without an id is never reselected.
    const QByteArray selectedUid = selected >= 0 ? RowItem(selected).m_strUid : QByteArray();
    DeleteAllRows();
    for (int row = 0; row < source.RowCount(); ++row) {
        const CMessageRowStore::Row& from = source.At(row);
        AppendRow(from.subject, from.sender, from.date, from.size, from.item);
    }
    // `TickRow` and `topLevelItem` below need every row shown.
    FlushPendingRows();
    for (int row = 0; row < source.RowCount(); ++row) {
        const CMessageRowStore::Row& from = source.At(row);
        // `AppendRow` already shows the score. Only a non-default verdict needs `SetRowVerdict`
        // for its tooltips.
        if (from.item.m_verdict != CSpamVerdict{})
            SetRowVerdict(row, from.item.m_verdict);
        if (from.ticked)
            TickRow(row);
        if (!selectedUid.isEmpty() && from.item.m_strUid == selectedUid) {
            setCurrentItem(topLevelItem(row));
            topLevelItem(row)->setSelected(true);
        }
    }
    return true;
}

// Writes the verdict into a copy of the stored item and stores it back. It sets the reason as the
// tooltip of every cell and refreshes the header pane when this row is current.
void CSkimmerView::SetRowVerdict(int row, const CSpamVerdict& verdict)
{
    QTreeWidgetItem* item = ItemOfRow(row);
    CMessageItem message = item->data(kSubject, kItemRole).value<CMessageItem>();
    message.m_verdict = verdict;
    ++m_nOwnChanges;
    item->setData(kSubject, kItemRole, QVariant::fromValue(message));
    const QString reason = VerdictText(verdict);
    for (int column = 0; column < kColumnCount; ++column)
        item->setToolTip(column, reason);
    item->setText(kScore, ScoreText(verdict));
    --m_nOwnChanges;
    if (item == currentItem())
        ShowHeaderOf(item);
}

bool CSkimmerView::IsRowTicked(int row) const
{
    return ItemOfRow(row)->checkState(kSubject) == Qt::Checked;
}

CMessageItem CSkimmerView::RowItem(int row) const
{
    return ItemOfRow(row)->data(kSubject, kItemRole).value<CMessageItem>();
}

// `m_leavingRows` being empty means no freeing is scheduled yet. A second call before the zero
// timer fires just adds its rows to the same batch.
void CSkimmerView::DeleteAllRows()
{
    // The rows leave the widget now and are freed a moment later: a new
    // preview clears the list and then waits for the server, and thousands
    // of rows are freed during that wait rather than before it.
    selectionModel()->clear();
    const bool schedule = m_leavingRows.isEmpty();
    m_leavingRows += m_pendingRows;
    m_pendingRows.clear();
    m_flushTimer.stop();
    m_leavingRows += invisibleRootItem()->takeChildren();
    if (schedule && !m_leavingRows.isEmpty()) {
        QTimer::singleShot(0, this, [this]() {
            qDeleteAll(m_leavingRows);
            m_leavingRows.clear();
        });
    }
    // A fresh list has not been touched by the user.
    m_bUserTouched = false;
}

// Cells show clipped text, and `kFullTextRole` keeps the whole of it. For example, row 1 shows at
// once. Row 2, at 20 ms, waits and starts the single-shot timer. Rows until 100 ms join it, and a
// row appended once 100 ms have passed since the last flush flushes inline.
void CSkimmerView::AppendRow(const QString& subject, const QString& sender, const QString& date,
                             const QString& size, const CMessageItem& item)
{
    auto* row = new QTreeWidgetItem({ClipForDisplay(subject), ClipForDisplay(sender), date, size,
                                     ScoreText(item.m_verdict)});
    row->setTextAlignment(kScore, Qt::AlignRight | Qt::AlignVCenter);
    row->setData(kSubject, kFullTextRole, subject);
    row->setData(kSender, kFullTextRole, sender);
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    row->setCheckState(kSubject, Qt::Unchecked);
    row->setData(kSubject, kItemRole, QVariant::fromValue(item));
    if (m_pendingRows.isEmpty() && topLevelItemCount() == 0) {
        // The first row shows at once, and starts the clock.
        addTopLevelItem(row);
        m_sinceFlush.start();
        return;
    }
    m_pendingRows.append(row);
    if (m_sinceFlush.elapsed() >= kFlushMilliseconds)
        FlushPendingRows();
    else if (m_pendingRows.size() == 1)
        m_flushTimer.start();
}

// Flushes so that `row` indexes a shown item.
void CSkimmerView::DeleteRow(int row)
{
    FlushPendingRows();
    delete takeTopLevelItem(row);
}

// Each `TickRow` mutes the handler, so ticking everything emits no per-row signals.
void CSkimmerView::OnTickAll()
{
    FlushPendingRows();
    for (int row = 0; row < RowCount(); ++row)
        TickRow(row);
    m_bUserTouched = true;
}

void CSkimmerView::OnBlockSubject()
{
    const int row = SelectedRow();
    if (row >= 0)
        emit AddToListRequested(ID_BLOCK_SUBJECT, ClipForDisplay(RowSubject(row)));
}

// Proposes the address found in the sender, or the whole sender text when no address is found.
void CSkimmerView::ProposeSender(int command)
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const QString sender = RowSender(row);
    const QString address = ExtractAddress(sender);
    emit AddToListRequested(command, ClipForDisplay(address.isEmpty() ? sender : address));
}

void CSkimmerView::OnAddBlacklist()
{
    ProposeSender(ID_ADD_BLACKLIST);
}

void CSkimmerView::OnAddSafeList()
{
    ProposeSender(ID_ADD_SAFE_LIST);
}

void CSkimmerView::ShowSelectedHeader()
{
    const int row = SelectedRow();
    if (row >= 0)
        ShowHeaderOf(topLevelItem(row));
}

// The verdict's reason, when there is one, goes in a line above the header, which is decoded by
// `mb::DecodeUtf8OrCp950` and clipped.
void CSkimmerView::ShowHeaderOf(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const CMessageItem message = item->data(kSubject, kItemRole).value<CMessageItem>();
    // Why the row is ticked, or kept, heads the header.
    const QString reason = VerdictText(message.m_verdict);
    const QString header = ClipHeaderForDisplay(mb::DecodeUtf8OrCp950(message.m_strHeader));
    emit HeaderChanged(reason.isEmpty() ? header : ReasonLine(reason) + header);
}

// The row commands are enabled exactly while some row is selected.
void CSkimmerView::UpdateCommands()
{
    const bool selected = SelectedRow() >= 0;
    for (int id : {ID_BLOCK_SUBJECT, ID_ADD_BLACKLIST, ID_ADD_SAFE_LIST, ID_MARK_SPAM, ID_MARK_WANTED})
        Command(id)->setEnabled(selected);
}

// With a viewport 1000 wide, `unit` is 100. If the date needs 120 with padding and the size 80,
// date gets 120 and size 100. A hidden score column gets 0, and subject and sender get
// (1000-120-100)/2 = 390 each.
void CSkimmerView::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    // Subject and sender share what the date and size leave; those two get a
    // tenth of the width each, but never less than their own text needs.
    const int width = viewport()->width();
    const int unit = width / 10;
    const QFontMetrics metrics(font());
    const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 12;
    const int date = qMax(unit, metrics.horizontalAdvance(QStringLiteral("88/88/88 88:88:88")) + padding);
    const int size = qMax(unit, metrics.horizontalAdvance(QStringLiteral("99,999 KB")) + padding);
    const int score = isColumnHidden(kScore) ? 0
                                             : qMax(metrics.horizontalAdvance(QStringLiteral("分數")),
                                                    metrics.horizontalAdvance(QStringLiteral("0.00")))
            + padding;
    // Kept at least 0 when the fixed columns outgrow a narrow view.
    const int text = qMax(0, (width - date - size - score) / 2);
    const int widths[kColumnCount] = {text, text, date, size, score};
    for (int column = 0; column < kColumnCount; ++column)
        setColumnWidth(column, widths[column]);
}

// With a selection, Down and Up move by one row and stop at the ends. Page Down and Page Up jump
// to the last and first rows. All other keys, or any key with nothing selected, take the default
// handling.
void CSkimmerView::keyPressEvent(QKeyEvent* event)
{
    FlushPendingRows();
    const int selected = SelectedRow();
    const int key = event->key();
    const bool moves = key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_PageDown
        || key == Qt::Key_PageUp;
    if (selected < 0 || !moves) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    int current = selected;
    if (key == Qt::Key_Down && current < RowCount() - 1)
        ++current;
    else if (key == Qt::Key_Up && current > 0)
        --current;
    else if (key == Qt::Key_PageDown)
        current = RowCount() - 1;
    else if (key == Qt::Key_PageUp)
        current = 0;
    clearSelection();
    QTreeWidgetItem* item = topLevelItem(current);
    setCurrentItem(item);
    item->setSelected(true);
    scrollToItem(item);
    event->accept();
}

// Any right click shows the same mail menu, wherever it falls.
void CSkimmerView::contextMenuEvent(QContextMenuEvent* event)
{
    // The mail menu, as the window's menu bar shows it.
    m_pCommands->Menu(CommandMenu::Mail)->exec(event->globalPos());
}

// The watermark is drawn first, so the rows paint over it. In a viewport 500 high with a pixmap
// 100 high, it sits at y = 400*8/10 = 320.
void CSkimmerView::paintEvent(QPaintEvent* event)
{
    if (!m_background.isNull()) {
        // The watermark sits at the right edge, 80 % of the way down.
        QPainter painter(viewport());
        const QRect area = viewport()->rect();
        const int x = area.width() - m_background.width();
        const int y = (area.height() - m_background.height()) * 8 / 10;
        painter.drawPixmap(x, y, m_background);
    }
    QTreeWidget::paintEvent(event);
}
