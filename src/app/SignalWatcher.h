#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the termination signals (SIGTERM, SIGINT, SIGHUP) into a Qt signal
// delivered by the event loop. The handler itself only writes the signal's
// number into a socket pair (the self-pipe pattern); everything else happens
// on the interface thread. One instance per process; elsewhere than on Unix
// it does nothing.
class CSignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit CSignalWatcher(QObject* parent = nullptr);
    ~CSignalWatcher() override;

    bool IsWatching() const { return m_pNotifier != nullptr; }

signals:
    void Received(int signalNumber);

private:
    void OnReadable();

    QSocketNotifier* m_pNotifier = nullptr;
};
