// Previews N messages from a local Dovecot (STAT, LIST, TOP n 0 for each,
// QUIT) with our session, and the same commands with Python's poplib on the
// same mailbox, and prints both side by side.
//
//   bench_pop3preview [N]      (default 1000)
#include "analysis/HeaderParser.h"
#include "analysis/Pop3Message.h"
#include "pop3/Pop3Socket.h"

#include "BenchMailbox.h"
#include "DovecotServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>

namespace {

const char* kPoplibScript = R"(
import poplib, sys, time
port = int(sys.argv[1])
wall = time.perf_counter(); cpu = time.process_time()
p = poplib.POP3('127.0.0.1', port)
p.user('bench'); p.pass_('bench')
count, size = p.stat()
p.list()
for n in range(1, count + 1):
    p.top(n, 0)
p.quit()
print(count, time.perf_counter() - wall, time.process_time() - cpu)
)";

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // A non-numeric argument gives 0 through toInt, so the mailbox is filled with zero messages
    // and every run previews nothing.
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;

    CDovecotServer server;
    QString error;
    // The || short-circuits, so the mailbox is filled only after the server has started with its
    // single bench/bench user. A failure of either step ends the run with status 1.
    if (!server.Start({{QStringLiteral("bench"), QStringLiteral("bench")}}, &error)
        || !server.SetMailbox(QStringLiteral("bench"), bench::Mailbox(count))) {
        std::fprintf(stderr, "cannot start dovecot: %s\n", qPrintable(error));
        return 1;
    }

    // Each call opens a fresh session, so every timed row includes the login. The lambda returns
    // -1 if the login fails; otherwise it returns the message count that STAT reported.
    auto preview = [&](bool parse) {
        CPop3Socket session;
        session.m_nTimeout = 60;
        if (!session.Login(QStringLiteral("127.0.0.1"), QByteArray("bench"),
                           QByteArray("bench"), server.Port())) {
            return -1;
        }
        int messages = 0;
        int size = 0;
        QList<quint32> sizes;
        // The results of Stat and List are not checked. LIST is sent only so that the command
        // sequence matches the p.list() call in the poplib script.
        session.Stat(messages, size);
        session.List(sizes);
        // POP3 message numbers start at 1, so the loop runs from 1 to the STAT count inclusive.
        for (int n = 1; n <= messages; ++n) {
            CPop3Message message;
            // When parse is true, each header goes through GetMessageHeader into a throwaway
            // CPop3Message. Otherwise only the raw TOP n 0 text is fetched and dropped, so the gap
            // between the two rows is what header handling adds.
            if (parse) {
                GetMessageHeader(session, n, message);
            } else {
                QByteArray text;
                session.Top(text, n, 0);
            }
        }
        session.Quit();
        return messages;
    };
    preview(false); // let Dovecot build its index first

    std::printf("%-34s %8s %10s %12s %10s\n", "client", "messages", "wall s", "messages/s", "cpu s");
    // Each mode runs once, unparsed first and then parsed, with no best-of or median.
    for (bool parse : {false, true}) {
        QElapsedTimer wall;
        wall.start();
        const double cpu = bench::CpuSeconds();
        const int got = preview(parse);
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        // The rate is got / seconds; for example, 1000 messages in 0.5 s print as 2000 messages/s.
        std::printf("%-34s %8d %10.3f %12.0f %10.3f\n",
                    parse ? "CPop3Socket + ParseHeader" : "CPop3Socket", got, seconds,
                    got / seconds, bench::CpuSeconds() - cpu);
    }

    QProcess python;
    // With -c, the script sees the port as sys.argv[1].
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(kPoplibScript),
                                             QString::number(server.Port())});
    // The wait is 600000 ms, which is ten minutes. A timeout or a non-zero exit prints poplib's
    // stderr and ends with status 1.
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        std::fprintf(stderr, "poplib run failed: %s\n", python.readAllStandardError().constData());
        return 1;
    }
    // The script prints "count wall cpu" separated by single spaces. Any other shape of output
    // skips the poplib row, and main still returns 0.
    const QList<QByteArray> fields = python.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() == 3) {
        const double seconds = fields[1].toDouble();
        std::printf("%-34s %8d %10.3f %12.0f %10.3f\n", "python poplib", fields[0].toInt(), seconds,
                    fields[0].toInt() / seconds, fields[2].toDouble());
    }
    return 0;
}
