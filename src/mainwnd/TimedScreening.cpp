/*
 * Runs timed and announced previews of accounts and gathers their counts into one report. Two
 * single-shot timers drive it: m_timer fires OnTimer, which runs every account and re-arms, and
 * m_soonTimer fires OnSoon, which runs the indices queued by ScreenSoon. Both paths end in Run,
 * which takes the busy gate, previews each account through the host and reports. After Stop,
 * m_bStopped keeps Configure, ScreenSoon and Run from starting anything.
 */
#include "mainwnd/TimedScreening.h"

#include "common/BusyGate.h"

#include <QScopeGuard>

// Builds at most one count line, then one line per failure. Example: nNew 3, nDeleted 2, nTicked 1
// gives one line with all three parts; only nTicked 1 gives the ticked part alone; all zero and no
// failures gives an empty string.
QString CTimedReport::Text() const
{
    QStringList lines;
    if (nNew > 0 || nDeleted > 0) {
        QString line = QStringLiteral("%1 封新郵件").arg(nNew);
        if (nDeleted > 0)
            line += QStringLiteral("，%1 封垃圾郵件已刪除").arg(nDeleted);
        if (nTicked > 0)
            line += QStringLiteral("，%1 封垃圾郵件已勾選待確認").arg(nTicked);
        lines << line;
    } else if (nTicked > 0) {
        lines << QStringLiteral("%1 封垃圾郵件已勾選待確認").arg(nTicked);
    }
    lines << failures;
    return lines.join(u'\n');
}

QString CTimedReport::ToolTip() const
{
    return QStringLiteral("Mailbrake 2.0\n上次檢查：%1\n新郵件 %2 封，刪除垃圾郵件 %3 封")
        .arg(time.toString(QStringLiteral("HH:mm")))
        .arg(nNew)
        .arg(nDeleted);
}

CTimedScreening::CTimedScreening(IHost& host, CBusyGate& busy, QObject* parent)
    : QObject(parent), m_host(host), m_busy(busy)
{
    // Single-shot: the next run is armed only once a run returns, so the interval counts from the
    // end of the last run.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CTimedScreening::OnTimer);
    m_soonTimer.setSingleShot(true);
    connect(&m_soonTimer, &QTimer::timeout, this, &CTimedScreening::OnSoon);
}

void CTimedScreening::Configure(bool on, int intervalMs)
{
    m_bOn = on && intervalMs > 0 && !m_bStopped;
    m_nIntervalMs = intervalMs;
    if (!m_bOn) {
        m_timer.stop();
        return;
    }
    // A new interval counts from now; a run under way re-arms when it ends.
    if (!m_bRunning)
        Arm(m_nIntervalMs);
}

void CTimedScreening::Stop()
{
    m_bStopped = true;
    m_bOn = false;
    m_timer.stop();
    m_soonTimer.stop();
    m_soon.clear();
}

void CTimedScreening::Arm(int ms)
{
    if (m_bOn)
        m_timer.start(ms);
}

void CTimedScreening::OnTimer()
{
    if (!RunNow()) {
        // Busy or stopped: try again after kRetryMs (15 s), not a whole interval; Arm does nothing
        // once m_bOn is false.
        Arm(kRetryMs);
        return;
    }
    Arm(m_nIntervalMs);
}

void CTimedScreening::ScreenSoon(int index)
{
    if (m_bStopped || index < 0)
        return;
    if (!m_soon.contains(index))
        m_soon.append(index);
    // A zero delay lets several ScreenSoon calls made before control returns to the event loop
    // share one run.
    if (!m_soonTimer.isActive())
        m_soonTimer.start(0);
}

void CTimedScreening::OnSoon()
{
    QList<int> accounts;
    for (int index : std::as_const(m_soon)) {
        // Indices at or past AccountCount are skipped but stay in m_soon; a later pass that finds
        // none valid clears them.
        if (index < m_host.AccountCount())
            accounts.append(index);
    }
    if (accounts.isEmpty()) {
        m_soon.clear();
        return;
    }
    // Busy: soon means once the command under way is done.
    if (!Run(accounts)) {
        // The queue is kept, so the same accounts are tried every kSoonRetryMs (2 s) until a run
        // starts.
        m_soonTimer.start(kSoonRetryMs);
        return;
    }
    for (int index : accounts)
        m_soon.removeOne(index);
    if (!m_soon.isEmpty())
        m_soonTimer.start(0);
}

bool CTimedScreening::RunNow()
{
    QList<int> accounts;
    for (int index = 0; index < m_host.AccountCount(); ++index)
        accounts.append(index);
    return Run(accounts);
}

bool CTimedScreening::Run(const QList<int>& accounts)
{
    // Checked first: the gate itself would tell the user that it is busy.
    if (m_busy.IsBusy() || m_bStopped)
        return false;
    const auto run = m_busy.Begin();
    if (!run)
        return false;
    m_bRunning = true;
    const auto done = qScopeGuard([this]() { m_bRunning = false; });

    CTimedReport report;
    for (int index : accounts) {
        // Checked before and after each preview: a close or Stop ends the run after the current
        // account, and that account's result is dropped.
        if (m_busy.IsClosePending() || m_bStopped)
            break;
        if (index >= m_host.AccountCount())
            continue; // gone meanwhile
        const QString name = m_host.AccountName(index);
        const CFlowResult result = m_host.PreviewInBackground(index);
        if (m_busy.IsClosePending() || m_bStopped)
            break;
        if (result.bFailed) {
            // Said once; said again only when the reason changes.
            const auto known = m_failures.constFind(name);
            // The same reason twice is reported once; a new reason is reported and stored; a
            // success below forgets it.
            if (known == m_failures.constEnd() || known.value() != result.strFailure) {
                m_failures.insert(name, result.strFailure);
                report.failures << QStringLiteral("「%1」無法檢查：%2").arg(name, result.strFailure);
            }
            continue;
        }
        m_failures.remove(name);
        report.nNew += result.nNew;
        report.nDeleted += result.nDeleted;
        // Spam not deleted stays ticked: nSpam 5 with nDeleted 3 adds 2.
        report.nTicked += result.nSpam - result.nDeleted;
        if (report.nFirstAccount < 0 && (result.nNew > 0 || result.nDeleted > 0))
            report.nFirstAccount = index;
        m_host.OfferRows(index);
    }
    // An ended run still counts as run, so true; m_last keeps its old value and neither Report nor
    // RunFinished is called.
    if (m_busy.IsClosePending() || m_bStopped)
        return true;
    report.time = QDateTime::currentDateTime();
    m_last = report;
    m_host.Report(report);
    emit RunFinished();
    return true;
}
