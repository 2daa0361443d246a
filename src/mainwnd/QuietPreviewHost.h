#pragma once

#include "preview/MessageRows.h"

// The lists of another host, and no status texts: for flows that run out of
// sight and must not talk over what the user is looking at.
class CQuietPreviewHost : public IPreviewHost
{
public:
    explicit CQuietPreviewHost(const IPreviewHost& lists) : m_lists(lists) {}

    void SetStatusText(const QString&) override {}
    const QStringList& BlockedSubjects() const override { return m_lists.BlockedSubjects(); }
    const QStringList& Blacklist() const override { return m_lists.Blacklist(); }
    const QStringList& SafeList() const override { return m_lists.SafeList(); }

private:
    const IPreviewHost& m_lists;
};
