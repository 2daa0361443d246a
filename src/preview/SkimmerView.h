#pragma once

#include "preview/MessageRows.h"
#include "preview/PreviewFlows.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>
#include <QTreeWidget>

class CCommandSet;
class CMessageRowStore;
class IPrompts;
class QAction;

// The message list: one row per waiting message with a check box (the mark
// of what to delete), subject, sender, date and size. The flows that fill and
// empty it live in CPreviewFlows; this class adapts them to the widget and
// carries the row commands. It says what happened through its signals and
// knows nothing of the window above it.
class CSkimmerView : public QTreeWidget, public IMessageRows
{
    Q_OBJECT

public:
    // The flows report to `host` and ask through `prompts`. The list carries
    // out its commands from `commands` (the window's set); without one it
    // makes its own.
    CSkimmerView(IPreviewHost& host, IPrompts& prompts, CCommandSet* commands = nullptr, QWidget* parent = nullptr);
    ~CSkimmerView() override;

    CFlowResult PreviewMail(const QString& server, int timeout, const QByteArray& user, const QByteArray& password);
    CFlowResult PreviewAndPurge(const QString& server, int timeout, const QByteArray& user, const QByteArray& password);
    CFlowResult DeleteChecked(const QString& server, int timeout, const QByteArray& user, const QByteArray& password);
    CPreviewFlows& Flows() { return m_flows; }

    // Whether the user is in the middle of working with the list: ticks
    // changed by hand since it was filled, or the keyboard in it.
    bool IsUserWorking() const;
    // Takes over rows listed out of sight, keeping the selected message
    // selected. Nothing is redrawn, and false comes back, when the same
    // messages are listed with the same ticks.
    bool ReplaceRows(const CMessageRowStore& source);

    // Whether the learnt judgement's score column shows.
    void SetScoresShown(bool shown);
    bool ScoresShown() const;

    // A command's action, by identifier (CommandId).
    QAction* Command(int id) const;
    int SelectedRow() const;

    // IMessageRows
    int RowCount() const override;
    QString RowSubject(int row) const override;
    QString RowSender(int row) const override;
    void TickRow(int row) override;
    void SetRowVerdict(int row, const CSpamVerdict& verdict) override;
    void DeleteAllRows() override;
    void RowsComplete() override { FlushPendingRows(); }
    void AppendRow(const QString& subject, const QString& sender, const QString& date,
                   const QString& size, const CMessageItem& item) override;
    void DeleteRow(int row) override;
    bool IsRowTicked(int row) const override;
    CMessageItem RowItem(int row) const override;

signals:
    // The header of the new current row, clipped for showing.
    void HeaderChanged(const QString& header);
    // The user asked to add to a list (ID_BLOCK_SUBJECT, ID_ADD_BLACKLIST or
    // ID_ADD_SAFE_LIST) what the selected row proposes.
    void AddToListRequested(int command, const QString& proposal);
    // The user ticked or unticked a row by hand.
    void RowTickedByUser(int row, bool ticked);
    // The user marked the selected row as spam (ticked now) or as wanted
    // mail (unticked now) with ID_MARK_SPAM or ID_MARK_WANTED.
    void RowMarked(int row, bool spam);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnTickAll();
    void OnBlockSubject();
    void OnAddBlacklist();
    void OnAddSafeList();
    void Mark(bool spam);
    void ProposeSender(int command);
    void ShowSelectedHeader();
    void ShowHeaderOf(QTreeWidgetItem* item);
    void UpdateCommands();
    // Rows arrive one per message; they join the widget in batches, at most
    // ten times a second, so a long mailbox is not laid out and painted once
    // per row. What reads the widget flushes first; a row read or marked by
    // its number is found where it is, shown or waiting.
    void FlushPendingRows() const;
    // A row by its number, whether shown already or still waiting to be.
    QTreeWidgetItem* ItemOfRow(int row) const;

    CPreviewFlows m_flows;
    QPixmap m_background;
    CCommandSet* m_pCommands;
    mutable QList<QTreeWidgetItem*> m_pendingRows;
    QList<QTreeWidgetItem*> m_leavingRows; // taken out, not freed yet
    QElapsedTimer m_sinceFlush;
    // Flushes a batch that nothing else flushed in time; one timer, so that
    // batches of earlier previews leave no flushes behind.
    mutable QTimer m_flushTimer;
    bool m_bUserTouched = false; // a tick changed by hand since the last fill
    int m_nOwnChanges = 0;       // > 0 while the list itself changes ticks
};
