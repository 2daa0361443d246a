#pragma once

#include "imap/ImapCapabilities.h"
#include "imap/ImapFolders.h"
#include "imap/ImapMailboxState.h"
#include "imap/ImapReplyReader.h"
#include "pop3/CertificateProblem.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslSocket>
#include <QString>

#include <functional>

class QEventLoop;

// Where UID COPY or UID MOVE put messages, as the server said with COPYUID
// (RFC 4315): the target folder's UIDVALIDITY and each source UID's new UID.
// Empty when the server did not say.
struct CImapCopied
{
    quint32 validity = 0;
    QHash<quint32, quint32> uidOf;
};

// One header block of the selected mailbox, as UID FETCH gave it.
struct CImapHeader
{
    quint32 uid = 0;
    qint64 size = -1;
    QByteArrayList flags;
    QByteArray header;
    bool hasHeader = false; // a FETCH with flags alone (a change) has none
};

// An IMAP session (RFC 9051) as far as screening needs it so far: connect
// in the clear, with STARTTLS or with TLS from the first byte, log in,
// select INBOX (or examine it, when nothing will change), fetch header
// blocks without setting \Seen, log out. Every wait keeps the event loop
// running and ends at the time-out. Nothing of the user's is sent before the
// link is as safe as asked: with `requireTls`, a server that offers no
// STARTTLS is left before the login.
class CImapSession : public QObject
{
    Q_OBJECT

public:
    enum class Security { Auto, Tls, None }; // as Pop3Security: STARTTLS when offered, TLS at once, never

    explicit CImapSession(QObject* parent = nullptr);
    ~CImapSession() override;

    int m_nTimeout = 60; // seconds, for each wait

    // Connects and reads the greeting; with Tls the handshake comes first,
    // with Auto STARTTLS follows when the server offers it.
    bool Open(const QString& host, quint16 port, Security security, bool requireTls = false,
              const QByteArray& trustedSha256 = {});
    // AUTHENTICATE PLAIN (with the initial response when SASL-IR is
    // offered) where the server offers it, LOGIN otherwise; never when the
    // server says LOGINDISABLED.
    bool Login(const QByteArray& user, const QByteArray& password);
    // That login command in parts: a part after the first waits for the
    // server's "+" (the response without SASL-IR, a synchronizing literal).
    static QList<QByteArray> LoginCommand(const CImapCapabilities& capabilities, const QByteArray& user,
                                          const QByteArray& password);
    // SELECT, or EXAMINE with `readOnly`.
    bool Select(const QByteArray& mailbox, bool readOnly);

    // Commands that go out without waiting for their answers (RFC 9051,
    // section 5.5): the next command that waits reads them first, and fails
    // with the first of them that failed. A far server then costs one round
    // trip for login, EXAMINE and FETCH together.
    // The login, when it fits in one line (SASL-IR, or LOGIN without
    // literals); false, nothing sent, when it must wait for "+": use Login.
    bool PipelineLogin(const QByteArray& user, const QByteArray& password);
    void PipelineSelect(const QByteArray& mailbox, bool readOnly);
    // ENABLE QRESYNC (RFC 7162), where the server lists ENABLE; a server
    // that does not know QRESYNC ignores it, and its refusal fails nothing.
    void PipelineEnableQresync();
    // EXAMINE with what was known of the mailbox (RFC 7162, 3.2.5): the
    // server answers with the UIDs removed since (VANISHED (EARLIER)) and the
    // messages whose flags changed; Mailbox() has the first, the FETCH
    // answers the next fetch reads the second.
    void PipelineExamineSince(const QByteArray& mailbox, quint32 uidValidity, quint64 modSeq);
    // UID FETCH of every message's UID, size and flags, sent ahead: its
    // answers reach the next fetch's caller as messages without a header.
    // A refusal fails nothing; the caller sees no such answers.
    void PipelineSizes();
    // LOGOUT goes in the same write as the next command; its answer is not
    // awaited: Close() ends the link after that command.
    void LogoutAfterNext() { m_bLogoutAfterNext = true; }
    // Says LOGOUT, unless it went already, and ends the link without
    // waiting for the answer: for a session that changed nothing.
    void Close();
    // The header blocks of these UIDs, or of every message when empty, with
    // UID, size and flags; BODY.PEEK, so no flag changes.
    bool FetchHeaders(QList<CImapHeader>& headers, const QList<quint32>& uids = {});
    // The same, each message handed to `take` as soon as it is read: the
    // caller works while the rest is still on its way. Messages whose
    // flags alone were sent (changes another client made, answers of a
    // QRESYNC EXAMINE) come too, without header (hasHeader false). With
    // `from`, the UIDs from there on ("from:*"), and only those.
    bool FetchHeaders(const QList<quint32>& uids, const std::function<void(CImapHeader&&)>& take, quint32 from = 0);
    // UID, size and flags of these UIDs, or of every message when empty,
    // in message order, no header.
    bool FetchSizes(QList<CImapHeader>& messages, const QList<quint32>& uids = {});
    // Whole messages by UID (BODY.PEEK[], so \Seen stays as it was), for
    // keeping copies; a message the server no longer has is missing.
    bool FetchMessages(const QList<quint32>& uids, QHash<quint32, QByteArray>& messages);
    // The folders spam can go to: LIST with the special-use attributes
    // (RFC 6154) where the server has them, the usual names otherwise.
    bool FindFolders(CImapFolders& folders);
    // CREATE, marked with `use` ("\\Junk") where the server takes that
    // (CREATE-SPECIAL-USE).
    bool CreateFolder(const QByteArray& name, const QByteArray& use);
    // Takes exactly these messages out of the selected mailbox into
    // `folder`: UID MOVE (RFC 6851), else UID COPY, \Deleted on them and UID
    // EXPUNGE of them (RFC 4315). Never a plain EXPUNGE, which would also
    // remove whatever another client flagged \Deleted. Without UIDPLUS the
    // copied messages are only flagged: `expunged` says which happened.
    // Long lists go in several commands; `done` gets the UIDs of those the
    // server completed, also when a later one fails.
    bool MoveMessages(const QList<quint32>& uids, const QByteArray& folder, QList<quint32>& done,
                      CImapCopied& copied, bool& expunged);
    // Deletes exactly these messages for good: \Deleted, then UID EXPUNGE;
    // without UIDPLUS only the flag (`expunged` false).
    bool DeleteMessages(const QList<quint32>& uids, QList<quint32>& done, bool& expunged);
    // The UIDs of messages whose header `field` contains `value`.
    bool SearchHeader(const QByteArray& field, const QByteArray& value, QList<quint32>& uids);
    bool Logout();

