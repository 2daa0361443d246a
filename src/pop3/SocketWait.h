#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QSslError>
#include <QString>

class QEventLoop;
class QSslSocket;

// What the POP3 and IMAP sessions share of their link.

// Runs the event loop until the socket has news (bytes, a write done, a
// connection made or lost, an error, a finished handshake) or the deadline
// passes. `current` holds the running loop meanwhile, so that an abort from
// outside can quit it; the outer one is put back afterwards.
void WaitForSocketActivity(QSslSocket& socket, const QDeadlineTimer& deadline, QEventLoop*& current);

// "TLS 1.3" and the like for an encrypted socket; empty for a clear one.
QString TlsProtocolText(const QSslSocket& socket);

// Lets the handshake go on when the peer's certificate is the very one the
// user chose to trust for this server (its SHA-256 digest `trusted`); true
// when it did.
bool AcceptTrustedCertificate(QSslSocket& socket, const QByteArray& trusted, const QList<QSslError>& errors);
