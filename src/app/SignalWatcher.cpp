/*
 * Turns SIGTERM, SIGINT and SIGHUP into the Received Qt signal. The handler writes the signal
 * number as one byte into one end of a socket pair. A socket notifier on the other end wakes the
 * event loop, and OnReadable reads the byte back and emits it.
 */
#include "app/SignalWatcher.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_fds[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void WriteSignalNumber(int number)
{
    // errno is saved and restored because the handler can interrupt code between a failing call
    // and its errno check.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(g_fds[0], &byte, 1);
    errno = saved;
}

} // namespace

CSignalWatcher::CSignalWatcher(QObject* parent) : QObject(parent)
{
    // Only the first instance sets up; a later one, or a failed socketpair, leaves the notifier
    // null, so IsWatching is false and the destructor does nothing.
    if (g_fds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0)
        return;
    // A full pipe must never block the handler; a lost byte only means a
    // second signal of a burst is not seen separately.
    ::fcntl(g_fds[0], F_SETFL, ::fcntl(g_fds[0], F_GETFL) | O_NONBLOCK);
    m_pNotifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CSignalWatcher::OnReadable);
    for (int number : kSignals) {
        struct sigaction action = {};
        action.sa_handler = WriteSignalNumber;
        sigemptyset(&action.sa_mask);
        // Slow system calls interrupted by these signals resume instead of failing with EINTR.
        action.sa_flags = SA_RESTART;
        ::sigaction(number, &action, nullptr);
    }
}

CSignalWatcher::~CSignalWatcher()
{
    if (!m_pNotifier)
        return;
    // Default handling is restored before the sockets close, so no handler writes to a closed
    // descriptor.
    for (int number : kSignals)
        ::signal(number, SIG_DFL);
    delete m_pNotifier;
    m_pNotifier = nullptr;
    ::close(g_fds[0]);
    ::close(g_fds[1]);
    g_fds[0] = g_fds[1] = -1;
}

void CSignalWatcher::OnReadable()
{
    unsigned char byte = 0;
    if (::read(g_fds[1], &byte, 1) == 1)
        emit Received(byte);
}

#else

CSignalWatcher::CSignalWatcher(QObject* parent) : QObject(parent) {}
CSignalWatcher::~CSignalWatcher() = default;
void CSignalWatcher::OnReadable() {}

#endif
