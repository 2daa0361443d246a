/*
 * Runs the spam purge over the accounts one at a time and holds the busy gate for the whole run.
 * Each account's outcome is shown in the status text.
 */
#include "mainwnd/DeleteAllSpamCommand.h"

#include "common/BusyGate.h"
#include "mainwnd/FrameTexts.h"

#include <QEventLoop>
#include <QTimer>

using namespace frametext;

CDeleteAllSpamCommand::CDeleteAllSpamCommand(IHost& host, CBusyGate& busy, int pauseMs)
    : m_host(host), m_busy(busy), m_nPauseMs(pauseMs)
{
}

void CDeleteAllSpamCommand::Run()
{
    // Busy for the whole run: a receive or delete started meanwhile would
    // pull the session from under the running flow, and closing must ask.
    const auto run = m_busy.Begin();
    // If the gate is already held, nothing runs.
    if (!run)
        return;
    m_host.SetStatusText(QStringLiteral("系統忙線，等待執行自動預覽工作..."));
    for (int index = 0; index < m_host.AccountButtonCount() && !m_busy.IsClosePending(); ++index) {
        m_host.SelectAccountButton(index);
        // The bar may hold more buttons than there are accounts; the loop stops at the first
        // button that has no account.
        if (index >= m_host.AccountCount())
            break;
        const QString user = m_host.AccountUser(index);
        const CFlowResult result = m_host.PreviewAndPurge(index);
        // A close asked for during the preview leaves that account's status unreported.
        if (m_busy.IsClosePending())
            break;
        const QString outcome = result.bFailed ? result.strFailure
                                               : WithSecurity(result.nCount > 0 ? kReceived : kNoNewMail, result);
        m_host.SetStatusText(user + QStringLiteral(" - ") + outcome);

        // A local event loop waits out the pause while still handling events, including a close
        // request, which the loop condition checks next.
        QEventLoop pause;
        QTimer::singleShot(m_nPauseMs, &pause, &QEventLoop::quit);
        pause.exec();
    }
}
