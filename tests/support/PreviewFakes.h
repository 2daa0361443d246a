#pragma once

#include "preview/MessageRowStore.h"
#include "common/Prompts.h"

#include <QList>
#include <QStringList>

// An in-memory message list, with what tests like to compare.
class CFakeRows : public CMessageRowStore
{
public:
    QStringList Subjects() const
    {
        QStringList subjects;
        for (int row = 0; row < RowCount(); ++row)
            subjects << At(row).subject;
        return subjects;
    }
    QList<bool> Ticks() const
    {
        QList<bool> ticks;
        for (int row = 0; row < RowCount(); ++row)
            ticks << At(row).ticked;
        return ticks;
    }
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
