#pragma once

#include "preview/MessageRows.h"
#include "preview/SkimmerView.h"

#include "PreviewFakes.h"

#include <QObject>

// The window's side of the message list, recorded for tests: the flows'
// host and prompts, and what the list says through its signals.
class CTestFrame : public IPreviewHost
{
public:
    void SetStatusText(const QString& text) override { statusTexts << text; }
    const QStringList& BlockedSubjects() const override { return blocked; }
    const QStringList& Blacklist() const override { return blacklist; }
    const QStringList& SafeList() const override { return safe; }

    // Records the header and list requests of `view`.
    void Listen(CSkimmerView& view)
    {
        QObject::connect(&view, &CSkimmerView::HeaderChanged, &view, [this](const QString& text) { headerText = text; });
        QObject::connect(&view, &CSkimmerView::AddToListRequested, &view,
                         [this](int command, const QString& proposal) { requests << qMakePair(command, proposal); });
    }

    QStringList statusTexts, blocked, blacklist, safe;
    QString headerText;
    QList<QPair<int, QString>> requests;
    CScriptedPrompts prompts;
};
