#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

// One scripted answer of the fake server: the chunks it writes, the pause
// before each chunk, and whether it hangs up afterwards.
struct FakeTurn
{
    QList<QByteArray> chunks;
    int delayMs = 0;
    bool close = false;
    bool startTls = false; // after writing, the server side of a TLS handshake
};

inline FakeTurn Say(const QByteArray& text) { return FakeTurn{{text}, 0, false}; }
inline FakeTurn SayAndClose(const QByteArray& text) { return FakeTurn{{text}, 0, true}; }
inline FakeTurn Silence() { return FakeTurn{}; }
inline FakeTurn SayAndStartTls(const QByteArray& text) { return FakeTurn{{text}, 0, false, true}; }

// Hands out QSslSockets, so that a script can turn on TLS halfway.
class CSslCapableServer : public QTcpServer
{
protected:
    void incomingConnection(qintptr descriptor) override;
};

// A loopback port that was free a moment ago: nothing listens there.
quint16 FreeLoopbackPort();

// A POP3 server on a real loopback socket that plays a script, one turn for
// each connection (the greeting) and each command line, in order, across
// connections made one after the other. It
// records every line the client sends, so tests can assert what went out.
// It runs on the test's own thread: the client's waits drive it.
class CFakePop3Server : public QObject
{
    Q_OBJECT

public:
    // Listens on `port`, or on a free one.
    explicit CFakePop3Server(QList<FakeTurn> script, quint16 port = 0);
    // The certificate and key a startTls turn presents.
    bool SetCertificate(const QString& certificateFile, const QString& keyFile);

    quint16 Port() const { return m_server.serverPort(); }
    const QList<QByteArray>& Received() const { return m_received; }
    // For each chunk written, how many lines had been received by then: a
    // pipelining client has sent its whole batch before a delayed answer.
    const QList<int>& LinesBeforeEachWrite() const { return m_linesBeforeWrite; }
    int Connections() const { return m_connections; }

private:
    void OnNewConnection();
    void OnReadyRead();
    void Play(int turn);
    void Pump();

    CSslCapableServer m_server;
    QPointer<QTcpSocket> m_client;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QList<FakeTurn> m_script;
    QList<QByteArray> m_received;
    QList<int> m_linesBeforeWrite;
    QElapsedTimer m_clock;
    qint64 m_nextFree = 0; // when the last scheduled chunk goes out
    // What is still to go out, in order, with when it is due.
    QList<QPair<qint64, std::function<void()>>> m_queue;
    QTimer m_pump;
    QByteArray m_pending;
    int m_turn = 0;
    int m_connections = 0;
};
