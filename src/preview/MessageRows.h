#pragma once

#include "analysis/SpamJudge.h"
#include "preview/MessageItem.h"

#include <QString>

// The rows of the message list as the receive and delete flows see them.
// Row i shows subject, sender, date and size; its check box is the mark of
// the messages to delete.
class IMessageRows : public ISpamRows
{
public:
    virtual void DeleteAllRows() = 0;
    virtual void AppendRow(const QString& subject, const QString& sender, const QString& date,
                           const QString& size, const CMessageItem& item) = 0;
    virtual void DeleteRow(int row) = 0;
    virtual bool IsRowTicked(int row) const = 0;
    virtual CMessageItem RowItem(int row) const = 0;
    // The listing is whole: rows held back to be shown in batches show now.
    virtual void RowsComplete() {}
};

// The frame services the flows use: status-bar pane 0 and the rule lists.
class IPreviewHost
{
public:
    virtual ~IPreviewHost() = default;
    virtual void SetStatusText(const QString& text) = 0;
    virtual const QStringList& BlockedSubjects() const = 0;
    virtual const QStringList& Blacklist() const = 0;
    virtual const QStringList& SafeList() const = 0;
};
