#include "imap/ImapSession.h"

#include "imap/ImapSyntax.h"
#include "pop3/SessionTexts.h"
#include "pop3/SocketWait.h"
#include "pop3/TlsConfiguration.h"

#include <limits>

namespace {

// One header block at most this long is fetched (a partial fetch): more is
// a broken or hostile message, and its start says all screening needs.
constexpr qint64 kMaxHeaderBytes = 256 * 1024;

using namespace sessiontext;
const QString kLoginDisabled = QStringLiteral("伺服器不允許在未加密的連線上登入！");

// A command line in parts: a part that ends with a synchronizing literal
// "{n}\r\n" waits for the server's "+" before the next one goes.
class CCommand
{
public:
    explicit CCommand(const QByteArray& start) : m_parts{start} {}

    CCommand& Word(const QByteArray& word)
    {
        m_parts.last() += ' ' + word;
        return *this;
    }
    CCommand& AString(const QByteArray& text, bool literalPlus)
    {
        const QByteArray written = imapsyntax::AString(text, literalPlus);
        if (!written.startsWith('{') || literalPlus)
            return Word(written);
        const qsizetype end = written.indexOf('\n') + 1;
        m_parts.last() += ' ' + written.left(end);
        m_parts.append(written.mid(end));
        return *this;
    }
    const QList<QByteArray>& Parts() const { return m_parts; }

private:
    QList<QByteArray> m_parts;
};

QByteArrayList FlagsOf(const CImapValue& value)
{
    QByteArrayList flags;
    for (const CImapValue& item : value.items)
        flags << item.text;
    return flags;
}

} // namespace

CImapSession::CImapSession(QObject* parent) : QObject(parent)
{
    connect(&m_socket, &QSslSocket::sslErrors, this, &CImapSession::OnSslErrors);
}

CImapSession::~CImapSession()
{
    m_socket.abort();
}

QString CImapSession::TlsProtocol() const
{
    return TlsProtocolText(m_socket);
}

bool CImapSession::Fail(const QString& why)
{
    m_strError = why;
    return false;
}

void CImapSession::OnSslErrors(const QList<QSslError>& errors)
{
    // Only the very certificate the user chose to trust for this server may
    // stand in for one that verifies.
    if (!AcceptTrustedCertificate(m_socket, m_trustedSha256, errors))
        m_certificateProblem = CCertificateProblem{m_strHost, m_nPort, m_socket.peerCertificate(), errors};
}

void CImapSession::WaitForActivity(const QDeadlineTimer& deadline)
{
    WaitForSocketActivity(m_socket, deadline, m_pWait);
}

bool CImapSession::WaitForEncryption()
{
    const QDeadlineTimer deadline{std::chrono::seconds(m_nTimeout)};
    while (!m_socket.isEncrypted()) {
        if (m_socket.state() != QAbstractSocket::ConnectedState || deadline.hasExpired()) {
            m_socket.abort();
            return Fail(m_certificateProblem.IsEmpty() ? kTlsFailed : kCertificateRefused);
        }
        WaitForActivity(deadline);
    }
    return true;
}

