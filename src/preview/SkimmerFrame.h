#pragma once

#include "preview/MessageRows.h"

#include <QString>

class IPrompts;

// What the message list needs from the main window: pane 0 of the status
// bar and the rule lists (IPreviewHost), plus adding to those lists, the
// header pane and the receive and delete commands.
class ISkimmerFrame : public IPreviewHost
{
public:
    virtual void AddBlockedSubject(const QString& text) = 0;
    virtual void AddToBlacklist(const QString& text) = 0;
    virtual void AddToSafeList(const QString& text) = 0;
    virtual void SetHeaderText(const QString& text) = 0;
    virtual void OnReceiveMail() = 0;
    virtual void OnDeleteMail() = 0;
    virtual IPrompts& Prompts() = 0;
};
