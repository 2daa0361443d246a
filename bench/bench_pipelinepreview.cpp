// Previews N messages through the message list (the real flow: CAPA, login,
// STAT, LIST, UIDL, the TOPs, decoding, rows, judgement, QUIT) from a local
// Dovecot behind a relay that adds a round-trip time, beside two minimal
// clients that send the same commands: one pipelining all it can (everything
// after STAT), one waiting for each answer. Then a second preview of the unchanged mailbox, which the header
// cache serves. Best and median of interleaved rounds are printed.
//
//   bench_pipelinepreview [ROUNDS] [--skip-slow]
// ROUNDS defaults to 5; the one-at-a-time client runs once per case (at
// 20 ms and 5,000 messages it takes over 100 s); --skip-slow leaves it out.
#include "preview/SkimmerView.h"
#include "uikit/Resources.h"

#include "BenchMailbox.h"
#include "DelayProxy.h"
#include "DovecotServer.h"
#include "SampleMailbox.h"
#include "TestFrame.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A POP3 client in a few lines, on a blocking socket: the floor of what the
// commands cost on the link.
class CMinimalClient
{
public:
    explicit CMinimalClient(std::uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        m_ok = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~CMinimalClient() { ::close(m_fd); }

    // Asks CAPA (a client learns from it whether it may pipeline at all),
    // logs in, then sends STAT, LIST, UIDL, TOP n 0 for each message and
    // QUIT, all at once or each after the answer before it: the commands the
    // program sends. Returns the number of headers read.
    int Preview(const std::string& user, bool pipelined)
    {
        if (!m_ok || !Reply(false) || !Ask("CAPA\r\n", true) || !Ask("USER " + user + "\r\n", false)
            || !Ask("PASS bench\r\n", false))
            return -1;
        if (!Ask("STAT\r\n", false))
            return -1;
        const int count = std::atoi(m_last.c_str() + 4);
        std::string tops;
        for (int n = 1; n <= count; ++n)
            tops += "TOP " + std::to_string(n) + " 0\r\n";
        if (pipelined) {
            if (!Send("LIST\r\nUIDL\r\n" + tops + "QUIT\r\n"))
                return -1;
            for (int i = 0; i < count + 2; ++i) {
                if (!Reply(true))
                    return -1;
            }
            return Reply(false) ? count : -1;
        }
        if (!Ask("LIST\r\n", true) || !Ask("UIDL\r\n", true))
            return -1;
        for (int n = 1; n <= count; ++n) {
            if (!Ask("TOP " + std::to_string(n) + " 0\r\n", true))
                return -1;
        }
        return Ask("QUIT\r\n", false) ? count : -1;
    }

private:
    bool Send(const std::string& text)
    {
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t wrote = ::write(m_fd, text.data() + done, text.size() - done);
            if (wrote <= 0)
                return false;
            done += size_t(wrote);
        }
        return true;
    }
    bool Ask(const std::string& command, bool multiLine) { return Send(command) && Reply(multiLine); }
    // Takes one reply from the front of what has arrived, reading more as needed.
    bool Reply(bool multiLine)
    {
        for (;;) {
            const size_t status = m_buffer.find("\r\n", m_from);
            if (status != std::string::npos) {
                const bool single = !multiLine || m_buffer.compare(m_from, 1, "-") == 0;
                const size_t end = single ? status + 2 : m_buffer.find("\r\n.\r\n", status);
                if (end != std::string::npos) {
                    const size_t next = single ? end : end + 5;
                    m_last = m_buffer.substr(m_from, status - m_from);
                    m_from = next;
                    if (m_from > (1 << 20)) {
                        m_buffer.erase(0, m_from);
                        m_from = 0;
                    }
                    return true;
                }
            }
            char chunk[65536];
            const ssize_t got = ::read(m_fd, chunk, sizeof chunk);
            if (got <= 0)
                return false;
            m_buffer.append(chunk, size_t(got));
        }
    }

    int m_fd = -1;
    bool m_ok = false;
    std::string m_buffer;
    size_t m_from = 0;
    std::string m_last;
};

} // namespace

using bench::Figures;
using bench::Seconds;

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitMailbrakeResources();
    int rounds = 5;
    bool skipSlow = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--skip-slow")
            skipSlow = true;
        else
            rounds = qMax(1, QByteArray(argv[i]).toInt());
    }

    const QList<int> sizes{1000, 5000};
    CDovecotServer server;
    QString error;
    QMap<QString, QString> users;
    for (int size : sizes)
        users.insert(QStringLiteral("b%1").arg(size), QStringLiteral("bench"));
    if (!server.Start(users, &error)) {
        std::fprintf(stderr, "cannot start dovecot: %s\n", qPrintable(error));
        return 1;
    }
    for (int size : sizes) {
        if (!server.SetMailbox(QStringLiteral("b%1").arg(size), bench::Mailbox(size))) {
            std::fprintf(stderr, "cannot fill the mailbox\n");
            return 1;
        }
    }

    CTestFrame frame;
    frame.blocked = SampleBlockedSubjects();
    frame.blacklist = SampleBlacklist();
    frame.safe = SampleSafeList();
    CSkimmerView view(frame, frame.prompts);
    view.resize(900, 600);
    view.show();

    std::printf("%-7s %5s  %-28s %8s %8s %10s\n", "messages", "rtt", "client", "best s", "median s", "x pipelined");
    for (int rtt : {0, 20}) {
        CDelayProxy proxy(server.Port(), rtt);
        view.Flows().SetPort(proxy.Port());
        for (int size : sizes) {
            const QByteArray user = "b" + QByteArray::number(size);
            auto minimal = [&](bool pipelined) {
                CMinimalClient client(proxy.Port());
                return client.Preview(user.toStdString(), pipelined);
            };
            Figures list, pipelined, cached;
            int rows = 0;
            for (int round = 0; round < rounds; ++round) {
                view.Flows().ForgetHeaders();
                list.seconds << Seconds([&]() {
                    rows = view.PreviewMail(QStringLiteral("127.0.0.1"), 60, user, QByteArray("bench")).nCount;
                });
                cached.seconds << Seconds([&]() {
                    view.PreviewMail(QStringLiteral("127.0.0.1"), 60, user, QByteArray("bench"));
                });
                pipelined.seconds << Seconds([&]() { minimal(true); });
            }
            if (rows != size) {
                std::fprintf(stderr, "the list shows %d rows of %d\n", rows, size);
                return 1;
            }
            auto line = [&](const char* name, const Figures& figures) {
                std::printf("%-8d %3d ms  %-28s %8.3f %8.3f %10.2f\n", size, rtt, name, figures.Best(),
                            figures.Median(), figures.Median() / pipelined.Median());
            };
            line("minimal, pipelined", pipelined);
            line("message list", list);
            line("message list, second time", cached);
            if (!skipSlow) {
                Figures slow;
                slow.seconds << Seconds([&]() { minimal(false); });
                line("minimal, one at a time", slow);
            }
            std::fflush(stdout);
        }
    }
    return 0;
}