bool CImapSession::Open(const QString& host, quint16 port, Security security, bool requireTls,
                        const QByteArray& trustedSha256)
{
    m_socket.abort();
    m_reader = CImapReplyReader();
    m_capabilities = CImapCapabilities();
    m_mailbox = CImapMailboxState();
    m_certificateProblem = CCertificateProblem();
    m_strError.clear();
    m_pending.clear();
    m_bLogoutAfterNext = false;
    m_bLogoutSent = false;
    m_strHost = host;
    m_nPort = port;
    m_trustedSha256 = trustedSha256;
    // The host name given here is the name the certificate must carry, and
    // the name sent with the handshake (SNI).
    m_socket.setSslConfiguration(Pop3TlsConfiguration());
    if (security == Security::Tls)
        m_socket.connectToHostEncrypted(host, port);
    else
        m_socket.connectToHost(host, port);
    const QDeadlineTimer deadline{std::chrono::seconds(m_nTimeout)};
    while (m_socket.state() != QAbstractSocket::ConnectedState) {
        if (m_socket.state() == QAbstractSocket::UnconnectedState || deadline.hasExpired()) {
            m_socket.abort();
            return Fail(kCannotConnect);
        }
        WaitForActivity(deadline);
    }
    if (security == Security::Tls && !WaitForEncryption())
        return false;

    CImapResponse greeting;
    if (!ReadResponse(greeting))
        return false;
    if (greeting.kind != CImapResponse::Kind::Untagged || (greeting.keyword != "OK" && greeting.keyword != "PREAUTH"))
        return Fail(greeting.keyword == "BYE" ? QString::fromUtf8(greeting.text) : kNoAnswer);
    if (!m_capabilities.bKnown && !AskCapabilities())
        return false;
    if (security == Security::Auto && !m_socket.isEncrypted()) {
        if (m_capabilities.bStartTls) {
            if (!StartTls())
                return false;
        } else if (requireTls) {
            m_socket.abort();
            return Fail(kTlsGone);
        }
    }
    return true;
}

bool CImapSession::AskCapabilities()
{
    m_capabilities = CImapCapabilities();
    if (!RunOk({"CAPABILITY"}))
        return false;
    return m_capabilities.bKnown || Fail(kNoAnswer);
}

bool CImapSession::StartTls()
{
    if (!RunOk({"STARTTLS"}))
        return false;
    // Whatever came after the server's OK, or with it, was not protected:
    // it is never read as an answer (the STARTTLS injection fault).
    m_reader = CImapReplyReader();
    m_socket.readAll();
    m_socket.startClientEncryption();
    if (!WaitForEncryption())
        return false;
    // What the server could do before says nothing now (RFC 9051, 6.2.1).
    return AskCapabilities();
}

bool CImapSession::ReadResponse(CImapResponse& response)
{
    const QDeadlineTimer deadline{std::chrono::seconds(m_nTimeout)};
    while (true) {
        switch (m_reader.Next(response)) {
        case CImapReplyReader::Result::Response:
            m_mailbox.Apply(response);
            m_capabilities.Read(response);
            return true;
        case CImapReplyReader::Result::Failed:
            m_socket.abort();
            return Fail(kNoAnswer + QStringLiteral("（") + m_reader.Error() + QStringLiteral("）"));
        case CImapReplyReader::Result::NeedMore:
            break;
        }
        if (m_socket.bytesAvailable() > 0) {
            m_reader.Append(m_socket.readAll());
            continue;
        }
        if (m_socket.state() != QAbstractSocket::ConnectedState || deadline.hasExpired()) {
            m_socket.abort();
            return Fail(kNoAnswer);
        }
        WaitForActivity(deadline);
    }
}

bool CImapSession::Run(const QList<QByteArray>& parts, CImapResponse& tagged, QList<CImapResponse>* untagged,
                       const Each& each)
{
    const QByteArray tag = 'A' + QByteArray::number(++m_nTag);
    QString pendingFailure;
    // The answers of commands sent ahead come first; the first failure
    // among them is this command's failure too.
    auto settlePending = [&](const CImapResponse& response) {
        if (m_pending.isEmpty() || response.kind != CImapResponse::Kind::Tagged || response.tag != m_pending.first().tag)
            return false;
        const Pending& pending = m_pending.first();
        if (response.keyword != "OK" && pendingFailure.isEmpty() && !pending.mayFail)
            pendingFailure = pending.failure.isEmpty() ? QString::fromUtf8(response.keyword + ' ' + response.text)
                                                       : pending.failure;
        m_pending.removeFirst();
        return true;
    };
    // Reads on to this command's tagged answer (true), or, with
    // `untilContinuation`, to the server's "+" (false, `continued` set).
    bool continued = false;
    auto readOn = [&](bool untilContinuation) {
        while (true) {
            CImapResponse response;
            if (!ReadResponse(response))
                return false;
            if (settlePending(response))
                continue;
            if (untilContinuation && response.kind == CImapResponse::Kind::Continuation) {
                continued = true;
                return false;
            }
            if (response.kind == CImapResponse::Kind::Tagged && response.tag == tag) {
                tagged = response;
                m_pending.clear();
                return true;
            }
            if (response.kind != CImapResponse::Kind::Untagged)
                continue;
            if (each)
                each(response);
            else if (untagged)
                untagged->append(response);
        }
    };
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        QByteArray line = (i == 0 ? tag + ' ' : QByteArray()) + parts[i] + (last ? "\r\n" : "");
        if (last && m_bLogoutAfterNext) {
            line += 'A' + QByteArray::number(++m_nTag) + " LOGOUT\r\n";
            m_bLogoutAfterNext = false;
            m_bLogoutSent = true;
        }
        m_socket.write(line);
        if (last)
            break;
        // A synchronizing literal: the rest goes once the server says "+";
        // an answer instead ends the command here.
        continued = false;
        if (readOn(true))
            return pendingFailure.isEmpty() || Fail(pendingFailure);
        if (!continued)
            return false;
    }
    if (!readOn(false))
        return false;
    return pendingFailure.isEmpty() || Fail(pendingFailure);
}

