/*
 * Runs a loopback TCP relay that makes a local server look a round trip away. The constructor
 * listens on a free port and starts Serve, which accepts clients and gives each one a Relay thread
 * of its own. Relay connects to the target port and queues every chunk read from either side with
 * a due time half a round trip ahead. It writes queued chunks to the other side in order once they
 * are due, and passes a close on only after that side's queue is empty. The threads share only the
 * atomic stop flag and byte counters; the relay threads are joined in the destructor.
 */
#include "DelayProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// A chunk read from one side, and the earliest time it may be written to the other.
struct Held
{
    Clock::time_point due;
    std::string bytes;
};

// Loops over partial writes. It returns false on an error or a zero-byte write, and the caller
// then treats both directions as closed.
bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0)
            return false;
        done += size_t(wrote);
    }
    return true;
}

void NoDelay(int fd)
{
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

} // namespace

// Half the round trip goes each way: 20 ms gives 10,000 µs, so a request and its answer together
// take the full 20 ms. The port is left at zero so bind picks a free one, which getsockname reads
// back. The thread starts last, after m_port is set.
CDelayProxy::CDelayProxy(std::uint16_t targetPort, int roundTripMs)
    : m_targetPort(targetPort), m_halfTripUs(roundTripMs * 500)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(m_listener, 4);
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this]() { Serve(); });
}

// The serving thread is joined before the relays because it alone appends to m_relays; once it has
// ended, the vector no longer changes while it is iterated.
CDelayProxy::~CDelayProxy()
{
    m_stop = true;
    ::shutdown(m_listener, SHUT_RDWR);
    m_thread.join();
    for (std::thread& relay : m_relays)
        relay.join();
    ::close(m_listener);
}

void CDelayProxy::Serve()
{
    while (!m_stop) {
        // m_stop is seen only between accepts, so the destructor's shutdown of the listener is
        // what makes a waiting accept fail and end this thread.
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        m_relays.emplace_back([this, client]() {
            Relay(client);
            ::close(client);
        });
    }
}

void CDelayProxy::Relay(int client)
{
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(m_targetPort);
    if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(server);
        return;
    }
    NoDelay(client);
    NoDelay(server);
    const int fds[2] = {client, server};
    std::deque<Held> held[2]; // held[i]: read from fds[i], to go to the other
    bool open[2] = {true, true};
    const auto halfTrip = std::chrono::microseconds(m_halfTripUs);
    // Keeps going while either side may still send or data still waits. m_stop cuts this short and
    // drops whatever is held.
    while (!m_stop && (open[0] || open[1] || !held[0].empty() || !held[1].empty())) {
        // Release what is due, in order.
        const auto now = Clock::now();
        for (int i = 0; i < 2; ++i) {
            while (!held[i].empty() && held[i].front().due <= now) {
                if (!WriteAll(fds[1 - i], held[i].front().bytes))
                    open[0] = open[1] = false;
                held[i].pop_front();
            }
            if (!open[i] && held[i].empty())
                ::shutdown(fds[1 - i], SHUT_WR); // pass the close on, after the data
        }
        if (!open[0] && !open[1] && held[0].empty() && held[1].empty())
            break;
        // Waits at most 100 ms so m_stop is noticed, otherwise until the earliest due chunk. The
        // wait is rounded up to whole milliseconds so poll does not wake early: 2,400 µs gives 3
        // ms, and an overdue chunk gives 0.
        int timeoutMs = 100;
        for (const auto& queue : held) {
            if (!queue.empty()) {
                const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(queue.front().due - Clock::now());
                timeoutMs = std::min(timeoutMs, int(std::max<long long>(0, (wait.count() + 999) / 1000)));
            }
        }
        // A closed side asks for no events, so poll then only times out or reports errors.
        pollfd polls[2] = {{client, short(open[0] ? POLLIN : 0), 0}, {server, short(open[1] ? POLLIN : 0), 0}};
        if (::poll(polls, 2, timeoutMs) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            // A hang-up or error is also read, so that read returns zero or less and marks the
            // side closed.
            if (!open[i] || !(polls[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[65536];
            const ssize_t got = ::read(fds[i], buffer, sizeof buffer);
            if (got <= 0) {
                open[i] = false;
                continue;
            }
            (i == 0 ? m_sent : m_received) += std::uint64_t(got);
            held[i].push_back(Held{Clock::now() + halfTrip, std::string(buffer, size_t(got))});
        }
    }
    ::close(server);
}
