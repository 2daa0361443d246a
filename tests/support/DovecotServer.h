#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "TestCertificates.h"

// A private Dovecot POP3 server on 127.0.0.1 for tests and benchmarks: a
// throw-away configuration, users in a passwd-file, Maildirs in a temporary
// folder. Runs as "nobody" when the tests run as root, since Dovecot refuses
// mail access as root.
class CDovecotServer
{
public:
    CDovecotServer();
    ~CDovecotServer();

    // Users and passwords; every user gets an empty Maildir. With a
    // certificate, the plain port offers STLS and TlsPort() speaks TLS from
    // the first byte.
    bool Start(const QMap<QString, QString>& users, QString* error,
               const CTestCertificates::Pair* certificate = nullptr);
    void Stop();
    // Has the running server show another certificate, and waits until new
    // connections get it.
    bool SetCertificate(const CTestCertificates::Pair& certificate, QString* error);

    quint16 Port() const { return m_port; }
    quint16 TlsPort() const { return m_tlsPort; }
    // IMAP on the same mailboxes (INBOX, with Junk and Trash as special-use
    // folders); with a certificate, STARTTLS on ImapPort() and TLS from the
    // first byte on ImapsPort().
    quint16 ImapPort() const { return m_imapPort; }
    quint16 ImapsPort() const { return m_imapsPort; }
    QString LogText() const;

    // Replaces a user's mailbox with these messages, in this order. Message
    // texts use LF line ends, as Maildir files do.
    bool SetMailbox(const QString& user, const QList<QByteArray>& messages);
    // Delivers one more message, after those already there, as new mail
    // arrives: the others keep their unique ids.
    bool Deliver(const QString& user, const QByteArray& message);
    // The messages still in a user's Maildir, in delivery order.
    QList<QByteArray> Mailbox(const QString& user) const;

    // The size POP3 reports for a message: its bytes with CR LF line ends.
    static qint64 Pop3Size(const QByteArray& message);

private:
    QString Home(const QString& user) const;
    bool HandToServerUser(const QString& path) const;
    bool CopyCertificate(const CTestCertificates::Pair& certificate);

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    quint16 m_tlsPort = 0;
    quint16 m_imapPort = 0;
    quint16 m_imapsPort = 0;
    uint m_uid = 0;
    uint m_gid = 0;
    bool m_asNobody = false;
};
