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
}

bool CFakePop3Server::SetCertificate(const QString& certificateFile, const QString& keyFile)
{
    QFile certificate(certificateFile);
    QFile key(keyFile);
    if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        return false;
    m_certificate = QSslCertificate(certificate.readAll());
    m_key = QSslKey(key.readAll(), QSsl::Ec);
    return !m_certificate.isNull() && !m_key.isNull();
}

void CFakePop3Server::OnNewConnection()
{
    m_client = m_server.nextPendingConnection();
    connect(m_client, &QTcpSocket::readyRead, this, &CFakePop3Server::OnReadyRead);
    ++m_connections;
    Play(m_turn++);
}

void CFakePop3Server::OnReadyRead()
{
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
    QPointer<QTcpSocket> client = m_client;
    auto write = [client](const QByteArray& chunk) {
        if (client && client->state() == QAbstractSocket::ConnectedState) {
            client->write(chunk);
            client->flush();
        }
    };
    auto hangUp = [client]() {
        if (client)
            client->disconnectFromHost();
    };
    if (step.delayMs == 0) {
        for (const QByteArray& chunk : step.chunks)
            write(chunk);
        if (step.close)
            hangUp();
        if (step.startTls) {
            auto* tls = qobject_cast<QSslSocket*>(client.data());
            if (tls) {
                tls->setLocalCertificate(m_certificate);
                tls->setPrivateKey(m_key);
                tls->setPeerVerifyMode(QSslSocket::VerifyNone);
                tls->startServerEncryption();
            }
        }
        return;
    }
    int at = 0;
    for (const QByteArray& chunk : step.chunks) {
        at += step.delayMs;
        QTimer::singleShot(at, this, [write, chunk]() { write(chunk); });
    }
    if (step.close)
        QTimer::singleShot(at, this, hangUp);
}
