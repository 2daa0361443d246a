// The IMAP reader and command syntax against a real Dovecot: what it
// answers to a login, a SELECT, a header fetch and a LIST reads as the
// grammar says, and fetching headers with BODY.PEEK changes no flag.
#include "imap/ImapReplyReader.h"
#include "imap/ImapSyntax.h"

#include "DovecotServer.h"
#include "PlainMessages.h"
#include "ImapDump.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

namespace {

// A bare IMAP connection: sends a command, reads responses up to its tag.
class CBareImap
{
public:
    bool Open(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        if (!m_socket.waitForConnected(5000))
            return false;
        const QList<CImapResponse> greeting = ReadUntil({});
        return !greeting.isEmpty() && greeting.first().keyword == "OK";
    }

    // The untagged responses and, last, the tagged one.
    QList<CImapResponse> Run(const QByteArray& command)
    {
        const QByteArray tag = 'A' + QByteArray::number(++m_next);
        m_socket.write(tag + ' ' + command + "\r\n");
        return ReadUntil(tag);
    }

private:
    // Up to the response tagged `tag`; with no tag, one response.
    QList<CImapResponse> ReadUntil(const QByteArray& tag)
    {
        QList<CImapResponse> responses;
        while (true) {
            CImapResponse response;
            const CImapReplyReader::Result result = m_reader.Next(response);
            if (result == CImapReplyReader::Result::Failed) {
                qWarning() << m_reader.Error();
                return responses;
            }
            if (result == CImapReplyReader::Result::Response) {
                responses.append(response);
                if (tag.isEmpty() || response.tag == tag)
                    return responses;
                continue;
            }
            if (!m_socket.waitForReadyRead(10000))
                return responses;
            m_reader.Append(m_socket.readAll());
        }
    }

    QTcpSocket m_socket;
    CImapReplyReader m_reader;
    int m_next = 0;
};

} // namespace

class TestImapDovecot : public QObject
{
    Q_OBJECT

    CDovecotServer m_server;
    // A password a quoted string must escape.
    const QByteArray m_password = "p\"w d\\1";

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_server.Start({{QStringLiteral("bob"), QString::fromLatin1(m_password)}}, &error), qPrintable(error));
    }

    void headersFetchedWithoutTouchingFlags()
    {
        const QList<QByteArray> messages{NumberedMessage(1, "Hello"), NumberedMessage(2, "=?utf-8?B?5YWN6LK7?= {5}"),
                                         NumberedMessage(3, "Big " + QByteArray(300 * 1024, 'x'))};
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), messages));
        CBareImap imap;
        QVERIFY(imap.Open(m_server.ImapPort()));
        QList<CImapResponse> login = imap.Run("LOGIN bob " + imapsyntax::AString(m_password, false));
        QVERIFY(!login.isEmpty());
        QCOMPARE(login.last().keyword, QByteArray("OK"));

        const QList<CImapResponse> select = imap.Run("SELECT INBOX");
        QCOMPARE(select.last().keyword, QByteArray("OK"));
        QCOMPARE(select.last().code, QByteArray("READ-WRITE"));
        bool exists = false;
        bool validity = false;
        for (const CImapResponse& response : select) {
            exists = exists || (response.keyword == "EXISTS" && response.number == 3);
            validity = validity || (response.code == "UIDVALIDITY" && response.codeArgs.toULongLong() > 0);
        }
        QVERIFY(exists);
        QVERIFY(validity);

        const QList<CImapResponse> fetch = imap.Run("UID FETCH 1:* (UID RFC822.SIZE FLAGS BODY.PEEK[HEADER])");
        QCOMPARE(fetch.size(), 4);
        QCOMPARE(fetch.last().keyword, QByteArray("OK"));
        for (int i = 0; i < 3; ++i) {
            const CImapResponse& response = fetch[i];
            QCOMPARE(response.keyword, QByteArray("FETCH"));
            QCOMPARE(response.number, i + 1);
            QCOMPARE(response.values.size(), 1);
            const QList<CImapValue>& items = response.values.first().items;
            QByteArray header;
            qint64 size = -1;
            for (qsizetype k = 0; k + 1 < items.size(); k += 2) {
                if (items[k].IsAtom("BODY[HEADER]"))
                    header = items[k + 1].text;
                if (items[k].IsAtom("RFC822.SIZE"))
                    size = qint64(items[k + 1].number);
            }
            QCOMPARE(header, HeaderBlockOf(messages[i]));
            QCOMPARE(size, CDovecotServer::Pop3Size(messages[i]));
        }

        // Nothing became \Seen.
        const QList<CImapResponse> flags = imap.Run("FETCH 1:* (FLAGS)");
        QCOMPARE(flags.size(), 4);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(!DumpValue(flags[i].values.first()).contains("\\Seen"), DumpValue(flags[i].values.first()).constData());

        // The special-use folders the deletion will look for.
        const QList<CImapResponse> list = imap.Run("LIST (SPECIAL-USE) \"\" \"*\"");
        QByteArrayList found;
        for (const CImapResponse& response : list) {
            if (response.keyword == "LIST")
                found << DumpValue(response.values.first()) + ' ' + response.values.last().text;
        }
        QVERIFY2(found.contains("(\\Junk) Junk") && found.contains("(\\Trash) Trash"), found.join(", ").constData());

        const QList<CImapResponse> logout = imap.Run("LOGOUT");
        QCOMPARE(logout.first().keyword, QByteArray("BYE"));
        QCOMPARE(logout.last().keyword, QByteArray("OK"));
    }

    // A password with a line break goes as a literal: it cannot end the
    // command and start another (and this one is simply wrong).
    void literalPasswordCannotInjectACommand()
    {
        CBareImap imap;
        QVERIFY(imap.Open(m_server.ImapPort()));
        const QByteArray password = imapsyntax::AString("x\r\nA9 LOGOUT", true);
        QVERIFY(password.startsWith("{12+}\r\n"));
        const QList<CImapResponse> login = imap.Run("LOGIN bob " + password);
        QVERIFY(!login.isEmpty());
        QCOMPARE(login.last().tag, QByteArray("A1"));
        QCOMPARE(login.last().keyword, QByteArray("NO"));
        // Still connected, still able to log in.
        const QList<CImapResponse> again = imap.Run("LOGIN bob " + imapsyntax::AString(m_password, false));
        QCOMPARE(again.last().keyword, QByteArray("OK"));
    }
};

QTEST_GUILESS_MAIN(TestImapDovecot)
#include "tst_imapdovecot.moc"
