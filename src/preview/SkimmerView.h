#pragma once

#include "preview/MessageRows.h"
#include "preview/PreviewFlows.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QTreeWidget>

class CCommandSet;
class ISkimmerFrame;
class QAction;

// The message list: one row per waiting message with a check box (the mark
// of what to delete), subject, sender, date and size. The flows that fill and
// empty it live in CPreviewFlows; this class adapts them to the widget and
// carries the row commands.
class CSkimmerView : public QTreeWidget, public IMessageRows
{
    Q_OBJECT

public:
    // The list carries out its commands from `commands` (the window's set);
    // without one it makes its own.
    explicit CSkimmerView(ISkimmerFrame& frame, CCommandSet* commands = nullptr, QWidget* parent = nullptr);
    ~CSkimmerView() override;

    CFlowResult PreviewMail(const QString& server, int timeout, const QByteArray& user, const QByteArray& password);
    CFlowResult PreviewAndPurge(const QString& server, int timeout, const QByteArray& user, const QByteArray& password);
    CFlowResult DeleteChecked(const QString& server, int timeout, const QByteArray& user, const QByteArray& password);
    CPreviewFlows& Flows() { return m_flows; }

    // A command's action, by identifier (CommandId).
    QAction* Command(int id) const;
    int SelectedRow() const;

    // IMessageRows
    int RowCount() const override;
    QString RowSubject(int row) const override;
    QString RowSender(int row) const override;
    void TickRow(int row) override;
    void DeleteAllRows() override;
    void AppendRow(const QString& subject, const QString& sender, const QString& date,
                   const QString& size, const CMessageItem& item) override;
    void DeleteRow(int row) override;
    bool IsRowTicked(int row) const override;
    CMessageItem RowItem(int row) const override;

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
    void OnDeleteMail();
    void OnReceiveMail();
    void AddSender(const QString& title, void (ISkimmerFrame::*add)(const QString&));
    void ShowSelectedHeader();
    void ShowHeaderOf(QTreeWidgetItem* item);
    void UpdateCommands();
    // Rows arrive one per message; they join the widget in batches, at most
    // ten times a second, so a long mailbox is not laid out and painted once
    // per row. Every reader of the rows flushes first.
    void FlushPendingRows() const;

    ISkimmerFrame& m_frame;
    CPreviewFlows m_flows;
    QPixmap m_background;
    CCommandSet* m_pCommands;
    mutable QList<QTreeWidgetItem*> m_pendingRows;
    QElapsedTimer m_sinceFlush;
};
