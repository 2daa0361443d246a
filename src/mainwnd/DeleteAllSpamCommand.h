#pragma once

#include "preview/PreviewFlows.h"

#include <QString>

class CBusyGate;

// "刪除所有帳號之垃圾郵件": every account in bar order is selected, previewed
// and purged, with a short pause between two accounts that keeps the window
// alive. It is one long command under the busy gate, and a close request
// stops it after the account being worked on.
class CDeleteAllSpamCommand
{
public:
    // What the run needs from the window.
    class IHost
    {
    public:
        virtual ~IHost() = default;
        virtual int AccountButtonCount() const = 0;
        virtual int AccountCount() const = 0;
        // Shows account `index` as the selected one.
        virtual void SelectAccountButton(int index) = 0;
        virtual QString AccountUser(int index) const = 0;
        virtual CFlowResult PreviewAndPurge(int index) = 0;
        virtual void SetStatusText(const QString& text) = 0;
    };

    CDeleteAllSpamCommand(IHost& host, CBusyGate& busy, int pauseMs);

    void Run();

private:
    IHost& m_host;
    CBusyGate& m_busy;
    int m_nPauseMs;
};
