/*
 * Implements IMessageRows entirely in memory as a list of Row values. Appended rows start
 * unticked, ticking only sets a flag, and deleting a row shifts every later row's index down by
 * one. RowsComplete keeps the base class's empty behaviour, so rows are visible as soon as they
 * are appended.
 */
#pragma once

#include "preview/MessageRows.h"

#include <QList>

// Message rows kept in memory, for flows that run out of sight (the timed
// preview); the list on screen can take them over.
class CMessageRowStore : public IMessageRows
{
public:
    struct Row
    {
        QString subject, sender, date, size;
        CMessageItem item;
        bool ticked = false;
    };

    // As with every row accessor here, `row` must lie in 0..RowCount()-1.
    const Row& At(int row) const { return m_rows[row]; }

    int RowCount() const override { return int(m_rows.size()); }
    QString RowSubject(int row) const override { return m_rows[row].subject; }
    QString RowSender(int row) const override { return m_rows[row].sender; }
    void TickRow(int row) override { m_rows[row].ticked = true; }
    void SetRowVerdict(int row, const CSpamVerdict& verdict) override { m_rows[row].item.m_verdict = verdict; }
    void DeleteAllRows() override { m_rows.clear(); }
    void AppendRow(const QString& subject, const QString& sender, const QString& date, const QString& size,
                   const CMessageItem& item) override
    {
        m_rows.append(Row{subject, sender, date, size, item, false});
    }
    // removeAt shifts later rows up, so a caller deleting several rows must go from the highest
    // index down or adjust the indices as it goes.
    void DeleteRow(int row) override { m_rows.removeAt(row); }
    bool IsRowTicked(int row) const override { return m_rows[row].ticked; }
    CMessageItem RowItem(int row) const override { return m_rows[row].item; }

private:
    QList<Row> m_rows;
};
