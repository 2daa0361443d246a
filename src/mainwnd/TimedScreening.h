#pragma once

#include "preview/PreviewFlows.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

class CBusyGate;

// What one timed run found, over every account.
struct CTimedReport
{
    QDateTime time;      // when the run ended
    int nNew = 0;        // messages whose headers had not been seen before
    int nDeleted = 0;    // spam deleted ("AutoPurge" on)
    int nTicked = 0;     // spam ticked and kept for the user to look at
    int nFirstAccount = -1; // the first account with something new, for the balloon
    QStringList failures;   // accounts that newly failed, with the reason

    // Whether the user should hear of this run.
    bool IsWorthSaying() const { return nNew > 0 || nDeleted > 0 || !failures.isEmpty(); }
    // "3 封新郵件，2 封垃圾郵件已刪除" and the failures, a line each.
    QString Text() const;
    // The tray's tool tip: the time of the check and its counts.
    QString ToolTip() const;
};

// The timed preview: every interval, each account in bar order is previewed
// out of sight of the message list, honouring "AutoPurge". A run never starts
// while another command runs (it tries again shortly), asks nothing, and
// holds the busy gate like any long command, so that closing the window ends
// it cleanly. An account that fails is reported once, until it works again.
class CTimedScreening : public QObject
{
    Q_OBJECT

public:
    class IHost
    {
    public:
        virtual ~IHost() = default;
        virtual int AccountCount() const = 0;
        virtual QString AccountName(int index) const = 0;
        // Previews account `index` out of sight; no question may be asked.
        virtual CFlowResult PreviewInBackground(int index) = 0;
        // After account `index` was previewed: the list on screen may take
        // the rows over.
        virtual void OfferRows(int index) = 0;
        virtual void Report(const CTimedReport& report) = 0;
    };

    // How long a run that found the program busy waits before it tries again.
    static constexpr int kRetryMs = 15 * 1000;
    // How long announced new mail waits when the program is busy.
    static constexpr int kSoonRetryMs = 2 * 1000;

    CTimedScreening(IHost& host, CBusyGate& busy, QObject* parent = nullptr);

    // On or off, and the interval (tests give seconds or less).
    void Configure(bool on, int intervalMs);
    bool IsOn() const { return m_bOn; }
    int IntervalMs() const { return m_nIntervalMs; }
    // A run is under way (the busy gate is held by it).
    bool IsRunning() const { return m_bRunning; }
    const CTimedReport& LastReport() const { return m_last; }
    // Stops the timer for good; a running run ends after its account.
    void Stop();

    // One run now, unless another command runs; false when it did not run.
    bool RunNow();
    // Account `index` as soon as the program is free (its server announced
    // new mail); a run of that account alone, reported like any other.
    void ScreenSoon(int index);
    // Accounts the next ScreenSoon run will take.
    const QList<int>& Waiting() const { return m_soon; }
    // Accounts moved or went: the waiting ones are forgotten.
    void ForgetWaiting() { m_soon.clear(); }

signals:
    // A run ended (whether or not it had anything to say).
    void RunFinished();

private:
    void OnTimer();
    void Arm(int ms);
    void OnSoon();
    // A run of these accounts, in this order; false when it could not start.
    bool Run(const QList<int>& accounts);

    IHost& m_host;
    CBusyGate& m_busy;
    QTimer m_timer;
    QTimer m_soonTimer;
    QList<int> m_soon;
    bool m_bOn = false;
    bool m_bStopped = false;
    bool m_bRunning = false;
    int m_nIntervalMs = 0;
    CTimedReport m_last;
    // Account name to the failure already reported.
    QHash<QString, QString> m_failures;
};
