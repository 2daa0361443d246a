/*
 * Unit tests for CPop3Socket that script the server's side through CFakePop3Server, or through a
 * small loopback server on its own thread, then check what the session wrote, what it returned,
 * its LastError and what it showed through its status sink. A fake server plays a list of FakeTurn
 * answers in order: the first is the greeting and each later one answers the client's next
 * command. Most scripts start with LoggedIn, so the login exchanges succeed before the turns under
 * test. Received() on the server gives back the command lines the client wrote, without CRLF, and
 * many tests compare it at the end. Besides reply parsing, the tests pin down time-outs, aborts,
 * peer closes, size bounds, event processing and CPU use while waiting.
 */
#include "pop3/Pop3Socket.h"
#include "pop3/Pop3StatusSink.h"

#include "FakePop3Server.h"

#include <QTest>
#include <QTimer>

#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

// Registers Pop3Error with Qt's meta-type system, so values of it can be held in a QVariant.
Q_DECLARE_METATYPE(Pop3Error)

namespace {

// Status sink that keeps every shown text and counts connect and disconnect notices, so tests can
// check what the user would see and that each notice arrives once.
class RecordingSink : public CPop3StatusSink
{
public:
    void ShowText(const QString& text) override { texts << text; }
    void OnConnected() override { ++connected; }
    void OnDisconnected() override { ++disconnected; }

    QStringList texts;
    int connected = 0;
    int disconnected = 0;
};

const FakeTurn kGreeting = Say("+OK ready\r\n");
const FakeTurn kOk = Say("+OK\r\n");
// A server from before capabilities were listed.
const FakeTurn kNoCapa = Say("-ERR unknown command\r\n");

// A server that accepts USER and PASS, then plays the rest of the script.
QList<FakeTurn> LoggedIn(const QList<FakeTurn>& rest)
{
    // The four leading turns answer, in order, the greeting, CAPA, USER and PASS; rest answers
    // whatever the test sends after login.
    return QList<FakeTurn>{kGreeting, kNoCapa, kOk, kOk} + rest;
}

// Bundles a socket with its recording sink and the fake server's port; sink is declared before
// socket, so it is destroyed after it and m_pSink stays valid for the socket's whole life.
struct Session
{
    // The sink and time-out are set before any call, since the login already reports through the
    // sink and waits under m_nTimeout.
    explicit Session(CFakePop3Server& server, int timeout = 5) : port(server.Port())
    {
        socket.m_pSink = &sink;
        socket.m_nTimeout = timeout;
    }
    // Fixed user and password, which tests later find as USER and PASS lines in Received().
    bool Login() { return socket.Login(QStringLiteral("127.0.0.1"), QByteArray("bob"), QByteArray("pw"), port); }

    quint16 port;
    RecordingSink sink;
    CPop3Socket socket;
};

// Sums user and system time of the process: 1 s 500000 µs of user time and 0 s 250000 µs of system
// time give 1 + 0.75 = 1.75.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Builds an expected command list in the form Received() returns, one entry per line without CRLF.
QList<QByteArray> Lines(std::initializer_list<const char*> lines)
{
    QList<QByteArray> list;
    for (const char* line : lines)
        list << QByteArray(line);
    return list;
}

// A POP3 server on its own thread, so that it answers while the test's
// thread is busy: greeting, -ERR to CAPA, +OK to USER and PASS, "+OK 3 30" to STAT, +OK to
// anything else; it stops after QUIT or when the client goes.
class CThreadedServer
{
public:
    // The address is left at port 0, so the kernel picks a free loopback port, which getsockname
    // then reads back; the backlog of 1 fits the single client Serve accepts.
    CThreadedServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(m_listener, 1);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        // The thread starts only after port is known, so a test can read it as soon as the
        // constructor returns.
        m_thread = std::thread([this]() { Serve(); });
    }
    // Shutting the listener down comes before join, since Serve may still be waiting in accept
    // when no client connected.
    ~CThreadedServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    quint16 port = 0;

private:
    void Serve()
    {
        // Only one client is ever accepted; after it leaves, Serve returns and the thread ends.
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        auto say = [client](const char* text) { return ::write(client, text, strlen(text)) > 0; };
        // pending keeps bytes not yet ended by CRLF, since one read may stop mid-line or hold
        // several pipelined commands.
        QByteArray pending;
        bool open = say("+OK ready\r\n");
        while (open) {
            char buffer[512];
            const ssize_t got = ::read(client, buffer, sizeof buffer);
            if (got <= 0)
                break;
            pending.append(buffer, got);
            // Every complete line in pending is answered before the next read; open turning false
            // stops both loops.
            for (qsizetype end; open && (end = pending.indexOf("\r\n")) >= 0;) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 2);
                // STAT gets three messages of 30 octets, CAPA a refusal, everything else +OK;
                // after answering QUIT, open goes false and the client is closed.
                open = say(line == "STAT" ? "+OK 3 30\r\n" : line == "CAPA" ? "-ERR\r\n" : "+OK\r\n") && line != "QUIT";
            }
        }
        ::close(client);
    }

    int m_listener = -1;
    std::thread m_thread;
};

} // namespace