bool CImapSession::RunOk(const QList<QByteArray>& parts, QList<CImapResponse>* untagged, const Each& each)
{
    CImapResponse tagged;
    if (!Run(parts, tagged, untagged, each))
        return false;
    if (tagged.keyword != "OK")
        return Fail(QString::fromUtf8(tagged.keyword + ' ' + tagged.text));
    return true;
}

bool CImapSession::Login(const QByteArray& user, const QByteArray& password)
{
    if (m_capabilities.bLoginDisabled)
        return Fail(kLoginDisabled);
    CImapResponse tagged;
    if (!Run(LoginCommand(m_capabilities, user, password), tagged))
        return false;
    if (tagged.keyword != "OK") {
        // The server's own words, such as an [ALERT] asking for an app
        // password, are in the mailbox state's alerts.
        return Fail(kLoginFailed);
    }
    // A server may list more once logged in; ask when it did not say.
    if (tagged.code != "CAPABILITY")
        return AskCapabilities();
    return true;
}

QList<QByteArray> CImapSession::LoginCommand(const CImapCapabilities& capabilities, const QByteArray& user,
                                             const QByteArray& password)
{
    if (capabilities.bSaslPlain) {
        // RFC 4616: authorization identity (none), user, password.
        const QByteArray response = (QByteArray(1, '\0') + user + QByteArray(1, '\0') + password).toBase64();
        return capabilities.bSaslIr ? QList<QByteArray>{"AUTHENTICATE PLAIN " + response}
                                    : QList<QByteArray>{"AUTHENTICATE PLAIN\r\n", response};
    }
    return CCommand("LOGIN")
        .AString(user, capabilities.bLiteralPlus)
        .AString(password, capabilities.bLiteralPlus)
        .Parts();
}

bool CImapSession::Pipeline(const QList<QByteArray>& parts, const QString& failure, bool mayFail)
{
    // One line only: a part that waits for the server's "+" cannot go ahead.
    if (parts.size() != 1)
        return false;
    const QByteArray tag = 'A' + QByteArray::number(++m_nTag);
    m_socket.write(tag + ' ' + parts.first() + "\r\n");
    m_pending.append({tag, failure, mayFail});
    return true;
}

bool CImapSession::PipelineLogin(const QByteArray& user, const QByteArray& password)
{
    return !m_capabilities.bLoginDisabled
        && Pipeline(LoginCommand(m_capabilities, user, password), kLoginFailed);
}

void CImapSession::PipelineSelect(const QByteArray& mailbox, bool readOnly)
{
    m_mailbox = CImapMailboxState();
    // A name that needs a synchronizing literal is selected the waiting way.
    const CCommand command = CCommand(readOnly ? "EXAMINE" : "SELECT").AString(mailbox, m_capabilities.bLiteralPlus);
    if (!Pipeline(command.Parts()))
        Select(mailbox, readOnly);
}

