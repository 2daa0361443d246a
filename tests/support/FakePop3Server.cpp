/*
 * Runs a scripted POP3 server for tests on loopback. Each accepted connection and each complete
 * CRLF-ended line it receives advances one shared turn counter and plays that script turn. Play
 * either writes the turn at once or puts its chunks, and then its close or TLS step, on a
 * time-ordered queue. Pump drains that queue from a single-shot timer.
 */
#include "FakePop3Server.h"

#include <QFile>
#include <QTimer>

quint16 FreeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void CSslCapableServer::incomingConnection(qintptr descriptor)
{
    auto* socket = new QSslSocket(this);
    if (socket->setSocketDescriptor(descriptor))
        addPendingConnection(socket);
    else
        delete socket;
}

CFakePop3Server::CFakePop3Server(QList<FakeTurn> script, quint16 port) : m_script(std::move(script))
{
    connect(&m_server, &QTcpServer::newConnection, this, &CFakePop3Server::OnNewConnection);
    m_server.listen(QHostAddress::LocalHost, port);
    m_pump.setSingleShot(true);
    m_pump.setTimerType(Qt::PreciseTimer);
    connect(&m_pump, &QTimer::timeout, this, &CFakePop3Server::Pump);
}

bool CFakePop3Server::SetCertificate(const QString& certificateFile, const QString& keyFile)
{
    QFile certificate(certificateFile);
    QFile key(keyFile);
    if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        return false;
    m_certificate = QSslCertificate(certificate.readAll());
    // The key is parsed as an EC key in PEM, so a key of another algorithm gives a null key and
    // the method returns false.
    m_key = QSslKey(key.readAll(), QSsl::Ec);
    return !m_certificate.isNull() && !m_key.isNull();
}

void CFakePop3Server::OnNewConnection()
{
    // Only the newest connection is kept, and its greeting is the next script turn, because m_turn
    // carries on across connections.
    m_client = m_server.nextPendingConnection();
    connect(m_client, &QTcpSocket::readyRead, this, &CFakePop3Server::OnReadyRead);
    ++m_connections;
    Play(m_turn++);
}

void CFakePop3Server::OnReadyRead()
{
    // A partial line waits in m_pending until its CRLF arrives, and several lines in one read play
    // several turns, one after another.
    m_pending += m_client->readAll();
    qsizetype end;
    while ((end = m_pending.indexOf("\r\n")) >= 0) {
        m_received.append(m_pending.left(end));
        m_pending.remove(0, end + 2);
        Play(m_turn++);
    }
}

void CFakePop3Server::Play(int turn)
{
    if (turn >= m_script.size() || !m_client)
        return;
    const FakeTurn step = m_script[turn];
    // This is a guarded copy: if the socket is destroyed before a queued chunk runs, the write is
    // skipped but still counted in m_linesBeforeWrite.
    QPointer<QTcpSocket> client = m_client;
    auto write = [this, client](const QByteArray& chunk) {
        m_linesBeforeWrite.append(int(m_received.size()));
        if (client && client->state() == QAbstractSocket::ConnectedState) {
            client->write(chunk);
            client->flush();
        }
    };
    auto finish = [this, client, step]() {
        if (step.close && client)
            client->disconnectFromHost();
        auto* tls = qobject_cast<QSslSocket*>(client.data());
        if (step.startTls && tls) {
            tls->setLocalCertificate(m_certificate);
            tls->setPrivateKey(m_key);
            tls->setPeerVerifyMode(QSslSocket::VerifyNone);
            tls->startServerEncryption();
        }
    };
    if (!m_clock.isValid())
        m_clock.start();
    const qint64 now = m_clock.elapsed();
    // A turn goes out at once only when nothing is queued, so a zero-delay turn behind a delayed
    // one still keeps its place.
    if (step.delayMs == 0 && m_queue.isEmpty()) {
        for (const QByteArray& chunk : step.chunks)
            write(chunk);
        finish();
        return;
    }
    // Answers go out in the order of the commands, as a real server's do: a
    // turn waits in the queue behind the delayed chunks of the turns before.
    qint64 at = qMax(now, m_nextFree);
    // Delays add up chunk by chunk. With delayMs 100, two chunks and now 0, the chunks go at 100
    // and 200 and finish runs at 200. A following zero-delay turn is then due at 200.
    for (const QByteArray& chunk : step.chunks) {
        at += step.delayMs;
        m_queue.append({at, [write, chunk]() { write(chunk); }});
    }
    m_queue.append({at, finish});
    m_nextFree = at;
    if (!m_pump.isActive())
        Pump();
}

void CFakePop3Server::Pump()
{
    // Every due entry runs in queue order, and then the timer is rearmed for the next entry. The
    // clamp to 0 covers an entry that fell due while the loop ran.
    while (!m_queue.isEmpty() && m_queue.first().first <= m_clock.elapsed())
        m_queue.takeFirst().second();
    if (!m_queue.isEmpty())
        m_pump.start(std::chrono::milliseconds(qMax<qint64>(0, m_queue.first().first - m_clock.elapsed())));
}
