// The demo: a private Dovecot with the sample mailbox (ordinary mail and
// spam, Big5 and UTF-8 subjects) and Mailbrake on a demo database holding an
// account for it and the sample lists. Press F5 in the window. The server
// stops when the window closes.
//
//   mailbrake_demo PATH-TO-MAILBRAKE
#include "data/Database.h"
#include "data/PasswordScrambler.h"

#include "DovecotServer.h"
#include "SampleMailbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>

// Without a program path there is nothing to launch. Status 2 marks the usage error, and status 1
// marks the failures below.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: mailbrake_demo PATH-TO-MAILBRAKE\n");
        return 2;
    }
    CDovecotServer server;
    QString error;
    // The server has to be running first, because its port is printed and handed to the child
    // process further down.
    if (!StartSampleServer(server, QStringLiteral("demo"), QStringLiteral("demo"), &error)) {
        std::fprintf(stderr, "cannot start dovecot: %s\n", qPrintable(error));
        return 1;
    }

    // The folder sits at a fixed path under the system temporary directory, so every run writes
    // demo.db to the same place. mkpath also succeeds when the folder already exists.
    const QString folder = QDir::temp().filePath(QStringLiteral("mailbrake-demo"));
    QDir().mkpath(folder);
    const QString dbPath = QDir(folder).filePath(QStringLiteral("demo.db"));
    const CPasswordScrambler scrambler;
    CUserDatabase db;
    CPop3Account account = accounts::NewAccount(0);
    account.m_strName = QStringLiteral("示範信箱");
    // Server, user and password are stored only as EncodeText output, while the account name stays
    // plain text.
    account.m_strServer = scrambler.EncodeText(QStringLiteral("127.0.0.1"));
    account.m_strUser = scrambler.EncodeText(QStringLiteral("demo"));
    account.m_strPassword = scrambler.EncodeText(QStringLiteral("demo"));
    account.m_nTimeout = 10;
    db.m_arrAccounts = {account};
    db.m_arrBlockedSubjects = SampleBlockedSubjects();
    db.m_arrBlacklist = SampleBlacklist();
    db.m_arrSafeList = SampleSafeList();
    if (!db.Save(dbPath, &error)) {
        std::fprintf(stderr, "cannot write the demo database: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("Demo mailbox on 127.0.0.1:%d (user demo, password demo); database %s\n"
                "Press F5 in the window to preview it.\n",
                server.Port(), qPrintable(dbPath));
    std::fflush(stdout);

    QProcess mailbrake;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The database path and the server's port reach the child only through these two variables.
    // The rest of this program's environment is copied unchanged.
    env.insert(QStringLiteral("MAILBRAKE_DB"), dbPath);
    env.insert(QStringLiteral("MAILBRAKE_POP3_PORT"), QString::number(server.Port()));
    mailbrake.setProcessEnvironment(env);
    // ForwardedChannels sends the child's standard output and error straight to this program's own
    // streams.
    mailbrake.setProcessChannelMode(QProcess::ForwardedChannels);
    // Arguments after the program path are passed on as they are; with exactly one argument the
    // list is empty.
    mailbrake.start(QString::fromLocal8Bit(argv[1]), QStringList(argv + 2, argv + argc));
    if (!mailbrake.waitForStarted()) {
        std::fprintf(stderr, "cannot start %s\n", argv[1]);
        return 1;
    }
    // A timeout of -1 waits with no limit. The tool's exit status is the child's, and the server
    // object is destroyed as main returns.
    mailbrake.waitForFinished(-1);
    return mailbrake.exitCode();
}
