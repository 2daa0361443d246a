// Previews N messages of an IMAP account through the message list (the real
// flow: login, EXAMINE, UIDs and sizes, the header blocks by BODY.PEEK,
// decoding, rows, judgement) from a local Dovecot behind a relay that adds
// a round-trip time, beside Python's imaplib doing one UID FETCH of every
// header block and a minimal client that sends login, EXAMINE and the fetch
// together (the floor of what the link costs). Then a second preview of the
// unchanged mailbox, and the time from another client's APPEND to the new
// row ticked, with the account's INBOX watched by IDLE.
//
//   bench_imappreview [ROUNDS]
#include "imap/ImapIdleWatcher.h"
#include "preview/SkimmerView.h"
#include "uikit/Resources.h"

#include "BenchMailbox.h"
#include "DelayProxy.h"
#include "DovecotServer.h"
#include "ImapProbe.h"
#include "SampleMailbox.h"
#include "TestFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// IMAP in a few lines on a blocking socket: after the greeting, login,
// EXAMINE, the fetch of every header block and LOGOUT in one write, then
// everything read up to LOGOUT's answer.
int MinimalPreview(std::uint16_t port, const std::string& user)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    std::string buffer;
    // Each read looks for the mark only in what it brought (and the few
    // bytes before, where the mark may begin): the floor must not scan the
    // whole answer again for every chunk.
    auto readUntil = [&](const std::string& mark) {
        char chunk[65536];
        size_t from = 0;
        while (buffer.find(mark, from) == std::string::npos) {
            from = buffer.size() < mark.size() ? 0 : buffer.size() - mark.size();
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got <= 0)
                return false;
            buffer.append(chunk, size_t(got));
        }
        return true;
    };
    int fetched = -1;
    if (readUntil("\r\n")) {
        const std::string commands = "A1 LOGIN " + user + " bench\r\nA2 EXAMINE INBOX\r\n"
                                     "A3 UID FETCH 1:* (UID RFC822.SIZE FLAGS BODY.PEEK[HEADER])\r\nA4 LOGOUT\r\n";
        if (::write(fd, commands.data(), commands.size()) == ssize_t(commands.size()) && readUntil("\r\nA4 OK")) {
            fetched = 0;
            for (size_t at = buffer.find(" FETCH ("); at != std::string::npos; at = buffer.find(" FETCH (", at + 1))
                ++fetched;
        }
    }
    ::close(fd);
    return fetched;
}

} // namespace

using bench::Figures;
using bench::Seconds;

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitMailbrakeResources();
    const int rounds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 5;
    const QString script = QStringLiteral(MAILBRAKE_BENCH_DIR "/imaplib_preview.py");

    const QList<int> sizes{1000, 5000};
    CDovecotServer server;
    QString error;
    QMap<QString, QString> users;
    for (int size : sizes)
        users.insert(QStringLiteral("b%1").arg(size), QStringLiteral("bench"));
    users.insert(QStringLiteral("push"), QStringLiteral("bench"));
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

    std::printf("%-8s %5s  %-28s %8s %8s %10s\n", "messages", "rtt", "client", "best s", "median s", "x minimal");
    for (int rtt : {0, 20}) {
        CDelayProxy proxy(server.ImapPort(), rtt);
        const QString account = QStringLiteral("imap+plain://127.0.0.1:%1").arg(proxy.Port());
        for (int size : sizes) {
            const QByteArray user = "b" + QByteArray::number(size);
            Figures list, cached, minimal, imaplib;
            int rows = 0;
            for (int round = 0; round < rounds; ++round) {
                view.Flows().ForgetHeaders();
                list.seconds << Seconds([&]() { rows = view.PreviewMail(account, 60, user, QByteArray("bench")).nCount; });
                cached.seconds << Seconds([&]() { view.PreviewMail(account, 60, user, QByteArray("bench")); });
                int fetched = 0;
                minimal.seconds << Seconds([&]() { fetched = MinimalPreview(proxy.Port(), user.toStdString()); });
                QProcess python;
                python.start(QStringLiteral("python3"), {script, QString::number(proxy.Port()), QString::fromLatin1(user),
                                                        QStringLiteral("bench")});
                python.waitForFinished(600000);
                const QList<QByteArray> said = python.readAllStandardOutput().trimmed().split(' ');
                if (fetched != size || said.value(1).toInt() != size) {
                    std::fprintf(stderr, "minimal %d, imaplib %s of %d\n", fetched, said.value(1).constData(), size);
                    return 1;
                }
                imaplib.seconds << said.value(0).toDouble();
            }
            if (rows != size) {
                std::fprintf(stderr, "the list shows %d rows of %d\n", rows, size);
                return 1;
            }
            auto line = [&](const char* name, const Figures& figures) {
                std::printf("%-8d %3d ms  %-28s %8.3f %8.3f %10.2f\n", size, rtt, name, figures.Best(),
                            figures.Median(), figures.Median() / minimal.Median());
            };
            line("minimal, all together", minimal);
            line("imaplib, one UID FETCH", imaplib);
            line("message list", list);
            line("message list, second time", cached);
            std::fflush(stdout);
        }
    }

    // Push: another client appends a spam message; the time until its row
    // is in the list, ticked, with the watcher and the preview each behind
    // their own 20 ms relay.
    {
        server.SetMailbox(QStringLiteral("push"), bench::Mailbox(1000));
        CDelayProxy watchRelay(server.ImapPort(), 20);
        CDelayProxy listRelay(server.ImapPort(), 20);
        const QString account = QStringLiteral("imap+plain://127.0.0.1:%1").arg(listRelay.Port());
        CServerAddress address;
        ParseServerText(QStringLiteral("imap+plain://127.0.0.1:%1").arg(watchRelay.Port()), address);
        view.Flows().ForgetHeaders();
        view.PreviewMail(account, 60, "push", "bench");
        CImapIdleWatcher watcher;
        QElapsedTimer sinceAppend;
        bool ticked = false;
        QObject::connect(&watcher, &CImapIdleWatcher::NewMail, [&]() {
            view.PreviewMail(account, 60, "push", "bench");
            const int last = view.RowCount() - 1;
            ticked = last >= 0 && view.RowSubject(last) == QStringLiteral("You have won") && view.IsRowTicked(last);
        });
        watcher.Start(address, "push", "bench");
        QElapsedTimer wait;
        wait.start();
        while (!watcher.IsIdling() && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        Figures push;
        for (int round = 0; round < rounds && watcher.IsIdling(); ++round) {
            CImapProbe other(server.ImapPort(), "push", "bench");
            ticked = false;
            sinceAppend.start();
            other.Append("INBOX", "From: Winner <lucky@spam.example>\r\nSubject: You have won\r\n\r\nClaim.\r\n");
            while (!ticked && sinceAppend.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            push.seconds << double(sinceAppend.nsecsElapsed()) / 1e9;
            if (!ticked) {
                std::fprintf(stderr, "the appended spam was not ticked\n");
                return 1;
            }
        }
        std::printf("%-8d %3d ms  %-28s %8.3f %8.3f\n", 1000, 20, "APPEND to ticked row (IDLE)", push.Best(), push.Median());
    }
    return 0;
}
