#pragma once

#include "preview/SkimmerFrame.h"

#include "PreviewFakes.h"

#include <QMenu>

// The main window's side of the message list, recorded for tests.
class CTestFrame : public ISkimmerFrame
{
public:
    void SetStatusText(const QString& text) override { statusTexts << text; }
    const QStringList& BlockedSubjects() const override { return blocked; }
    const QStringList& Blacklist() const override { return blacklist; }
    const QStringList& SafeList() const override { return safe; }
    void AddBlockedSubject(const QString& text) override { blocked << text; }
    void AddToBlacklist(const QString& text) override { blacklist << text; }
    void AddToSafeList(const QString& text) override { safe << text; }
    void SetHeaderText(const QString& text) override { headerText = text; }
    void OnReceiveMail() override { ++receiveCommands; }
    void OnDeleteMail() override { ++deleteCommands; }
    IPrompts& Prompts() override { return prompts; }

    QStringList statusTexts, blocked, blacklist, safe;
    QString headerText;
    int receiveCommands = 0;
    int deleteCommands = 0;
    CScriptedPrompts prompts;
};