class TestPop3Session : public QObject
{
    Q_OBJECT

private slots:
    // LoggedIn({kOk}) leaves a single +OK, which answers the QUIT sent by Quit; the sink must show
    // the masked PASS line and never the real password.
    void loginSendsUserAndPassAndHidesThePassword()
    {
        CFakePop3Server server(LoggedIn({kOk}));
        Session s(server);
        QVERIFY(s.Login());
        QVERIFY(s.socket.m_bConnected);
        QCOMPARE(s.sink.connected, 1);
        QVERIFY(s.sink.texts.contains(QStringLiteral("連線到郵件伺服器")));
        QVERIFY(s.sink.texts.contains(QStringLiteral("PASS ****")));
        for (const QString& text : s.sink.texts)
            QVERIFY2(!text.contains(QStringLiteral("pw")), qPrintable(text));
        s.socket.Quit();
        QVERIFY(!s.socket.m_bConnected);
        QCOMPARE(s.sink.disconnected, 1);
        // Login starts with CAPA even though this server refuses it, then sends USER and PASS.
        QCOMPARE(server.Received(), Lines({"CAPA", "USER bob", "PASS pw", "QUIT"}));
    }

    // Each row gives a script that refuses at one login step and ends in +OK for QUIT, plus the
    // lines the client must have sent: only QUIT after the refusal, and not even CAPA when the
    // greeting itself is negative.
    void refusedLoginStopsAndQuits_data()
    {
        QTest::addColumn<QList<FakeTurn>>("script");
        QTest::addColumn<QList<QByteArray>>("sent");
        QTest::newRow("greeting refused") << QList<FakeTurn>{Say("-ERR busy\r\n"), kOk} << Lines({"QUIT"});
        QTest::newRow("user refused") << QList<FakeTurn>{kGreeting, kNoCapa, Say("-ERR who?\r\n"), kOk}
                                      << Lines({"CAPA", "USER bob", "QUIT"});
        QTest::newRow("password refused") << QList<FakeTurn>{kGreeting, kNoCapa, kOk, Say("-ERR [AUTH] no\r\n"), kOk}
                                          << Lines({"CAPA", "USER bob", "PASS pw", "QUIT"});
    }
    void refusedLoginStopsAndQuits()
    {
        QFETCH(QList<FakeTurn>, script);
        QFETCH(QList<QByteArray>, sent);
        CFakePop3Server server(script);
        Session s(server);
        // A refusal at any step is Negative, drops the connection and reports the disconnect
        // exactly once.
        QVERIFY(!s.Login());
        QCOMPARE(s.socket.LastError(), Pop3Error::Negative);
        QVERIFY(!s.socket.m_bConnected);
        QCOMPARE(s.sink.disconnected, 1);
        QCOMPARE(server.Received(), sent);
    }

    void silentServerIsATimeoutNotARefusal()
    {
        // Silence never sends the greeting, so with a 1 s time-out the login must end as Timeout,
        // which callers can tell apart from a server's -ERR.
        CFakePop3Server server({Silence()});
        Session s(server, 1);
        QVERIFY(!s.Login());
        QCOMPARE(s.socket.LastError(), Pop3Error::Timeout);
    }