void CImapSession::PipelineEnableQresync()
{
    if (m_capabilities.bEnable)
        Pipeline({"ENABLE QRESYNC"}, QString(), true);
}

void CImapSession::PipelineExamineSince(const QByteArray& mailbox, quint32 uidValidity, quint64 modSeq)
{
    m_mailbox = CImapMailboxState();
    CCommand command = CCommand("EXAMINE").AString(mailbox, m_capabilities.bLiteralPlus);
    command.Word("(QRESYNC (" + QByteArray::number(uidValidity) + ' ' + QByteArray::number(modSeq) + "))");
    if (!Pipeline(command.Parts()))
        RunOk(command.Parts()); // a name that needs a synchronizing literal: the waiting way
}

void CImapSession::PipelineSizes()
{
    Pipeline({"UID FETCH 1:* (UID RFC822.SIZE FLAGS)"}, QString(), true);
}

void CImapSession::Close()
{
    if (!m_bLogoutSent && m_socket.state() == QAbstractSocket::ConnectedState)
        m_socket.write('A' + QByteArray::number(++m_nTag) + " LOGOUT\r\n");
    m_bLogoutSent = true;
    // Handed to the system now: the socket may be gone before the event
    // loop would have written it.
    m_socket.flush();
    m_socket.disconnectFromHost();
}

bool CImapSession::Select(const QByteArray& mailbox, bool readOnly)
{
    m_mailbox = CImapMailboxState();
    return RunOk(CCommand(readOnly ? "EXAMINE" : "SELECT").AString(mailbox, m_capabilities.bLiteralPlus).Parts());
}

bool CImapSession::FetchHeaders(QList<CImapHeader>& headers, const QList<quint32>& uids)
{
    headers.clear();
    return Fetch(uids, true, [&headers](CImapHeader&& header) { headers.append(std::move(header)); });
}

bool CImapSession::FetchHeaders(const QList<quint32>& uids, const std::function<void(CImapHeader&&)>& take,
                                quint32 from)
{
    return Fetch(uids, true, take, from, true);
}

bool CImapSession::FetchSizes(QList<CImapHeader>& messages, const QList<quint32>& uids)
{
    messages.clear();
    return Fetch(uids, false, [&messages](CImapHeader&& message) { messages.append(std::move(message)); });
}

