#pragma once

#include <QByteArrayList>
#include <QRegularExpression>
#include <QTcpSocket>

// A second mail client for tests: logs in to a test server in the clear and
// sends commands one by one, each answered up to its tagged line. It looks
// at folders without changing them (EXAMINE), and changes what another
// client would (flags, APPEND), so that tests can see what the program left.
class CImapProbe
{
public:
    CImapProbe(quint16 port, const QByteArray& user, const QByteArray& password)
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        m_bOpen = m_socket.waitForConnected(5000) && !ReadUntil("* ").isEmpty()
               && Run("LOGIN " + user + ' ' + password).contains(" OK");
    }
    bool IsOpen() const { return m_bOpen; }
    // The whole answer, untagged lines and the tagged one.
    QByteArray Run(const QByteArray& command)
    {
        const QByteArray tag = 'P' + QByteArray::number(++m_tag);
        m_socket.write(tag + ' ' + command + "\r\n");
        return ReadUntil(tag + ' ');
    }
    // Puts a message into a folder, as another mail program would.
    bool Append(const QByteArray& folder, const QByteArray& message)
    {
        return Run("APPEND " + folder + " {" + QByteArray::number(message.size()) + "+}\r\n" + message)
            .contains(" OK");
    }
    // The subjects of a folder's messages, in message order, and their flags.
    QByteArrayList Subjects(const QByteArray& folder, QByteArrayList* flags = nullptr)
    {
        Run("EXAMINE " + folder);
        const QByteArray answer = Run("FETCH 1:* (FLAGS BODY.PEEK[HEADER.FIELDS (SUBJECT)])");
        QByteArrayList subjects;
        static const QRegularExpression subject(QStringLiteral("Subject: ([^\\r\\n]*)"),
                                                QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression flagList(QStringLiteral("FLAGS \\(([^)]*)\\)"));
        for (const QByteArray& fetch : answer.split('*')) {
            const auto found = subject.match(QString::fromUtf8(fetch));
            if (!found.hasMatch())
                continue;
            subjects << found.captured(1).toUtf8();
            if (flags)
                *flags << flagList.match(QString::fromUtf8(fetch)).captured(1).toUtf8();
        }
        return subjects;
    }
    // The UID of the message whose header `field` holds `text` (decoded, as
    // the server compares) in the selected or examined folder.
    QByteArray UidOf(const QByteArray& text, const QByteArray& field = "Subject")
    {
        const QByteArray answer = Run("UID SEARCH HEADER " + field + " \"" + text + '"');
        const QByteArray line = answer.mid(answer.indexOf("* SEARCH")).split('\r').first();
        const QByteArrayList words = line.split(' ');
        return words.size() >= 3 ? words[2] : QByteArray();
    }

private:
    QByteArray ReadUntil(const QByteArray& start)
    {
        QByteArray answer;
        while (true) {
            if (answer.endsWith("\r\n")) {
                // The last whole line: is it the one awaited?
                const qsizetype before = answer.size() >= 4 ? answer.lastIndexOf("\r\n", answer.size() - 3) : -1;
                if (answer.mid(before < 0 ? 0 : before + 2).startsWith(start))
                    return answer;
            }
            if (!m_socket.waitForReadyRead(5000))
                return {};
            answer += m_socket.readAll();
        }
    }

    QTcpSocket m_socket;
    int m_tag = 0;
    bool m_bOpen = false;
};