    // Success needs +OK in any letter case followed by a blank or the end of the line; +OKAY, -ERR
    // and an empty line all count as failure.
    void statusWords_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("ok");
        QTest::newRow("+OK text") << QByteArray("+OK fine\r\n") << true;
        QTest::newRow("lower case") << QByteArray("+ok fine\r\n") << true;
        QTest::newRow("bare +OK") << QByteArray("+OK\r\n") << true;
        QTest::newRow("+OKAY") << QByteArray("+OKAY\r\n") << false;
        QTest::newRow("-ERR") << QByteArray("-ERR nope\r\n") << false;
        QTest::newRow("empty line") << QByteArray("\r\n") << false;
    }
    void statusWords()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, ok);
        // Dele serves as the probe because its result rests only on the status word of its reply.
        CFakePop3Server server(LoggedIn({Say(line)}));
        Session s(server);
        QVERIFY(s.Login());
        QCOMPARE(s.socket.Dele(1), ok);
        QCOMPARE(server.Received().last(), QByteArray("DELE 1"));
    }

    // Both numbers are reported only when two fields follow the status: a single number is still
    // success but gives 0 and 0, and a failure also leaves 0 and 0. As with ParseLeadingInt below,
    // letters read as 0, a tab separates like a blank, and 99999999999 stops at 2147483647.
    void stat_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("size");
        QTest::newRow("count and size") << QByteArray("+OK 3 4500\r\n") << true << 3 << 4500;
        QTest::newRow("lower case") << QByteArray("+ok 3 4500\r\n") << true << 3 << 4500;
        QTest::newRow("tab between") << QByteArray("+OK 3\t4500\r\n") << true << 3 << 4500;
        QTest::newRow("count only") << QByteArray("+OK 3\r\n") << true << 0 << 0;
        QTest::newRow("no space") << QByteArray("+OK\r\n") << false << 0 << 0;
        QTest::newRow("negative") << QByteArray("-ERR 3 4500\r\n") << false << 0 << 0;
        QTest::newRow("garbage numbers") << QByteArray("+OK x y\r\n") << true << 0 << 0;
        QTest::newRow("huge") << QByteArray("+OK 99999999999 1\r\n") << true << 2147483647 << 1;
    }
    void stat()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QFETCH(int, count);
        QFETCH(int, size);
        CFakePop3Server server(LoggedIn({Say(reply)}));
        Session s(server);
        QVERIFY(s.Login());
        // Starting at -1 shows that Stat writes both outputs in every case, failure included.
        int gotCount = -1;
        int gotSize = -1;
        QCOMPARE(s.socket.Stat(gotCount, gotSize), ok);
        QCOMPARE(gotCount, count);
        QCOMPARE(gotSize, size);
    }

    // Sizes keep the order the lines arrive in, not their message numbers, so out of order gives
    // 20 then 10; a line with no blank or tab is skipped, and an empty mailbox gives an empty
    // list.
    void list_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QList<quint32>>("sizes");
        QTest::newRow("spaces") << QByteArray("+OK 2 messages\r\n1 120\r\n2 3400\r\n.\r\n") << QList<quint32>{120, 3400};
        QTest::newRow("tabs") << QByteArray("+OK\r\n1\t120\r\n2\t3400\r\n.\r\n") << QList<quint32>{120, 3400};
        QTest::newRow("out of order") << QByteArray("+OK\r\n2 20\r\n1 10\r\n.\r\n") << QList<quint32>{20, 10};
        QTest::newRow("empty mailbox") << QByteArray("+OK 0 messages\r\n.\r\n") << QList<quint32>{};
        QTest::newRow("line without blank") << QByteArray("+OK\r\n1 10\r\nnoise\r\n3 30\r\n.\r\n") << QList<quint32>{10, 30};
        QTest::newRow("split terminator") << QByteArray("+OK\r\n1 10\r\n.\r\n") << QList<quint32>{10};
    }
    void list()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QList<quint32>, sizes);
        // Delivered in three-byte pieces, so terminators land across reads.
        FakeTurn turn;
        turn.delayMs = 2;
        // The 14-byte split terminator reply, for instance, goes out as pieces of 3, 3, 3, 3 and 2
        // bytes.
        for (qsizetype i = 0; i < reply.size(); i += 3)
            turn.chunks << reply.mid(i, 3);
        CFakePop3Server server(LoggedIn({turn}));
        Session s(server);
        QVERIFY(s.Login());
        // The 999 must be gone afterwards, so List has to clear the list before filling it.
        QList<quint32> got{999};
        QVERIFY(s.socket.List(got));
        QCOMPARE(got, sizes);
        QCOMPARE(server.Received().last(), QByteArray("LIST"));
    }

    void negativeMultiLineFailsAtOnce_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("LIST") << 0;
        QTest::newRow("TOP") << 1;
        QTest::newRow("UIDL") << 2;
    }
    void negativeMultiLineFailsAtOnce()
    {
        QFETCH(int, command);
        // After -ERR the server stays silent: only reading the status line
        // can end the read, not a time-out.
        CFakePop3Server server(LoggedIn({Say("-ERR not supported\r\n"), kOk}));
        // With a 30 s time-out, a read that kept waiting for a terminator would stall the test far
        // longer than any normal run.
        Session s(server, 30);
        QVERIFY(s.Login());
        QList<quint32> sizes;
        QByteArray text;
        QMap<int, QByteArray> ids;
        // command picks LIST, TOP 1 0 or UIDL, matching the row names.
        const bool ok = command == 0 ? s.socket.List(sizes)
                      : command == 1 ? s.socket.Top(text, 1, 0)
                                     : s.socket.Uidl(ids);
        QVERIFY(!ok);
        QCOMPARE(s.socket.LastError(), Pop3Error::Negative);
        // A -ERR to one command leaves the session connected and shows the server's text, so QUIT
        // can still go out.
        QVERIFY(s.socket.m_bConnected);
        QVERIFY(s.sink.texts.contains(QStringLiteral("-ERR not supported")));
        s.socket.Quit();
        QCOMPARE(server.Received().last(), QByteArray("QUIT"));
    }

    // The TOP text keeps dot-stuffed lines as received and drops both the status line and the
    // empty line before the terminator.
    void topKeepsHeaderLinesAndDropsWhatFollows()
    {
        FakeTurn top;
        top.delayMs = 5;
        // The terminator arrives split, followed by junk in the same piece.
        top.chunks = {"+OK 120 octets\r\nSubject: hi\r\n..dotted: x\r\n\r", "\n.\r\nJUNK\r\n"};
        CFakePop3Server server(LoggedIn({top, kOk}));
        Session s(server);
        QVERIFY(s.Login());
        QByteArray text;
        QVERIFY(s.socket.Top(text, 7, 0));
        QCOMPARE(text, QByteArray("Subject: hi\r\n..dotted: x\r\n"));
        QCOMPARE(server.Received().last(), QByteArray("TOP 7 0"));
        // The junk is not taken for the answer to the next command.
        QVERIFY(s.socket.Dele(7));
    }

    void topWithoutLineFeedIsUnchanged()
    {
        CFakePop3Server server(LoggedIn({Say("+OK\r\n.\r\n")}));
        Session s(server);
        QVERIFY(s.Login());
        QByteArray text;
        QVERIFY(s.socket.Top(text, 1, 0));
        QCOMPARE(text, QByteArray("+OK"));
    }

    void uidl()
    {
        // Each line maps its leading number to the text after the first blank or tab; the line bad
        // has neither and is dropped, leaving two entries.
        CFakePop3Server server(LoggedIn({Say("+OK\r\n1 whqtswO00WBw418f9t5JxYwZ\r\n2\tQhdPYR:00WBw1Ph7x7\r\nbad\r\n.\r\n")}));
        Session s(server);
        QVERIFY(s.Login());
        QMap<int, QByteArray> ids;
        QVERIFY(s.socket.Uidl(ids));
        QCOMPARE(ids.size(), 2);
        QCOMPARE(ids.value(1), QByteArray("whqtswO00WBw418f9t5JxYwZ"));
        QCOMPARE(ids.value(2), QByteArray("QhdPYR:00WBw1Ph7x7"));
    }

    void timeoutOfZeroReadsNothing()
    {
        CFakePop3Server server(LoggedIn({Say("+OK 2 20\r\n")}));
        Session s(server);
        QVERIFY(s.Login());
        // A zero time-out allows no wait at all, so Stat must fail as Timeout even though the
        // reply is on its way.
        s.socket.m_nTimeout = 0;
        int count = 0;
        int size = 0;
        QVERIFY(!s.socket.Stat(count, size));
        QCOMPARE(s.socket.LastError(), Pop3Error::Timeout);
        // The answer was not consumed: a read with time to wait still gets it.
        s.socket.m_nTimeout = 5;
        QByteArray line;
        QVERIFY(s.socket.ReadReply(line, ReplyShape::SingleLine));
        QCOMPARE(line, QByteArray("+OK 2 20"));
    }

    void deadlineCoversTheWholeReply()
    {
        // One byte every 300 ms: each gap is short, the whole reply is not.
        FakeTurn trickle;
        // 23 bytes, 300 ms apart, take about 6.9 s, far past the 1 s time-out.
        trickle.delayMs = 300;
        for (char c : QByteArray("+OK\r\nSubject: slow\r\n.\r\n"))
            trickle.chunks << QByteArray(1, c);
        CFakePop3Server server(LoggedIn({trickle}));
        Session s(server, 1);
        QVERIFY(s.Login());
        QByteArray text;
        QVERIFY(!s.socket.Top(text, 1, 0));
        QCOMPARE(s.socket.LastError(), Pop3Error::Timeout);
        QVERIFY(s.socket.m_bConnected); // a time-out leaves the link up
    }

    void peerClosingBetweenCommands()
    {
        // The fourth turn answers PASS and then closes, so the login succeeds over a link the peer
        // has already ended.
        CFakePop3Server server({kGreeting, kNoCapa, kOk, SayAndClose("+OK\r\n")});
        Session s(server);
        QVERIFY(s.Login());
        QTest::qSleep(100); // the close reaches this side; no event is processed
        // SendCommand itself notices the close, fails as ConnectionLost and tells the user through
        // the sink, without any event having been processed.
        QVERIFY(!s.socket.SendCommand("STAT"));
        QCOMPARE(s.socket.LastError(), Pop3Error::ConnectionLost);
        QVERIFY(s.sink.texts.contains(QStringLiteral("無法回應，中斷連線！")));
        int count = 0;
        int size = 0;
        // A later command fails too, and the session ends up disconnected.
        QVERIFY(!s.socket.Stat(count, size));
        QVERIFY(s.sink.texts.contains(QStringLiteral("中斷連線")));
        QVERIFY(!s.socket.m_bConnected);
        // Nothing more was written, and Quit has nothing to say.
        s.socket.Quit();
        QCOMPARE(server.Received(), Lines({"CAPA", "USER bob", "PASS pw"}));
        // The disconnect is reported once, although the session was already torn down when Quit
        // was called.
        QCOMPARE(s.sink.disconnected, 1);
        QVERIFY(!s.socket.Dele(1));
    }

    void answerThenCloseIsStillRead()
    {
        // The reply and the close arrive together; the reply already received must still be parsed
        // before the close counts.
        CFakePop3Server server(LoggedIn({SayAndClose("+OK 1 10\r\n")}));
        Session s(server);
        QVERIFY(s.Login());
        int count = 0;
        int size = 0;
        QVERIFY(s.socket.Stat(count, size));
        QCOMPARE(count, 1);
    }

    void closeMidReplyFailsAtOnce()
    {
        CFakePop3Server server(LoggedIn({SayAndClose("+OK\r\nSubject: cut")}));
        // With a 30 s time-out, failing as ConnectionLost shows that the close, not the clock,
        // ended the read.
        Session s(server, 30);
        QVERIFY(s.Login());
        QByteArray text;
        QVERIFY(!s.socket.Top(text, 1, 0));
        QCOMPARE(s.socket.LastError(), Pop3Error::ConnectionLost);
    }

    void oversizedReplyEndsTheSession()
    {
        FakeTurn flood;
        flood.chunks << "+OK\r\n";
        // Each piece is exactly 1 MiB including its CRLF, 34 MiB in all, which the test expects to
        // exceed the bound on one reply.
        const QByteArray megabyte = QByteArray(1024 * 1024 - 2, 'x') + "\r\n";
        for (int i = 0; i < 34; ++i)
            flood.chunks << megabyte;
        CFakePop3Server server(LoggedIn({flood}));
        Session s(server, 30);
        QVERIFY(s.Login());
        QByteArray text;
        QVERIFY(!s.socket.Top(text, 1, 0));
        QCOMPARE(s.socket.LastError(), Pop3Error::TooLarge);
        // TooLarge drops the connection, so Quit writes nothing and TOP remains the last command
        // received.
        QVERIFY(!s.socket.m_bConnected);
        s.socket.Quit();
        QCOMPARE(server.Received().last(), QByteArray("TOP 1 0"));
    }

    void answerWaitingAfterTheDeadlineIsStillRead()
    {
        // The server answers at once, but the interface thread is busy for
        // longer than the time-out (a huge row being laid out, say): what
        // already waits on the line is read before anything is called a
        // time-out.
        CThreadedServer server;
        CPop3Socket socket;
        socket.m_nTimeout = 1;
        // The threaded server accepts any user and password.
        QVERIFY(socket.Login(QStringLiteral("127.0.0.1"), "u", "p", server.port));
        // The zero-delay timer fires inside Stat's event-processing wait and blocks this thread
        // for 2.5 s, more than twice the 1 s time-out, while the server thread has already
        // answered.
        QTimer::singleShot(0, []() { QThread::msleep(2500); });
        int count = 0;
        int size = 0;
        QVERIFY(socket.Stat(count, size));
        QCOMPARE(count, 3);
        socket.Quit();
    }

    void endlessGreetingIsRefusedEarly()
    {
        // The server never ends its first line but keeps the connection
        // open: the session gives up at the status line bound, long before
        // its time-out or the bound of a whole reply.
        FakeTurn greeting;
        // The line grows past 64 KiB without a CRLF; TooLarge, not Timeout, is the expected error.
        greeting.chunks << "+OK " + QByteArray(64 * 1024, 'x');
        CFakePop3Server server({greeting});
        Session s(server, 600);
        QVERIFY(!s.Login());
        QCOMPARE(s.socket.LastError(), Pop3Error::TooLarge);
    }

    void lineBreaksInArgumentsAreRefused()
    {
        // This script would accept the login, so only the client's own check can make it fail:
        // CAPA goes out, the user name with a line break stops the login before USER, and only
        // QUIT follows, so no DELE line ever reaches the server.
        CFakePop3Server server({kGreeting, kNoCapa, kOk, kOk});
        Session s(server);
        QVERIFY(!s.socket.Login(QStringLiteral("127.0.0.1"), QByteArray("bob\r\nDELE 1"),
                                QByteArray("pw"), s.port));
        QCOMPARE(server.Received(), Lines({"CAPA", "QUIT"}));
    }

    void nothingListens()
    {
        // FreeLoopbackPort supplies the port; the connect must fail as Connect and show its
        // message in the sink.
        const quint16 port = FreeLoopbackPort();
        RecordingSink sink;
        CPop3Socket socket;
        socket.m_pSink = &sink;
        QVERIFY(!socket.Login(QStringLiteral("127.0.0.1"), QByteArray("u"), QByteArray("p"), port));
        QCOMPARE(socket.LastError(), Pop3Error::Connect);
        QVERIFY(sink.texts.contains(QStringLiteral("無法連線到遠端伺服器！")));
        QVERIFY(!socket.m_bConnected);
    }

    // A socket that never logged in refuses every command, and Quit has nothing to send.
    void commandsNeedAConnection()
    {
        CPop3Socket socket;
        int count = 0;
        int size = 0;
        QList<quint32> sizes;
        QByteArray text;
        QVERIFY(!socket.Stat(count, size));
        QVERIFY(!socket.List(sizes));
        QVERIFY(!socket.Top(text, 1, 0));
        QVERIFY(!socket.Dele(1));
        socket.Quit(); // nothing to do
        QVERIFY(socket.IsConnectionClosed());
    }

    void abortEndsTheWaitButQuitStillSaysGoodbye()
    {
        // STAT gets no answer; QUIT does.
        CFakePop3Server server(LoggedIn({Silence(), kOk}));
        Session s(server, 30);
        QVERIFY(s.Login());
        // The timer runs inside Stat's wait 100 ms in and calls Abort; under a 30 s time-out
        // nothing else could end the wait this soon.
        QTimer::singleShot(100, &s.socket, [&]() { s.socket.Abort(); });
        int count = 0;
        int size = 0;
        QVERIFY(!s.socket.Stat(count, size));
        QCOMPARE(s.socket.LastError(), Pop3Error::Aborted);
        // After an abort further commands fail, yet Quit still sends QUIT, as Received shows, and
        // leaves the session disconnected.
        QVERIFY(!s.socket.Dele(1));
        s.socket.Quit();
        QCOMPARE(server.Received(), Lines({"CAPA", "USER bob", "PASS pw", "STAT", "QUIT"}));
        QVERIFY(!s.socket.m_bConnected);
    }

    void quitReadsWhatIsStillOnItsWayFirst()
    {
        // Three TOPs pipelined, one read, then the user stops: QUIT's own
        // answer (a refusal here) must not be mistaken for a TOP's "+OK".
        const FakeTurn header = Say("+OK\r\nSubject: x\r\n\r\n.\r\n");
        CFakePop3Server server(LoggedIn({header, header, header, Say("-ERR cannot commit\r\n")}));
        Session s(server);
        QVERIFY(s.Login());
        // SendTops writes all three TOP commands, with 0 as the line count, before any reply is
        // read; AwaitedReplies counts replies still owed.
        QVERIFY(s.socket.SendTops({1, 2, 3}, 0, false));
        QCOMPARE(s.socket.AwaitedReplies(), 3);
        QByteArray text;
        QVERIFY(s.socket.ReadTop(text));
        QVERIFY(text.startsWith("Subject: x"));
        s.socket.Abort();
        // Quit first drains the two TOP replies still owed, so its result comes from QUIT's own
        // -ERR and is false.
        QVERIFY(!s.socket.Quit());
        // mid(3) skips the CAPA, USER and PASS lines.
        QCOMPARE(server.Received().mid(3), Lines({"TOP 1 0", "TOP 2 0", "TOP 3 0", "QUIT"}));
        QCOMPARE(s.socket.AwaitedReplies(), 0);
    }

    void eventsRunWhileWaiting()
    {
        FakeTurn late = Say("+OK 1 1\r\n");
        // The STAT reply comes 300 ms late, long after the 50 ms timer is due.
        late.delayMs = 300;
        CFakePop3Server server(LoggedIn({late}));
        Session s(server);
        QVERIFY(s.Login());
        bool ticked = false;
        QTimer::singleShot(50, &s.socket, [&]() { ticked = true; });
        int count = 0;
        int size = 0;
        QVERIFY(s.socket.Stat(count, size));
        QVERIFY(ticked); // the interface's timers fired during the wait
    }

    void waitingCostsNoCpu()
    {
        CFakePop3Server server(LoggedIn({Silence()}));
        Session s(server, 2);
        QVERIFY(s.Login());
        const double before = CpuSeconds();
        int count = 0;
        int size = 0;
        QVERIFY(!s.socket.Stat(count, size));
        // A polling loop would burn the whole two seconds; waiting on the
        // socket costs next to nothing.
        QVERIFY2(CpuSeconds() - before < 0.05, qPrintable(QString::number(CpuSeconds() - before)));
    }

    // Leading blanks and tabs are skipped, reading stops at the first non-digit, a minus sign is
    // honoured, no digits give 0, and values beyond int stop at 2147483647.
    void parseLeadingInt_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << QByteArray("42") << 42;
        QTest::newRow("leading blanks") << QByteArray(" \t 7x") << 7;
        QTest::newRow("none") << QByteArray("abc") << 0;
        QTest::newRow("negative") << QByteArray("-5") << -5;
        QTest::newRow("overflow") << QByteArray("123456789012") << 2147483647;
    }
    void parseLeadingInt()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, value);
        QCOMPARE(ParseLeadingInt(text), value);
    }
};

QTEST_GUILESS_MAIN(TestPop3Session)
#include "tst_pop3session.moc"