bool CImapSession::Fetch(const QList<quint32>& uids, bool withHeaders, const std::function<void(CImapHeader&&)>& take,
                         quint32 from, bool flagsAlone)
{
    const QByteArray all = from > 0 ? QByteArray::number(from) + ":*" : QByteArray("1:*");
    QList<QByteArray> sets = uids.isEmpty() ? QList<QByteArray>{all} : imapsyntax::UidSets(uids);
    if (uids.isEmpty() && m_mailbox.Exists() == 0 && m_pending.isEmpty())
        return true; // "*" means nothing in an empty mailbox
    const QByteArray items = withHeaders
        ? " (UID RFC822.SIZE FLAGS BODY.PEEK[HEADER]<0." + QByteArray::number(kMaxHeaderBytes) + ">)"
        : QByteArray(" (UID RFC822.SIZE FLAGS)");
    // Each FETCH response is a message as soon as it is read.
    auto read = [&](const CImapResponse& response) {
        if (response.keyword != "FETCH" || response.values.isEmpty())
            return;
        CImapHeader header;
        bool hasHeader = false;
        bool hasFlags = false;
        const QList<CImapValue>& list = response.values.first().items;
        for (qsizetype i = 0; i + 1 < list.size(); i += 2) {
            const CImapValue& name = list[i];
            const CImapValue& value = list[i + 1];
            if (name.IsAtom("UID") && value.kind == CImapValue::Kind::Number)
                header.uid = quint32(qMin<quint64>(value.number, 0xFFFFFFFFull));
            else if (name.IsAtom("RFC822.SIZE") && value.kind == CImapValue::Kind::Number)
                header.size = qint64(qMin<quint64>(value.number, quint64(std::numeric_limits<qint64>::max())));
            else if (name.IsAtom("FLAGS") && value.kind == CImapValue::Kind::List) {
                header.flags = FlagsOf(value);
                hasFlags = true;
            } else if (name.kind == CImapValue::Kind::Atom && name.text.size() >= 12
                       && QByteArrayView(name.text).first(12).compare("BODY[HEADER]", Qt::CaseInsensitive) == 0
                       && value.kind == CImapValue::Kind::String) {
                // A server that sends more than was asked is cut short.
                header.header = value.text.left(kMaxHeaderBytes);
                hasHeader = true;
            }
        }
        header.hasHeader = hasHeader;
        // "n:*" is "*:n" when n is past the last UID: the last message
        // comes although nobody asked for it. (A change of flags alone is
        // no answer to the fetch, and counts whatever its UID.)
        if (header.uid < from && hasHeader)
            return;
        // An unsolicited FETCH (flags another client changed) carries no
        // header, or no size: it is not a row, and is handed over only to
        // a caller that follows flag changes.
        if (header.uid != 0 && (withHeaders ? hasHeader : header.size >= 0))
            take(std::move(header));
        else if (header.uid != 0 && flagsAlone && hasFlags)
            take(std::move(header));
    };
    for (const QByteArray& set : sets) {
        if (!RunOk({"UID FETCH " + set + items}, nullptr, read)) {
            // "1:*" of a mailbox found empty (examined along with this
            // command) is nothing, whatever a server makes of it.
            const bool empty = uids.isEmpty() && m_mailbox.UidValidity() != 0 && m_mailbox.Exists() == 0
                            && m_socket.state() == QAbstractSocket::ConnectedState;
            return empty;
        }
    }
    return true;
}

bool CImapSession::FetchMessages(const QList<quint32>& uids, QHash<quint32, QByteArray>& messages)
{
    messages.clear();
    for (const QByteArray& set : imapsyntax::UidSets(uids)) {
        QList<CImapResponse> untagged;
        if (!RunOk({"UID FETCH " + set + " (UID BODY.PEEK[])"}, &untagged))
            return false;
        for (const CImapResponse& response : untagged) {
            if (response.keyword != "FETCH" || response.values.isEmpty())
                continue;
            quint32 uid = 0;
            const CImapValue* body = nullptr;
            const QList<CImapValue>& list = response.values.first().items;
            for (qsizetype i = 0; i + 1 < list.size(); i += 2) {
                if (list[i].IsAtom("UID") && list[i + 1].kind == CImapValue::Kind::Number)
                    uid = quint32(qMin<quint64>(list[i + 1].number, 0xFFFFFFFFull));
                else if (list[i].IsAtom("BODY[]") && list[i + 1].kind == CImapValue::Kind::String)
                    body = &list[i + 1];
            }
            if (uid != 0 && body && uids.contains(uid))
                messages.insert(uid, body->text);
        }
    }
    return true;
}

bool CImapSession::FindFolders(CImapFolders& folders)
{
    // With LIST-EXTENDED the special-use attributes are asked for; servers
    // with SPECIAL-USE but without it send them with a plain LIST.
    const bool extended = m_capabilities.all.contains("LIST-EXTENDED") && m_capabilities.bSpecialUse;
    QList<CImapResponse> untagged;
    if (!RunOk({extended ? QByteArray("LIST \"\" \"*\" RETURN (SPECIAL-USE)") : QByteArray("LIST \"\" \"*\"")},
               &untagged))
        return false;
    folders = CImapFolders::Find(untagged);
    return true;
}

bool CImapSession::CreateFolder(const QByteArray& name, const QByteArray& use)
{
    CCommand command = CCommand("CREATE").AString(name, m_capabilities.bLiteralPlus);
    if (!use.isEmpty() && m_capabilities.all.contains("CREATE-SPECIAL-USE"))
        command.Word("(USE (" + use + "))");
    return RunOk(command.Parts());
}

