/*
 * Begin sets the busy flag and returns a CRun whose destructor calls End. End clears the flag and
 * posts any close that DeferClose stored.
 */
#include "common/BusyGate.h"

#include "common/Prompts.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

CBusyGate::CRun::~CRun()
{
    // A moved-from CRun has a null gate, so only the last holder ends the run.
    if (m_pGate)
        m_pGate->End();
}

CBusyGate::CBusyGate(IPrompts& prompts, QString busyText) : m_prompts(prompts), m_strBusyText(std::move(busyText))
{
}

std::optional<CBusyGate::CRun> CBusyGate::Begin()
{
    if (RefuseWhenBusy())
        return std::nullopt;
    m_bBusy = true;
    return CRun(*this);
}

bool CBusyGate::RefuseWhenBusy()
{
    if (!m_bBusy)
        return false;
    m_prompts.Inform(m_strBusyText, QString(), IPrompts::Icon::Exclamation);
    return true;
}

bool CBusyGate::DeferClose(std::function<void()> close)
{
    if (!m_bBusy)
        return false;
    // A later request replaces an earlier one, so only the newest close runs.
    m_close = std::move(close);
    return true;
}

void CBusyGate::End()
{
    // Cleared before the close is posted, so the posted close finds the gate idle.
    m_bBusy = false;
    if (!m_close)
        return;
    // The command is still unwinding: close once the event loop runs again.
    QTimer::singleShot(0, QCoreApplication::instance(), std::exchange(m_close, nullptr));
}
