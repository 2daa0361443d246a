#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

// A TCP relay on 127.0.0.1 that holds every piece of data for half of a
// round-trip time in each direction, so that a loopback server looks as far
// away as a real one (these machines have no netem). Each client on a thread
// of its own, so that neither the client's event loop nor a connection that
// is still closing delays it.
class CDelayProxy
{
public:
    // Relays to 127.0.0.1:targetPort; Port() is where clients connect.
    CDelayProxy(std::uint16_t targetPort, int roundTripMs);
    ~CDelayProxy();

    std::uint16_t Port() const { return m_port; }
    // Bytes relayed so far from the client to the server, and back.
    std::uint64_t BytesSent() const { return m_sent; }
    std::uint64_t BytesReceived() const { return m_received; }

private:
    void Serve();
    void Relay(int client);

    std::uint16_t m_targetPort;
    int m_halfTripUs;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_sent{0};
    std::atomic<std::uint64_t> m_received{0};
    std::thread m_thread;
    std::vector<std::thread> m_relays; // touched by the serving thread only
};
