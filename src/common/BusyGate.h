#pragma once

#include <QString>

#include <functional>
#include <optional>

class IPrompts;

// Whether a long command (a mail session, the run over all accounts, later a
// timed run) is under way, and what waits for it to end. A command holds a
// CRun for as long as it runs: while it does, a second command is refused
// with the busy text, and a close request waits; when the CRun goes, the
// waiting close happens. Nothing has to be remembered by hand.
class CBusyGate
{
public:
    class CRun
    {
    public:
        CRun(CRun&& other) noexcept : m_pGate(other.m_pGate) { other.m_pGate = nullptr; }
        CRun(const CRun&) = delete;
        CRun& operator=(const CRun&) = delete;
        CRun& operator=(CRun&&) = delete;
        ~CRun();

    private:
        friend class CBusyGate;
        explicit CRun(CBusyGate& gate) : m_pGate(&gate) {}
        CBusyGate* m_pGate;
    };

    CBusyGate(IPrompts& prompts, QString busyText);

    bool IsBusy() const { return m_bBusy; }
    // Starts a long command; nothing, after telling the user, when one runs.
    [[nodiscard]] std::optional<CRun> Begin();
    // For a command that must not start while one runs but is short itself:
    // true, after telling the user, when one runs.
    bool RefuseWhenBusy();

    // A request to close. False when nothing runs: close now. Otherwise the
    // request waits, `close` is called (from the event loop) once the run
    // has ended, and the answer is true.
    bool DeferClose(std::function<void()> close);
    bool IsClosePending() const { return static_cast<bool>(m_close); }

private:
    void End();

    IPrompts& m_prompts;
    QString m_strBusyText;
    std::function<void()> m_close;
    bool m_bBusy = false;
};
