/*
 * Runs a throw-away Dovecot server for tests. Start finds the executable and picks loopback ports.
 * It writes a passwd-file and a generated configuration into a temporary folder, launches dovecot
 * in the foreground, and polls the POP3 port until it greets with +OK. When the tests run as root,
 * the folder's contents are handed to the user nobody and dovecot is launched through setpriv with
 * nobody's ids. SetMailbox, Deliver and Mailbox work on the Maildir files directly, naming them so
 * that name order is delivery order. SetCertificate needs a server started with a certificate;
 * Stop, also run by the destructor, ends the process.
 */
#include "DovecotServer.h"

#include "FakePop3Server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace {

// True only when the file opened and every byte was written; a short write counts as a failure.
// Write-only mode truncates an existing file.
bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Looks on PATH first, then in /usr/sbin; an empty result means neither place has the executable.
QString FindDovecot()
{
    QString found = QStandardPaths::findExecutable(QStringLiteral("dovecot"));
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(QStringLiteral("dovecot"), {QStringLiteral("/usr/sbin")});
    return found;
}

} // namespace

CDovecotServer::CDovecotServer()
    // Dovecot's Unix sockets live below this folder: keep its path short.
    : m_dir(QStringLiteral("/tmp/mbdv-XXXXXX"))
{
}

// Stop runs before the members are destroyed, so dovecot has ended before the temporary folder is
// removed.
CDovecotServer::~CDovecotServer()
{
    Stop();
}

QString CDovecotServer::Home(const QString& user) const
{
    return m_dir.filePath(QStringLiteral("home/") + user);
}

// Does nothing when not running as root. Otherwise it chowns the path and every entry below it,
// hidden ones included. The chown comes before "&& ok", so a failure does not stop the later
// entries; one failure makes the result false.
bool CDovecotServer::HandToServerUser(const QString& path) const
{
    if (!m_asNobody)
        return true;
    bool ok = ::chown(QFile::encodeName(path).constData(), m_uid, m_gid) == 0;
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ok = ::chown(QFile::encodeName(it.next()).constData(), m_uid, m_gid) == 0 && ok;
    return ok;
}

bool CDovecotServer::CopyCertificate(const CTestCertificates::Pair& certificate)
{
    // Dovecot reads them as its own user: copies in its folder.
    const QString base = m_dir.path();
    // QFile::copy does not overwrite an existing file, so the old copy is removed first; each copy
    // is then handed to the server user.
    for (const auto& [from, to] : {std::pair{certificate.certificate, QStringLiteral("/server.pem")},
                                   std::pair{certificate.key, QStringLiteral("/server.key")}}) {
        QFile::remove(base + to);
        if (!QFile::copy(from, base + to) || !HandToServerUser(base + to))
            return false;
    }
    return true;
}

