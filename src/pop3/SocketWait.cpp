/*
 * Three helpers for a TLS-capable socket: a wait that runs a local event loop until a socket
 * signal or a timer ends it, a readable name for the negotiated TLS version, and acceptance of a
 * certificate pinned by its SHA-256 digest. The wait publishes its loop through a caller-owned
 * pointer so another part of the program can quit it early.
 */
#include "pop3/SocketWait.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTimer>

#include <limits>

QString TlsProtocolText(const QSslSocket& socket)
{
    // A socket that is not yet encrypted gives an empty text, whatever protocol it may later
    // negotiate.
    if (!socket.isEncrypted())
        return {};
    switch (socket.sessionProtocol()) {
    case QSsl::TlsV1_2:
        return QStringLiteral("TLS 1.2");
    case QSsl::TlsV1_3:
        return QStringLiteral("TLS 1.3");
    // Any other negotiated protocol value reads as the plain "TLS".
    default:
        return QStringLiteral("TLS");
    }
}

void WaitForSocketActivity(QSslSocket& socket, const QDeadlineTimer& deadline, QEventLoop*& current)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::bytesWritten, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QSslSocket::encrypted, &loop, &QEventLoop::quit);
    // remainingTime() is -1 for a deadline that never expires and may exceed
    // what a timer interval (an int of milliseconds) can hold.
    const qint64 remaining = deadline.isForever() ? std::numeric_limits<int>::max() : deadline.remainingTime();
    // qBound keeps the interval between 0 and INT_MAX milliseconds. A deadline that has already
    // passed starts a 0 ms timer, so the loop returns almost at once, and a forever deadline waits
    // about 24.8 days per call.
    timer.start(std::chrono::milliseconds(qBound(qint64(0), remaining, qint64(std::numeric_limits<int>::max()))));

    // Saving the outer pointer and putting it back after exec() lets nested waits each expose
    // their own loop, and keeps `current` from pointing at this local loop once it is destroyed.
    QEventLoop* outer = current;
    current = &loop;
    loop.exec();
    current = outer;
}

bool AcceptTrustedCertificate(QSslSocket& socket, const QByteArray& trusted, const QList<QSslError>& errors)
{
    const QSslCertificate peer = socket.peerCertificate();
    // An empty pin never matches, and neither does a missing peer certificate; otherwise the raw
    // digest bytes must be equal.
    if (trusted.isEmpty() || peer.isNull() || peer.digest(QCryptographicHash::Sha256) != trusted)
        return false;
    // Only the errors passed in are ignored, and only for this socket's handshake.
    socket.ignoreSslErrors(errors);
    return true;
}