    bool IsEncrypted() const { return m_socket.isEncrypted(); }
    // "TLS 1.3" and the like; empty in the clear.
    QString TlsProtocol() const;
    const CImapCapabilities& Capabilities() const { return m_capabilities; }
    const CImapMailboxState& Mailbox() const { return m_mailbox; }
    const CCertificateProblem& CertificateProblem() const { return m_certificateProblem; }
    // Why the last step failed, for the user; the server's [ALERT] texts are
    // in Mailbox().Alerts().
    const QString& Error() const { return m_strError; }

private:
    bool Fail(const QString& why);
    void OnSslErrors(const QList<QSslError>& errors);
    // Runs the event loop until the socket has news or the deadline passes.
    void WaitForActivity(const QDeadlineTimer& deadline);
    bool WaitForEncryption();
    // The next response; false on a closed link, a time-out or bytes that do
    // not read.
    bool ReadResponse(CImapResponse& response);
    // Sends a command (its parts separated where a synchronizing literal
    // waits for the server's "+"), reads up to its tagged answer; the
    // untagged ones update the mailbox and, when asked, are kept.
    // `each`, when given, takes every untagged response as it is read
    // instead of the list.
    using Each = std::function<void(const CImapResponse&)>;
    bool Run(const QList<QByteArray>& parts, CImapResponse& tagged, QList<CImapResponse>* untagged = nullptr,
             const Each& each = {});
    bool RunOk(const QList<QByteArray>& parts, QList<CImapResponse>* untagged = nullptr, const Each& each = {});
    bool Fetch(const QList<quint32>& uids, bool withHeaders, const std::function<void(CImapHeader&&)>& take,
               quint32 from = 0, bool flagsAlone = false);
    // UID STORE +FLAGS.SILENT (\Deleted), then UID EXPUNGE when the server can.
    bool FlagAndExpunge(const QByteArray& set);
    static void ReadCopyUid(const CImapResponse& response, qsizetype max, CImapCopied& copied);
    bool AskCapabilities();
    bool StartTls();

    QSslSocket m_socket;
    CImapReplyReader m_reader;
    CImapCapabilities m_capabilities;
    CImapMailboxState m_mailbox;
    CCertificateProblem m_certificateProblem;
    QString m_strHost;
    quint16 m_nPort = 0;
    QByteArray m_trustedSha256;
    QString m_strError;
    int m_nTag = 0;
    // Sent and not yet answered, oldest first: tag and what its failure
    // means for the user.
    struct Pending
    {
        QByteArray tag;
        QString failure; // empty: the server's own words
        bool mayFail = false; // its refusal counts for nothing
    };
    QList<Pending> m_pending;
    bool m_bLogoutAfterNext = false;
    bool m_bLogoutSent = false;
    // Sends a one-line command ahead; false, nothing sent, when it has parts.
    bool Pipeline(const QList<QByteArray>& parts, const QString& failure = QString(), bool mayFail = false);
    QEventLoop* m_pWait = nullptr;
};