bool CDovecotServer::Start(const QMap<QString, QString>& users, QString* error,
                           const CTestCertificates::Pair* certificate)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!m_dir.isValid())
        return fail(QStringLiteral("cannot make a temporary folder"));
    const QString dovecot = FindDovecot();
    if (dovecot.isEmpty())
        return fail(QStringLiteral("dovecot is not installed (Debian package dovecot-pop3d)"));

    // When running as root, dovecot runs as nobody instead. The effective (or nobody's) user and
    // group names go into the configuration as its internal and login user.
    m_asNobody = ::geteuid() == 0;
    QString user = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    QString group = QString::fromLocal8Bit(::getgrgid(::getegid())->gr_name);
    m_uid = ::geteuid();
    m_gid = ::getegid();
    if (m_asNobody) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody)
            return fail(QStringLiteral("no user nobody to run dovecot as"));
        m_uid = nobody->pw_uid;
        m_gid = nobody->pw_gid;
        user = QStringLiteral("nobody");
        group = QString::fromLocal8Bit(::getgrgid(m_gid)->gr_name);
    }

    // TLS listener ports are reserved only when there is a certificate; otherwise they stay 0.
    m_port = FreeLoopbackPort();
    m_tlsPort = certificate ? FreeLoopbackPort() : 0;
    m_imapPort = FreeLoopbackPort();
    m_imapsPort = certificate ? FreeLoopbackPort() : 0;
    const QString base = m_dir.path();
    if (certificate && !CopyCertificate(*certificate))
        return fail(QStringLiteral("cannot copy the server certificate"));
    QByteArray passwdFile;
    for (auto it = users.begin(); it != users.end(); ++it) {
        // One line per user: "name:{PLAIN}password:uid:gid::home::". For example, user u with
        // password p and ids 1000 gives "u:{PLAIN}p:1000:1000::<folder>/home/u::". Each user also
        // gets new, cur and tmp.
        passwdFile += QStringLiteral("%1:{PLAIN}%2:%3:%4::%5::\n")
                          .arg(it.key(), it.value())
                          .arg(m_uid)
                          .arg(m_gid)
                          .arg(Home(it.key()))
                          .toUtf8();
        for (const char* sub : {"new", "cur", "tmp"})
            QDir().mkpath(Home(it.key()) + QStringLiteral("/Maildir/") + QLatin1String(sub));
    }
    QDir().mkpath(base + QStringLiteral("/run"));

    // The chained arg calls fill the markers in order. %1, %2 and %3 are the folder, user and
    // group, and %4 is the POP3 port. %5 and %6 are the SSL settings and the pop3s listener, %7 is
    // the IMAP port, and %8 is the imaps listener. QString::arg only replaces a percent sign
    // followed by digits, so Dovecot's own %u stays as written.
    const QString config = QStringLiteral(R"(protocols = pop3 imap
listen = 127.0.0.1
base_dir = %1/run
state_dir = %1/run/state
log_path = %1/dovecot.log
info_log_path = %1/dovecot.log
%5
disable_plaintext_auth = no
auth_mechanisms = plain
auth_verbose = yes
# Refused logins answer at once: the tests refuse on purpose.
auth_failure_delay = 0
# Idling clients hear of new mail within a second, inotify or not.
mailbox_idle_check_interval = 1 secs
default_internal_user = %2
default_internal_group = %3
default_login_user = %2
first_valid_uid = 1
mail_location = maildir:~/Maildir
namespace inbox {
  inbox = yes
  mailbox Junk {
    special_use = \Junk
    auto = create
  }
  mailbox Trash {
    special_use = \Trash
    auto = create
  }
}
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u %1/passwd
}
userdb {
  driver = passwd-file
  args = username_format=%u %1/passwd
}
service pop3-login {
  chroot =
  inet_listener pop3 {
    address = 127.0.0.1
    port = %4
  }
%6}
service imap-login {
  chroot =
  inet_listener imap {
    address = 127.0.0.1
    port = %7
  }
%8}
service auth {
  chroot =
}
service anvil {
  chroot =
}
)").arg(base, user, group).arg(m_port)
        .arg(certificate ? QStringLiteral("ssl = yes\nssl_cert = <%1/server.pem\nssl_key = <%1/server.key\n"
                                          "ssl_min_protocol = TLSv1.2").arg(base)
                         : QStringLiteral("ssl = no"),
             certificate ? QStringLiteral("  inet_listener pop3s {\n    address = 127.0.0.1\n    port = %1\n"
                                          "    ssl = yes\n  }\n").arg(m_tlsPort)
                         : QString())
        .arg(m_imapPort)
        .arg(certificate ? QStringLiteral("  inet_listener imaps {\n    address = 127.0.0.1\n    port = %1\n"
                                          "    ssl = yes\n  }\n").arg(m_imapsPort)
                         : QString());
    // Both files are written before the folder is handed over, so the chown below covers them.
    if (!WriteFile(base + QStringLiteral("/passwd"), passwdFile)
        || !WriteFile(base + QStringLiteral("/dovecot.conf"), config.toUtf8())) {
        return fail(QStringLiteral("cannot write the dovecot configuration"));
    }
    if (!HandToServerUser(base))
        return fail(QStringLiteral("cannot hand the test folder to nobody"));
    // The temporary folder is created for its owner only; without read and search rights for
    // others, nobody could not enter it.
    if (m_asNobody) {
        // The folder itself must be reachable for nobody.
        QFile::setPermissions(base, QFile::permissions(base) | QFile::ExeOther | QFile::ReadOther);
    }

    // -F keeps dovecot in the foreground, so QProcess tracks the real server process that Stop and
    // SetCertificate signal.
    QStringList arguments{QStringLiteral("-F"), QStringLiteral("-c"), base + QStringLiteral("/dovecot.conf")};
    QString program = dovecot;
    // Prepending in reverse gives "setpriv --reuid=U --regid=G --clear-groups <dovecot> -F -c
    // <conf>", so dovecot starts already as nobody.
    if (m_asNobody) {
        arguments.prepend(dovecot);
        arguments.prepend(QStringLiteral("--clear-groups"));
        arguments.prepend(QStringLiteral("--regid=%1").arg(m_gid));
        arguments.prepend(QStringLiteral("--reuid=%1").arg(m_uid));
        program = QStringLiteral("setpriv");
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(5000))
        return fail(QStringLiteral("cannot start dovecot: ") + m_process.errorString());

    // Up to 10 seconds of probes. Each probe waits 200 ms to connect and 2 s for a greeting
    // starting with +OK. An exited process ends the wait at once, with the log attached.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(200) && probe.waitForReadyRead(2000)
            && probe.readAll().startsWith("+OK")) {
            return true;
        }
        if (m_process.state() == QProcess::NotRunning)
            return fail(QStringLiteral("dovecot stopped at start-up:\n") + LogText());
        QThread::msleep(50);
    }
    return fail(QStringLiteral("dovecot did not answer on its port:\n") + LogText());
}

