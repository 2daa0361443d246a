#pragma once

#include "preview/MessageRows.h"
#include "common/Prompts.h"

#include <QList>
#include <QStringList>

// An in-memory message list.
class CFakeRows : public IMessageRows
{
public:
    struct Row
    {
        QString subject, sender, date, size;
        CMessageItem item;
        bool ticked = false;
    };

    int RowCount() const override { return int(rows.size()); }
    QString RowSubject(int row) const override { return rows[row].subject; }
    QString RowSender(int row) const override { return rows[row].sender; }
    void TickRow(int row) override { rows[row].ticked = true; }
    void SetRowVerdict(int row, const CSpamVerdict& verdict) override { rows[row].item.m_verdict = verdict; }
    void DeleteAllRows() override { rows.clear(); }
    void AppendRow(const QString& subject, const QString& sender, const QString& date,
                   const QString& size, const CMessageItem& item) override
    {
        rows.append(Row{subject, sender, date, size, item, false});
    }
    void DeleteRow(int row) override { rows.removeAt(row); }
    bool IsRowTicked(int row) const override { return rows[row].ticked; }
    CMessageItem RowItem(int row) const override { return rows[row].item; }

    QStringList Subjects() const
    {
        QStringList subjects;
        for (const Row& row : rows)
            subjects << row.subject;
        return subjects;
    }
    QList<bool> Ticks() const
    {
        QList<bool> ticks;
        for (const Row& row : rows)
            ticks << row.ticked;
        return ticks;
    }

    QList<Row> rows;
};

// The frame's side: status texts recorded, lists held.
class CFakeHost : public IPreviewHost
{
public:
    void SetStatusText(const QString& text) override { statusTexts << text; }
    const QStringList& BlockedSubjects() const override { return blocked; }
    const QStringList& Blacklist() const override { return blacklist; }
    const QStringList& SafeList() const override { return safe; }

    QStringList statusTexts;
    QStringList blocked, blacklist, safe;
};

// Answers questions from a queue given in advance and records what was asked.
class CScriptedPrompts : public IPrompts
{
public:
    bool AskYesNo(const QString& text, const QString& caption, Icon icon) override
    {
        return Answer(text, caption, icon);
    }
    bool AskOkCancel(const QString& text, const QString& caption, Icon icon) override
    {
        return Answer(text, caption, icon);
    }
    void Inform(const QString& text, const QString& caption, Icon icon) override
    {
        asked << Asked{text, caption, icon};
    }

    struct Asked
    {
        QString text, caption;
        Icon icon;
    };
    QList<bool> answers; // taken from the front; an empty queue answers no
    QList<Asked> asked;

private:
    bool Answer(const QString& text, const QString& caption, Icon icon)
    {
        asked << Asked{text, caption, icon};
        return answers.isEmpty() ? false : answers.takeFirst();
    }
};
