// The receive flow (log in, STAT, LIST, UIDL, TOP n 0 for each message,
// decode, judge, QUIT) against a local Dovecot, in the clear, upgraded with
// STLS and over TLS from the first byte, side by side in one run. Prints the
// median of several rounds and each one's cost against the clear session.
//
//   bench_tlspreview [N] [ROUNDS]      (default 1000 messages, 5 rounds)
#include "preview/PreviewFlows.h"

#include "BenchMailbox.h"
#include "DovecotServer.h"
#include "PreviewFakes.h"
#include "TestCertificates.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// The same commands with Python's poplib, in the clear and over TLS: what
// the server and the link cost without our client.
const char* kPoplibScript = R"(
import poplib, ssl, sys, time
port, tls, cafile = int(sys.argv[1]), sys.argv[2] == 'tls', sys.argv[3]
wall = time.perf_counter(); cpu = time.process_time()
if tls:
    p = poplib.POP3_SSL('127.0.0.1', port, context=ssl.create_default_context(cafile=cafile))
else:
    p = poplib.POP3('127.0.0.1', port)
p.user('bench'); p.pass_('bench')
count, size = p.stat()
p.list(); p.uidl()
for n in range(1, count + 1):
    p.top(n, 0)
p.quit()
print(count, time.perf_counter() - wall, time.process_time() - cpu)
)";

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    const int rounds = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 5;

    QTemporaryDir settingsDir; // what the sessions remember stays here
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    CTestCertificates ca;
    QString error;
    CTestCertificates::Pair certificate;
    if (ca.Make(&error))
        certificate = ca.Issue(QStringLiteral("bench"), {QStringLiteral("IP:127.0.0.1")}, &error);
    if (certificate.key.isEmpty()) {
        std::fprintf(stderr, "cannot make certificates: %s\n", qPrintable(error));
        return 1;
    }
    qputenv("SSL_CERT_FILE", QFile::encodeName(ca.CaFile()));
    CDovecotServer server;
    if (!server.Start({{QStringLiteral("bench"), QStringLiteral("bench")}}, &error, &certificate)
        || !server.SetMailbox(QStringLiteral("bench"), bench::Mailbox(count))) {
        std::fprintf(stderr, "cannot start dovecot: %s\n", qPrintable(error));
        return 1;
    }

    struct Mode
    {
        const char* name;
        QString server;
        QList<double> wall, cpu;
        QString security;
    };
    QList<Mode> modes{{"clear (pop3+plain://)", QStringLiteral("pop3+plain://127.0.0.1"), {}, {}, {}},
                      {"STLS on the plain port", QStringLiteral("127.0.0.1"), {}, {}, {}},
                      {"TLS from the first byte (pop3s://)",
                       QStringLiteral("pop3s://127.0.0.1:%1").arg(server.TlsPort()), {}, {}, {}}};

    auto preview = [&](Mode& mode, bool measured) {
        CFakeRows rows;
        CFakeHost host;
        CScriptedPrompts prompts;
        CPreviewFlows flows(rows, host, prompts);
        flows.SetPort(server.Port());
        QElapsedTimer wall;
        wall.start();
        const double cpu = bench::CpuSeconds();
        const CFlowResult result = flows.PreviewMail(mode.server, 60, QByteArray("bench"), QByteArray("bench"));
        if (result.bFailed || result.nCount != count) {
            std::fprintf(stderr, "%s failed: %s\n", mode.name, qPrintable(result.strFailure));
            std::exit(1);
        }
        if (measured) {
            mode.wall << double(wall.nsecsElapsed()) / 1e9;
            mode.cpu << bench::CpuSeconds() - cpu;
            mode.security = result.strSecurity;
        }
    };
    preview(modes[0], false); // let Dovecot build its index first

    // Rounds alternate the modes, so that a slow moment of the machine does
    // not fall on one of them only.
    for (int round = 0; round < rounds; ++round) {
        for (Mode& mode : modes)
            preview(mode, true);
    }

    // poplib, clear then TLS, as many rounds.
    QList<double> poplibWall[2];
    for (int round = 0; round < rounds; ++round) {
        for (int tls = 0; tls < 2; ++tls) {
            QProcess python;
            python.start(QStringLiteral("python3"),
                         {QStringLiteral("-c"), QString::fromUtf8(kPoplibScript),
                          QString::number(tls ? server.TlsPort() : server.Port()),
                          tls ? QStringLiteral("tls") : QStringLiteral("clear"), ca.CaFile()});
            if (!python.waitForFinished(600000) || python.exitCode() != 0) {
                std::fprintf(stderr, "poplib run failed: %s\n", python.readAllStandardError().constData());
                return 1;
            }
            const QList<QByteArray> fields = python.readAllStandardOutput().trimmed().split(' ');
            if (fields.size() == 3)
                poplibWall[tls] << fields[1].toDouble();
        }
    }

    const double clear = Median(modes[0].wall);
    std::printf("%d messages, median of %d rounds\n", count, rounds);
    std::printf("%-36s %-8s %10s %10s %10s\n", "session", "link", "wall s", "cpu s", "x clear");
    for (const Mode& mode : modes) {
        std::printf("%-36s %-8s %10.3f %10.3f %10.2f\n", mode.name,
                    mode.security.isEmpty() ? "clear" : qPrintable(mode.security), Median(mode.wall),
                    Median(mode.cpu), Median(mode.wall) / clear);
    }
    for (int tls = 0; tls < 2; ++tls) {
        std::printf("%-36s %-8s %10.3f %10s %10.2f\n", tls ? "python poplib, POP3_SSL" : "python poplib, clear",
                    tls ? "TLS" : "clear", Median(poplibWall[tls]), "-", Median(poplibWall[tls]) / Median(poplibWall[0]));
    }
    return 0;
}