bool CDovecotServer::SetCertificate(const CTestCertificates::Pair& certificate, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QFile file(certificate.certificate);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read ") + certificate.certificate);
    // The expected certificate is read before copying, so the polling below can tell the new
    // certificate from the old one.
    const QSslCertificate wanted(file.readAll());
    if (!CopyCertificate(certificate))
        return fail(QStringLiteral("cannot copy the server certificate"));
    // SIGHUP has Dovecot read its configuration again, certificates included.
    if (::kill(pid_t(m_process.processId()), SIGHUP) != 0)
        return fail(QStringLiteral("cannot signal dovecot"));
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        QSslSocket probe;
        // Peer verification is off so the handshake completes with a test certificate; only the
        // certificate's identity is compared.
        probe.setPeerVerifyMode(QSslSocket::VerifyNone);
        probe.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_tlsPort);
        if (probe.waitForEncrypted(2000) && probe.peerCertificate() == wanted)
            return true;
        QThread::msleep(100);
    }
    return fail(QStringLiteral("dovecot still shows the old certificate:\n") + LogText());
}

// Sends a terminate request and waits 5 seconds, then kills the process and waits up to 2 seconds
// more. Does nothing when the server is not running.
void CDovecotServer::Stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

QString CDovecotServer::LogText() const
{
    QFile log(m_dir.filePath(QStringLiteral("dovecot.log")));
    // Empty when the log cannot be opened.
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

bool CDovecotServer::SetMailbox(const QString& user, const QList<QByteArray>& messages)
{
    const QString maildir = Home(user) + QStringLiteral("/Maildir");
    // A fresh Maildir, indexes included, so every test starts from scratch.
    QDir(maildir).removeRecursively();
    for (const char* sub : {"new", "cur", "tmp"})
        QDir().mkpath(maildir + QStringLiteral("/") + QLatin1String(sub));
    for (int i = 0; i < messages.size(); ++i) {
        // Delivery order is the order of the names.
        const QString name = QStringLiteral("%1/new/%2.M%3P1.mailbrake")
                                 .arg(maildir)
                                 .arg(1700000000 + i)
                                 .arg(i, 6, 10, QLatin1Char('0'));
        if (!WriteFile(name, messages[i]))
            return false;
    }
    // The new files and folders belong to the test user until they are handed to nobody here.
    return HandToServerUser(Home(user));
}

bool CDovecotServer::Deliver(const QString& user, const QByteArray& message)
{
    const QString maildir = Home(user) + QStringLiteral("/Maildir");
    // The counter is shared by every instance in the process, so names never repeat. Names start
    // at 1800000001, so they sort after those written by SetMailbox; for example, the first call
    // gives "1800000001.M000001P2.mailbrake".
    static int delivered = 0;
    const int serial = ++delivered;
    const QString name = QStringLiteral("%1/new/%2.M%3P2.mailbrake")
                             .arg(maildir)
                             .arg(1800000000 + serial)
                             .arg(serial, 6, 10, QLatin1Char('0'));
    return WriteFile(name, message) && HandToServerUser(Home(user));
}

QList<QByteArray> CDovecotServer::Mailbox(const QString& user) const
{
    QList<QByteArray> messages;
    const QString maildir = Home(user) + QStringLiteral("/Maildir");
    QStringList files;
    // Only new and cur are read; files in tmp are not messages yet.
    for (const char* sub : {"new", "cur"}) {
        const QDir dir(maildir + QStringLiteral("/") + QLatin1String(sub));
        for (const QString& name : dir.entryList(QDir::Files))
            files << dir.filePath(name);
    }
    // Sorting by file name alone, not the full path, keeps delivery order when messages sit partly
    // in new and partly in cur.
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return a.section(u'/', -1) < b.section(u'/', -1);
    });
    for (const QString& path : files) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            messages << file.readAll();
    }
    return messages;
}

// Each bare LF gains a CR. For example, "a\nb\r\n" is 5 bytes with 2 LFs and 1 CR LF, giving 5 + 2
// - 1 = 6, the size of "a\r\nb\r\n".
qint64 CDovecotServer::Pop3Size(const QByteArray& message)
{
    return message.size() + message.count('\n') - message.count("\r\n");
}