void CImapSession::ReadCopyUid(const CImapResponse& response, qsizetype max, CImapCopied& copied)
{
    if (response.code != "COPYUID")
        return;
    // "COPYUID uidvalidity source-set target-set", the sets in step.
    const QByteArrayList words = response.codeArgs.simplified().split(' ');
    QList<quint32> from;
    QList<quint32> to;
    bool ok = false;
    const qulonglong validity = words.size() == 3 ? words[0].toULongLong(&ok) : 0;
    if (!ok || validity == 0 || validity > 0xFFFFFFFFull || !imapsyntax::ParseUidSet(words[1], from, max)
        || !imapsyntax::ParseUidSet(words[2], to, max) || from.size() != to.size())
        return;
    copied.validity = quint32(validity);
    for (qsizetype i = 0; i < from.size(); ++i)
        copied.uidOf.insert(from[i], to[i]);
}

bool CImapSession::FlagAndExpunge(const QByteArray& set)
{
    if (!RunOk({"UID STORE " + set + " +FLAGS.SILENT (\\Deleted)"}))
        return false;
    // UID EXPUNGE removes only these; a plain EXPUNGE would also take what
    // other clients flagged and meant to keep for now.
    return !m_capabilities.bUidPlus || RunOk({"UID EXPUNGE " + set});
}

bool CImapSession::MoveMessages(const QList<quint32>& uids, const QByteArray& folder, QList<quint32>& done,
                                CImapCopied& copied, bool& expunged)
{
    done.clear();
    copied = CImapCopied();
    expunged = m_capabilities.bMove || m_capabilities.bUidPlus;
    for (const QByteArray& set : imapsyntax::UidSets(uids)) {
        const QByteArray verb = m_capabilities.bMove ? "UID MOVE " : "UID COPY ";
        CCommand command(verb + set);
        command.AString(folder, m_capabilities.bLiteralPlus);
        QList<CImapResponse> untagged;
        CImapResponse tagged;
        if (!Run(command.Parts(), tagged, &untagged))
            return false;
        if (tagged.keyword != "OK")
            return Fail(QString::fromUtf8(tagged.keyword + ' ' + tagged.text));
        // MOVE says COPYUID in an untagged OK before its expunges; COPY in
        // its tagged answer.
        ReadCopyUid(tagged, uids.size(), copied);
        for (const CImapResponse& response : untagged)
            ReadCopyUid(response, uids.size(), copied);
        if (!m_capabilities.bMove && !FlagAndExpunge(set))
            return false;
        QList<quint32> inSet;
        imapsyntax::ParseUidSet(set, inSet, uids.size());
        done += inSet;
    }
    return true;
}

bool CImapSession::DeleteMessages(const QList<quint32>& uids, QList<quint32>& done, bool& expunged)
{
    done.clear();
    expunged = m_capabilities.bUidPlus;
    for (const QByteArray& set : imapsyntax::UidSets(uids)) {
        if (!FlagAndExpunge(set))
            return false;
        QList<quint32> inSet;
        imapsyntax::ParseUidSet(set, inSet, uids.size());
        done += inSet;
    }
    return true;
}

bool CImapSession::SearchHeader(const QByteArray& field, const QByteArray& value, QList<quint32>& uids)
{
    uids.clear();
    QList<CImapResponse> untagged;
    CCommand command("UID SEARCH HEADER");
    command.AString(field, m_capabilities.bLiteralPlus).AString(value, m_capabilities.bLiteralPlus);
    if (!RunOk(command.Parts(), &untagged))
        return false;
    for (const CImapResponse& response : untagged) {
        if (response.keyword != "SEARCH")
            continue;
        for (const CImapValue& value : response.values) {
            if (value.kind == CImapValue::Kind::Number && value.number >= 1 && value.number <= 0xFFFFFFFFull)
                uids.append(quint32(value.number));
        }
    }
    return true;
}

bool CImapSession::Logout()
{
    const bool ok = RunOk({"LOGOUT"});
    m_socket.disconnectFromHost();
    return ok;
}
