#include "preview/PreviewFlows.h"

#include "analysis/HeaderParser.h"
#include "analysis/Pop3Message.h"
#include "analysis/LearntJudge.h"
#include "analysis/SpamJudge.h"
#include "imap/ImapConnect.h"
#include "imap/ImapSession.h"
#include "data/AppSettings.h"
#include "data/DeletionRecord.h"
#include "data/TlsMemory.h"
#include "pop3/CertificateProblem.h"
#include "preview/MailDateFormatter.h"
#include "preview/MailFormat.h"
#include "common/Prompts.h"
#include "pop3/ServerAddress.h"
#include "preview/MessageRows.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

using namespace previewtext;

namespace {

// Counts the flows on the stack, so the owner can tell whether one runs.
// Errors after which the session cannot go on.
bool IsSessionBroken(Pop3Error error)
{
    return error != Pop3Error::None && error != Pop3Error::Negative && error != Pop3Error::BadReply;
}

CFlowResult Failed(const QString& text)
{
    CFlowResult result;
    result.bFailed = true;
    result.strFailure = text;
    return result;
}

} // namespace

CPreviewFlows::CPreviewFlows(IMessageRows& rows, IPreviewHost& host, IPrompts& prompts)
    : m_rows(rows), m_host(host), m_prompts(prompts)
{
}

CPreviewFlows::~CPreviewFlows()
{
    if (m_pSession)
        m_pSession->m_pSink = nullptr;
}

void CPreviewFlows::OnConnected()
{
    m_host.SetStatusText(kConnected);
}

void CPreviewFlows::OnEncrypted(const QString& protocol)
{
    m_strSecurity = protocol;
    m_host.SetStatusText(kConnected + EncryptedSuffix(protocol));
}

void CPreviewFlows::OnDisconnected()
{
    m_host.SetStatusText(kDisconnected);
}

void CPreviewFlows::Abort()
{
    m_bAborted = true;
    if (m_pSession)
        m_pSession->Abort();
}

void CPreviewFlows::Drain()
{
    // Let new rows paint and the interface answer between two messages. Every
    // network wait runs the event loop too, so a few times a second is enough.
    if (m_sinceDrain.isValid() && m_sinceDrain.elapsed() < kDrainMilliseconds)
        return;
    QCoreApplication::processEvents();
    m_sinceDrain.start();
}

QString CPreviewFlows::FailureText(bool duringLogin) const
{
    if (!m_strAddressProblem.isEmpty())
        return m_strAddressProblem;
    const Pop3Error error = m_pSession ? m_pSession->LastError() : Pop3Error::Connect;
    switch (error) {
    case Pop3Error::SocketCreate:
    case Pop3Error::Connect:
        return kCannotConnect;
    case Pop3Error::Negative:
    case Pop3Error::BadCommand:
        return duringLogin ? kLoginFailed : kNoAnswer;
    case Pop3Error::Tls:
        return kTlsFailed;
    case Pop3Error::Certificate:
        return kCertificateRefused;
    case Pop3Error::TlsRequired:
        return kTlsGone;
    case Pop3Error::NoApop:
        return kNoApop;
    default:
        return kNoAnswer;
    }
}

bool CPreviewFlows::Connect(const QString& server, int timeout, const QByteArray& user,
                            const QByteArray& password)
{
    if (m_pSession)
        m_pSession->m_pSink = nullptr;
    m_pSession.reset();
    // A server text that does not read is never sent anywhere.
    CServerAddress address;
    if (!ParseServerText(server, address, &m_strAddressProblem))
        return false;
    if (address.protocol == MailProtocol::Imap) {
        // IMAP sessions have flows of their own; nothing goes to it in POP3.
        m_strAddressProblem = kImapNoPop3;
        return false;
    }
    const quint16 port = address.EffectivePort(m_nPort);

    CTlsMemory memory;
    CPop3LoginOptions options;
    options.security = address.security;
    options.bApop = address.apop;
    // "No encryption" is the user's word that this server has none.
    options.bRequireTls = address.security == Pop3Security::Auto && memory.HasSpokenTls(address.host, port);
    options.trustedSha256 = memory.TrustedCertificate(address.host, port);
    m_strSecurity.clear();

    // A certificate that does not verify is put to the user once; trusting
    // it means a second session that accepts exactly that certificate.
    for (bool asked = false;;) {
        if (m_pSession)
            m_pSession->m_pSink = nullptr;
        m_pSession = std::make_unique<CPop3Socket>();
        m_pSession->m_nTimeout = timeout;
        m_pSession->m_pSink = this;
        if (m_bAborted)
            m_pSession->Abort();
        if (m_pSession->Login(address.host, port, user, password, options)) {
            if (m_pSession->IsEncrypted())
                memory.RememberTls(address.host, port);
            return true;
        }
        if (asked || m_bAborted || !m_pCertificatePrompt || m_pSession->LastError() != Pop3Error::Certificate)
            return false;
        asked = true;
        const CCertificateProblem problem = m_pSession->CertificateProblem();
        const bool changed = !options.trustedSha256.isEmpty();
        if (problem.Sha256().isEmpty() || !m_pCertificatePrompt->AskTrust(problem, changed) || m_bAborted)
            return false;
        memory.TrustCertificate(address.host, port, problem.Sha256());
        options.trustedSha256 = problem.Sha256();
    }
}

bool CPreviewFlows::Disconnect()
{
    if (!m_pSession)
        return false;
    const bool confirmed = m_pSession->Quit();
    m_pSession->m_pSink = nullptr;
    m_pSession.reset();
    return confirmed;
}

int CPreviewFlows::FindFirstChecked() const
{
    return FindNextChecked(0);
}

int CPreviewFlows::FindNextChecked(int from) const
{
    for (int row = from; row < m_rows.RowCount(); ++row) {
        if (m_rows.IsRowTicked(row))
            return row;
    }
    return -1;
}

CFlowResult CPreviewFlows::PreviewMail(const QString& server, int timeout, const QByteArray& user,
                                       const QByteArray& password)
{
    return Receive(server, timeout, user, password, false);
}

CFlowResult CPreviewFlows::PreviewAndPurge(const QString& server, int timeout, const QByteArray& user,
                                           const QByteArray& password)
{
    return Receive(server, timeout, user, password, true);
}

CFlowResult CPreviewFlows::Receive(const QString& server, int timeout, const QByteArray& user,
                                   const QByteArray& password, bool alwaysPurge)
{
    m_bAborted = false; // an earlier run's abort does not end this one
    m_rows.DeleteAllRows();
    m_bRowsHaveIds = false;
    m_nFetched = 0;
    m_strRowsAccount = CHeaderCache::AccountKey(server, user);
    m_host.SetStatusText(kReceiving);

    CFlowResult result;
    int listed = 0;
    int ticked = 0; // by the lists
    // Each row is judged by the lists as it is made: nothing is left to do
    // once the last header has come.
    const CSpamJudge judge(m_host.BlockedSubjects(), m_host.Blacklist(), m_host.SafeList());
    CServerAddress address;
    const bool imap = ParseServerText(server, address) && address.protocol == MailProtocol::Imap;
    if (imap) {
        result = ListImap(address, timeout, user, password, judge, listed, ticked);
    } else if (!Connect(server, timeout, user, password)) {
        result = Failed(FailureText(true));
    } else {
        int count = 0;
        int size = 0;
        // A server that pipelines gets STAT, LIST and UIDL in one go.
        const bool pipelined = m_pSession->Capabilities().bPipelining;
        const bool counted = pipelined ? m_pSession->SendListing() && m_pSession->ReadStat(count, size)
                                       : m_pSession->Stat(count, size);
        if (!counted) {
            result = Failed(FailureText(false));
        } else {
            QList<quint32> sizes;
            if (pipelined)
                m_pSession->ReadList(sizes);
            else
                m_pSession->List(sizes);
            // Unique ids let a later session find each message again, whatever
            // its number by then. A server without UIDL simply has none.
            QMap<int, QByteArray> ids;
            m_bRowsHaveIds = pipelined ? m_pSession->ReadUidl(ids) : m_pSession->Uidl(ids);
            if (!m_bRowsHaveIds && IsSessionBroken(m_pSession->LastError()))
                result = Failed(FailureText(false));
            const QDateTime now = QDateTime::currentDateTime();
            CMailDateFormatter dates;

            // Headers seen earlier in this run come from the cache; the
            // others are fetched, several TOPs at once when the server
            // pipelines, and read back in order.
            const QString account = CHeaderCache::AccountKey(server, user);
            auto cached = [&](int n) -> const QByteArray* {
                const QByteArray uid = ids.value(n);
                return m_bRowsHaveIds && !uid.isEmpty() ? m_pCache->Find(account, uid) : nullptr;
            };
            QList<int> toFetch;
            for (int n = 1; n <= count; ++n) {
                if (!cached(n))
                    toFetch.append(n);
            }
            const int window = pipelined ? kPipelineWindow : 1;
            qsizetype sent = 0;
            qsizetype read = 0;

            for (int n = 1; n <= count && !result.bFailed && !m_bAborted; ++n) {
                CPop3Message message;
                if (const QByteArray* block = cached(n)) {
                    message.m_strRaw = *block;
                    ParseHeader(*block, message);
                } else {
                    // Refilled when half of the window has been read, so that
                    // commands go in batches rather than one by one.
                    bool sentAll = true;
                    if (sent < toFetch.size() && sent - read <= window / 2) {
                        const QList<int> batch = toFetch.mid(sent, window - (sent - read));
                        // The last batch takes QUIT along: one round trip less.
                        const bool last = pipelined && sent + batch.size() == toFetch.size();
                        sentAll = m_pSession->SendTops(batch, 0, last);
                        if (sentAll) {
                            sent += batch.size();
                            m_nFetched += int(batch.size());
                        }
                    }
                    ++read;
                    const bool fetched = sentAll && read <= sent && ReadMessageHeader(*m_pSession, message);
                    if (!fetched && IsSessionBroken(m_pSession->LastError())) {
                        // A silent or lost server would fail every further fetch.
                        result = Failed(FailureText(false));
                        break;
                    }
                }
                if (m_pLearnt)
                    m_pLearnt->Prepare(m_strRowsAccount, ids.value(n), message.m_strRaw);
                const int row = n - 1;
                const QString shownSize = row < sizes.size() ? FormatSizeKB(sizes[row]) : QString();
                m_rows.AppendRow(message.m_strSubject, message.m_strFrom,
                                 dates.Format(ParseMailDate(message.m_strDate, now)), shownSize,
                                 CMessageItem{n, message.m_strRaw, ids.value(n),
                                              row < sizes.size() ? qint64(sizes[row]) : -1, {}});
                ticked += judge.JudgeRow(m_rows, listed) ? 1 : 0;
                ++listed;
                Drain();
            }
        }
    }
    if (m_bRowsHaveIds && !imap) {
        // A whole listing says which ids are gone; a broken one only adds.
        QHash<QByteArray, QByteArray> blocks;
        for (int row = 0; row < m_rows.RowCount(); ++row) {
            const CMessageItem item = m_rows.RowItem(row);
            if (!item.m_strUid.isEmpty() && !item.m_strHeader.isEmpty())
                blocks.insert(item.m_strUid, item.m_strHeader);
        }
        const QString account = CHeaderCache::AccountKey(server, user);
        if (!result.bFailed && !m_bAborted)
            m_pCache->Replace(account, blocks);
        else
            m_pCache->Add(account, blocks);
    }
    Disconnect();
    m_rows.RowsComplete();
    if (m_bAborted) {
        CFlowResult aborted;
        aborted.nCount = listed;
        aborted.bFailed = true;
        aborted.strSecurity = m_strSecurity;
        return aborted;
    }

    m_host.SetStatusText(kJudging);
    result.nSpam = ticked + ScoreRows();

    // Only a preview that went through purges: a session that broke halfway
    // leaves the user to look first.
    const bool purge = alwaysPurge || settings::ReadInt(settings::kAutoPurge, 0) != 0;
    if (!result.bFailed && purge) {
        const CFlowResult purge = PurgeChecked(server, timeout, user, password);
        if (purge.bFailed)
            result = purge;
        result.nDeleted = purge.nCount;
        if (!purge.strNotice.isEmpty())
            result.strNotice = purge.strNotice;
    }
    result.nCount = listed;
    result.nNew = m_nFetched;
    result.strSecurity = m_strSecurity;
    if (result.bFailed)
        m_host.SetStatusText(result.strFailure);
    return result;
}

CFlowResult CPreviewFlows::ListImap(const CServerAddress& address, int timeout, const QByteArray& user,
                                    const QByteArray& password, const CSpamJudge& judge, int& listed,
                                    int& ticked)
{
    m_strSecurity.clear();
    CImapSession session;
    session.m_nTimeout = timeout;
    QString failure;
    // Login, EXAMINE and the first FETCH go out together where the server
    // allows it: a far server costs one round trip for all three.
    if (!OpenImapAccount(session, address, user, password, m_pCertificatePrompt, failure, true))
        return Failed(failure);
    m_strSecurity = session.TlsProtocol();
    // A preview changes nothing: the mailbox is examined, headers peeked.
    // The first time every header comes in one FETCH; later every message's
    // UID and size first, then only the headers this run has not seen.
    // QRESYNC (RFC 7162) where the server has it: EXAMINE then names the
    // messages removed and changed since the last listing, and a fetch of
    // the UIDs from UIDNEXT on brings what is new, all in one round trip.
    const CImapListing* known = m_pCache->Listing(m_strRowsAccount);
    const bool firstTime = !m_pCache->Knows(m_strRowsAccount);
    m_bResynced = !firstTime && known && known->qresync && known->modSeq > 0 && known->validity > 0;
    session.PipelineEnableQresync();
    if (m_bResynced)
        session.PipelineExamineSince("INBOX", known->validity, known->modSeq);
    else
        session.PipelineSelect("INBOX", true);
    // A UID names a message only together with its UIDVALIDITY: the cache,
    // lessons and records never follow a number the server gave out anew,
    // and a changed UIDVALIDITY simply finds nothing cached. EXAMINE's
    // answer, UIDVALIDITY included, comes before any FETCH answer.
    auto idOf = [&session](quint32 uid) {
        return QByteArray::number(session.Mailbox().UidValidity()) + '.' + QByteArray::number(uid);
    };
    // A message flagged \Deleted is on its way out (our own deletion on a
    // server without UIDPLUS, or another client's): it is no row, so it is
    // never judged, moved or copied twice.
    auto leaving = [](const CImapHeader& message) {
        return std::any_of(message.flags.begin(), message.flags.end(),
                           [](const QByteArray& flag) { return flag.compare("\\Deleted", Qt::CaseInsensitive) == 0; });
    };
    const QDateTime now = QDateTime::currentDateTime();
    CMailDateFormatter dates;
    QHash<QByteArray, QByteArray> blocks;
    // Rows are made as the headers arrive, while the rest is on its way.
    auto addRow = [&](const CImapHeader& message, const QByteArray& header) {
        const QByteArray uid = idOf(message.uid);
        CPop3Message parsed;
        parsed.m_strRaw = header;
        ParseHeader(header, parsed);
        if (m_pLearnt)
            m_pLearnt->Prepare(m_strRowsAccount, uid, header);
        m_rows.AppendRow(parsed.m_strSubject, parsed.m_strFrom, dates.Format(ParseMailDate(parsed.m_strDate, now)),
                         message.size >= 0 ? FormatSizeKB(quint32(qMin<qint64>(message.size, 0xFFFFFFFF))) : QString(),
                         CMessageItem{++listed, header, uid, message.size, {}});
        ticked += judge.JudgeRow(m_rows, listed - 1) ? 1 : 0;
        if (!header.isEmpty())
            blocks.insert(uid, header);
        Drain();
    };
    m_nFetched = 0;
    // Every message on the server as this listing found it, for the next.
    QList<CImapHeader> listing;
    // Rows of messages whose headers are kept, in mailbox order, fetching
    // those that are not, each row made as soon as it can be.
    auto listKnown = [&](QList<CImapHeader> messages) {
        listing = messages;
        messages.removeIf(leaving);
        QList<quint32> missing;
        QList<const QByteArray*> cached;
        for (const CImapHeader& message : messages) {
            cached.append(m_pCache->Find(m_strRowsAccount, idOf(message.uid)));
            if (!cached.last())
                missing.append(message.uid);
        }
        qsizetype next = 0; // the first message without its row yet
        auto rowsUpTo = [&](qsizetype end) {
            for (; next < end; ++next)
                addRow(messages[next], cached[next] ? *cached[next] : QByteArray());
        };
        if (!missing.isEmpty()) {
            QHash<quint32, qsizetype> indexOf;
            for (qsizetype i = 0; i < messages.size(); ++i)
                indexOf.insert(messages[i].uid, i);
            session.LogoutAfterNext();
            const bool fetched = session.FetchHeaders(missing, [&](CImapHeader&& message) {
                const qsizetype at = message.hasHeader ? indexOf.value(message.uid, -1) : -1;
                if (at < next)
                    return; // not asked for, or its row made already
                ++m_nFetched;
                rowsUpTo(at);
                addRow(messages[at], message.header);
                ++next;
            });
            if (!fetched)
                return false;
        }
        rowsUpTo(messages.size());
        return true;
    };
    // Every header in one FETCH, each row made as it comes.
    auto listAll = [&]() {
        session.LogoutAfterNext();
        return session.FetchHeaders({}, [&](CImapHeader&& message) {
            if (!message.hasHeader)
                return;
            ++m_nFetched;
            listing.append(message);
            if (!leaving(message))
                addRow(message, message.header);
        });
    };
    bool ok = true;
    if (firstTime) {
        ok = listAll();
    } else if (m_bResynced) {
        QHash<quint32, QByteArrayList> changed;
        QList<CImapHeader> fresh;
        ok = session.FetchHeaders({}, [&](CImapHeader&& message) {
            if (message.hasHeader)
                fresh.append(std::move(message));
            else
                changed.insert(message.uid, message.flags);
        }, known->uidNext);
        if (ok && session.Mailbox().UidValidity() != known->validity) {
            // Renewed: nothing known holds, and QRESYNC said nothing.
            m_bResynced = false;
            ok = listAll();
        } else if (ok) {
            QList<CImapHeader> messages;
            for (CImapHeader message : known->messages) {
                if (session.Mailbox().WasRemoved(message.uid))
                    continue;
                if (const auto flags = changed.constFind(message.uid); flags != changed.constEnd())
                    message.flags = flags.value();
                messages.append(message);
            }
            for (CImapHeader& message : fresh) {
                ++m_nFetched;
                m_pCache->Add(m_strRowsAccount, {{idOf(message.uid), message.header}});
                message.header.clear();
                messages.append(message);
            }
            ok = listKnown(messages);
        }
    } else if (known && known->uidNext > 0) {
        // Without QRESYNC: every message's UID, size and flags (which tells
        // what is gone and what changed) and the headers of the messages
        // that came since the last listing, in one round trip.
        session.PipelineSizes();
        QList<CImapHeader> messages;
        QList<CImapHeader> fresh;
        ok = session.FetchHeaders({}, [&](CImapHeader&& message) {
            if (message.hasHeader)
                fresh.append(std::move(message));
            else if (message.size >= 0)
                messages.append(std::move(message));
        }, known->uidNext);
        // A server that would not list them all at once is asked the
        // waiting way.
        if (ok && messages.isEmpty() && session.Mailbox().Exists() > 0)
            ok = session.FetchSizes(messages);
        for (const CImapHeader& message : fresh) {
            ++m_nFetched;
            m_pCache->Add(m_strRowsAccount, {{idOf(message.uid), message.header}});
        }
        ok = ok && listKnown(messages);
    } else {
        QList<CImapHeader> messages;
        ok = session.FetchSizes(messages) && listKnown(messages);
    }
    if (!ok) {
        // A server that lists QRESYNC and then refuses it is asked the
        // plain way next time rather than failing for good.
        if (m_bResynced)
            m_pCache->ForgetListing(m_strRowsAccount);
        return Failed(ImapFailure(session));
    }
    CImapListing found;
    found.validity = session.Mailbox().UidValidity();
    found.modSeq = session.Mailbox().HighestModSeq();
    found.qresync = session.Capabilities().bQresync;
    for (const CImapHeader& message : listing)
        found.uidNext = qMax(found.uidNext, message.uid + 1);
    found.uidNext = qMax(found.uidNext, session.Mailbox().UidNext());
    found.messages = std::move(listing);
    m_pCache->SetListing(m_strRowsAccount, std::move(found));
    session.Close();
    // The whole listing: ids gone from the server leave the cache.
    m_pCache->Replace(m_strRowsAccount, blocks);
    m_bRowsHaveIds = true;
    // What the server wants the user to read ([ALERT], RFC 9051 7.1), as
    // it stands: a mailbox near its quota, a password about to expire.
    CFlowResult result;
    result.strNotice = session.Mailbox().Alerts().join(u' ');
    return result;
}

CFlowResult CPreviewFlows::DeleteImap(const CServerAddress& address, const QString& server, int timeout,
                                      const QByteArray& user, const QByteArray& password, bool announce)
{
    // What the user decided, as the rows stood: a lesson once it is final.
    QList<CMessageItem> items;
    QList<bool> ticked;
    for (int row = 0; announce && m_pLearnt && m_pLearnt->IsEnabled() && row < m_rows.RowCount(); ++row) {
        items.append(m_rows.RowItem(row));
        ticked.append(m_rows.IsRowTicked(row));
    }
    auto fail = [&](const QString& text) {
        CFlowResult result = Failed(text);
        result.strSecurity = m_strSecurity;
        m_host.SetStatusText(text);
        return result;
    };
    m_strSecurity.clear();
    CImapSession session;
    session.m_nTimeout = timeout;
    QString failure;
    if (!OpenImapAccount(session, address, user, password, announce ? m_pCertificatePrompt : nullptr, failure))
        return fail(failure);
    m_strSecurity = session.TlsProtocol();
    if (announce)
        m_host.SetStatusText(kDeleting);
    if (!session.Select("INBOX", false))
        return fail(session.Error());

    // Each ticked row by its UID; a UID counts only under the UIDVALIDITY
    // it was listed with: after a renewal it may name another message.
    const QByteArray validity = QByteArray::number(session.Mailbox().UidValidity()) + '.';
    struct ImapStep
    {
        int row;
        quint32 uid;
        bool present = false; // the server still has it
        bool going = false;   // recorded, with its copy when one is kept
        qint64 recordId = 0;
        bool accepted = false; // the server took it out of the inbox
    };
    QList<ImapStep> steps;
    bool renewed = false;
    for (int row = FindNextChecked(0); row >= 0; row = FindNextChecked(row + 1)) {
        const QByteArray id = m_rows.RowItem(row).m_strUid;
        bool ok = false;
        const quint32 uid = id.startsWith(validity) ? id.mid(validity.size()).toUInt(&ok) : 0;
        if (ok && uid > 0)
            steps.append({row, uid});
        else
            renewed = true;
    }
    if (steps.isEmpty()) {
        session.Logout();
        return fail(renewed ? kImapRenewed : kNoAnswer);
    }
    QList<quint32> uids;
    for (const ImapStep& step : steps)
        uids.append(step.uid);
    // Which of them the server still has, and how large they are now.
    QList<CImapHeader> present;
    if (!session.FetchSizes(present, uids))
        return fail(session.Error());
    QHash<quint32, qint64> sizeOf;
    for (const CImapHeader& message : present)
        sizeOf.insert(message.uid, message.size);
    for (ImapStep& step : steps) {
        step.present = sizeOf.contains(step.uid);
        step.going = step.present;
    }

    // Where the spam goes. A folder that is missing is created only when
    // the user says so, and only when the user is there to say it.
    CImapFolder target;
    const bool move = address.spamAction != ImapSpamAction::Delete;
    if (move) {
        CImapFolders folders;
        if (!session.FindFolders(folders))
            return fail(session.Error());
        const bool junk = address.spamAction == ImapSpamAction::Junk;
        target = junk ? folders.junk : folders.trash;
        const QString shown = junk ? kImapJunkShown : kImapTrashShown;
        if (target.IsEmpty()) {
            const QByteArray name = junk ? "Junk" : "Trash";
            if (!announce
                || !m_prompts.AskYesNo(kImapAskFolder.arg(shown, QString::fromLatin1(name)), kImapAskFolderCaption,
                                       IPrompts::Icon::Question)) {
                session.Logout();
                return fail(kImapNoFolder.arg(shown));
            }
            if (!session.CreateFolder(name, junk ? "\\Junk" : "\\Trash"))
                return fail(session.Error());
            target = {name, QString::fromLatin1(name)};
        }
    }

    CFlowResult result;
    // Nothing leaves the inbox that is not first recorded, with its copy.
    if (m_pRecord) {
        auto refuse = [&](const QString& why) {
            session.Logout();
            return fail(kNoRecord.arg(why));
        };
        if (!m_pRecord->IsOpen())
            return refuse(m_pRecord->Problem());
        m_pRecord->Prune(QDateTime::currentDateTime());
        const bool keepCopies = settings::ReadInt(settings::kKeepCopies, 1) != 0;
        QList<quint32> toFetch;
        for (const ImapStep& step : steps) {
            if (keepCopies && step.present && sizeOf.value(step.uid) <= CDeletionRecord::kMaxCopyBytes)
                toFetch.append(step.uid);
        }
        QHash<quint32, QByteArray> copies;
        for (qsizetype from = 0; from < toFetch.size(); from += kCopyBatch) {
            QHash<quint32, QByteArray> batch;
            if (!session.FetchMessages(toFetch.mid(from, kCopyBatch), batch))
                return fail(session.Error());
            copies.insert(batch);
            Drain();
        }
        if (!m_pRecord->Begin())
            return refuse(m_pRecord->LastError());
        const QDateTime now = QDateTime::currentDateTime();
        int notKept = 0;
        for (ImapStep& step : steps) {
            if (!step.present)
                continue;
            CDeletionEntry entry = RecordEntry(step.row, server, now);
            entry.size = sizeOf.value(step.uid, entry.size);
            if (move) {
                entry.folder = target.name;
                entry.folderShown = target.shown;
                for (const auto& field : HeaderFields(m_rows.RowItem(step.row).m_strHeader)) {
                    if (field.first.compare("Message-ID", Qt::CaseInsensitive) == 0) {
                        entry.messageId = field.second.trimmed().left(998);
                        break;
                    }
                }
            }
            QByteArray copy;
            if (keepCopies && entry.size > CDeletionRecord::kMaxCopyBytes) {
                entry.copy = CDeletionEntry::Copy::TooLarge;
            } else if (keepCopies) {
                if (!copies.contains(step.uid)) {
                    // Without its copy the message stays where it is this time.
                    step.going = false;
                    ++notKept;
                    continue;
                }
                copy = copies.take(step.uid);
            }
            if (!AddToRecord(entry, copy))
                return refuse(m_pRecord->LastError());
            step.recordId = entry.id;
        }
        if (!m_pRecord->Commit())
            return refuse(m_pRecord->LastError());
        if (notKept > 0)
            result.strNotice = kNotKept.arg(notKept);
    }

    // One command for all of them (split only where lines grow long).
    QList<quint32> going;
    for (const ImapStep& step : steps) {
        if (step.going)
            going.append(step.uid);
    }
    bool expunged = true;
    CImapCopied copied;
    QList<quint32> doneUids;
    bool done = going.isEmpty();
    if (!done && !m_bAborted) {
        done = move ? session.MoveMessages(going, target.name, doneUids, copied, expunged)
                    : session.DeleteMessages(going, doneUids, expunged);
    }
    const QSet<quint32> taken(doneUids.begin(), doneUids.end());
    const QString sessionError = session.Error();
    session.Logout();
    int deleted = 0;
    QList<Step> settled;
    for (ImapStep& step : steps) {
        step.accepted = step.going && taken.contains(step.uid);
        if (step.accepted) {
            ++deleted;
            if (m_pRecord && step.recordId > 0 && copied.uidOf.contains(step.uid)) {
                m_pRecord->SetFolderUid(step.recordId, QByteArray::number(copied.validity) + '.'
                                                           + QByteArray::number(copied.uidOf.value(step.uid)));
            }
        }
        settled.append({step.row, 1, step.recordId, step.accepted});
    }
    // The server's tagged OK is its word that they are out of the inbox;
    // entries of messages still there leave the record.
    SettleRecord(settled, true);
    // The rows leave: those taken out, and those the server no longer had.
    for (qsizetype i = steps.size() - 1; i >= 0; --i) {
        if (steps[i].accepted || !steps[i].present)
            m_rows.DeleteRow(steps[i].row);
    }
    if (!done) {
        const QString why = m_bAborted ? QString() : sessionError;
        CFlowResult failed = fail(why.isEmpty() ? kNoAnswer : why);
        failed.strNotice = result.strNotice;
        failed.nCount = deleted;
        return failed;
    }
    if (!expunged && deleted > 0)
        result.strNotice = kImapOnlyFlagged.arg(deleted);
    if (!items.isEmpty())
        LearnFromDeletion(items, ticked, settled);
    result.nCount = deleted;
    result.strSecurity = m_strSecurity;
    return result;
}

CFlowResult CPreviewFlows::PurgeChecked(const QString& server, int timeout, const QByteArray& user,
                                        const QByteArray& password)
{
    return DeleteTicked(server, timeout, user, password, false);
}

CFlowResult CPreviewFlows::DeleteChecked(const QString& server, int timeout, const QByteArray& user,
                                         const QByteArray& password)
{
    if (FindFirstChecked() < 0)
        return {};
    if (!m_prompts.AskYesNo(kDeleteQuestion, kDeleteCaption, IPrompts::Icon::Question))
        return {};
    return DeleteTicked(server, timeout, user, password, true);
}

int CPreviewFlows::ScoreRows()
{
    if (!m_pLearnt || !m_pLearnt->IsEnabled())
        return 0;
    int ticked = 0;
    const bool ready = m_pLearnt->IsReady();
    for (int row = 0; row < m_rows.RowCount(); ++row) {
        const CMessageItem item = m_rows.RowItem(row);
        if (item.m_strHeader.isEmpty())
            continue;
        CSpamVerdict verdict = item.m_verdict;
        verdict.score = m_pLearnt->Score(m_strRowsAccount, item.m_strUid, item.m_strHeader);
        // The lists come first: a safe sender is never ticked, a listed one
        // always is.
        const bool learntSpam = ready && verdict.list == SpamList::None && verdict.score >= CLearntJudge::kTickScore;
        if (learntSpam)
            verdict.list = SpamList::Learnt;
        m_rows.SetRowVerdict(row, verdict);
        if (learntSpam) {
            m_rows.TickRow(row);
            ++ticked;
        }
        Drain();
    }
    return ticked;
}

void CPreviewFlows::LearnFromDeletion(const QList<CMessageItem>& items, const QList<bool>& ticked,
                                      const QList<Step>& steps)
{
    QList<CLearntJudge::Decision> decisions;
    for (const Step& step : steps) {
        if (step.accepted && step.row < items.size())
            decisions.append({m_strRowsAccount, items[step.row].m_strUid, items[step.row].m_strHeader, true});
    }
    if (decisions.isEmpty())
        return; // nothing was deleted: the unticked rows prove nothing
    for (int row = 0; row < items.size(); ++row) {
        if (!ticked[row])
            decisions.append({m_strRowsAccount, items[row].m_strUid, items[row].m_strHeader, false});
    }
    m_pLearnt->Teach(decisions);
}

QList<CPreviewFlows::Step> CPreviewFlows::PlanDeletion(bool byId, const QHash<QByteArray, int>& numberOf) const
{
    QList<Step> steps;
    for (int row = FindNextChecked(0); row >= 0; row = FindNextChecked(row + 1)) {
        const CMessageItem item = m_rows.RowItem(row);
        if (!byId)
            steps.append({row, item.m_nMsgNum});
        else if (!item.m_strUid.isEmpty()) // listed without an id: no safe way to find it
            steps.append({row, numberOf.value(item.m_strUid, 0)});
    }
    return steps;
}

bool CPreviewFlows::RecordDeletion(QList<Step>& steps, const QString& server, CFlowResult& result)
{
    if (!m_pRecord)
        return true;
    auto refuse = [&](const QString& why) {
        result = Failed(kNoRecord.arg(why));
        return false;
    };
    if (!m_pRecord->IsOpen())
        return refuse(m_pRecord->Problem());
    // A program that runs for weeks forgets old entries as it goes.
    m_pRecord->Prune(QDateTime::currentDateTime());
    if (!m_pRecord->Begin())
        return refuse(m_pRecord->LastError());
    const bool keepCopies = settings::ReadInt(settings::kKeepCopies, 1) != 0;
    const QDateTime now = QDateTime::currentDateTime();
    // The messages to fetch whole, in the order of the steps; a server that
    // pipelines gets their RETRs in batches.
    QList<std::pair<int, qint64>> toFetch; // number, listed size (-1: unknown)
    for (const Step& step : steps) {
        const qint64 size = step.number > 0 ? m_rows.RowItem(step.row).m_nSize : 0;
        if (keepCopies && step.number > 0 && size <= CDeletionRecord::kMaxCopyBytes)
            toFetch.append({step.number, size});
    }
    const bool pipelined = m_pSession->Capabilities().bPipelining;
    qsizetype sent = 0;
    qsizetype read = 0;
    auto sendNextBatch = [&]() {
        QList<int> batch;
        qint64 bytes = 0;
        for (qsizetype i = sent; i < toFetch.size() && (batch.isEmpty() || pipelined); ++i) {
            if (batch.size() >= kCopyBatch || (!batch.isEmpty() && bytes >= kCopyBatchBytes))
                break;
            batch.append(toFetch[i].first);
            bytes += toFetch[i].second >= 0 ? toFetch[i].second : CDeletionRecord::kMaxCopyBytes;
        }
        sent += batch.size();
        return m_pSession->SendRetrs(batch);
    };
    int notKept = 0;
    for (Step& step : steps) {
        if (step.number <= 0)
            continue;
        const CMessageItem item = m_rows.RowItem(step.row);
        CDeletionEntry entry = RecordEntry(step.row, server, now);
        QByteArray copy;
        if (keepCopies && item.m_nSize > CDeletionRecord::kMaxCopyBytes) {
            entry.copy = CDeletionEntry::Copy::TooLarge;
        } else if (keepCopies) {
            // The next batch goes out once the last one has been read.
            bool fetched = read < sent || sendNextBatch();
            if (fetched) {
                ++read;
                fetched = m_pSession->ReadRetr(copy);
            }
            if (!fetched) {
                if (IsSessionBroken(m_pSession->LastError())) {
                    m_pRecord->Rollback();
                    result = Failed(kNoAnswer);
                    return false;
                }
                // Without its copy the message stays on the server this time.
                step.number = -1;
                ++notKept;
                continue;
            }
        }
        if (!AddToRecord(entry, copy))
            return refuse(m_pRecord->LastError());
        step.recordId = entry.id;
        Drain();
    }
    if (!m_pRecord->Commit())
        return refuse(m_pRecord->LastError());
    if (notKept > 0)
        result.strNotice = kNotKept.arg(notKept);
    return true;
}

bool CPreviewFlows::AddToRecord(CDeletionEntry& entry, QByteArray copy)
{
    // A message that turned out larger than its listed size is not kept.
    if (copy.size() > CDeletionRecord::kMaxCopyBytes) {
        copy.clear();
        entry.copy = CDeletionEntry::Copy::TooLarge;
    }
    if (m_pRecord->Add(entry, copy))
        return true;
    m_pRecord->Rollback();
    return false;
}

CDeletionEntry CPreviewFlows::RecordEntry(int row, const QString& server, const QDateTime& now) const
{
    const CMessageItem item = m_rows.RowItem(row);
    CPop3Message header;
    ParseHeader(item.m_strHeader, header);
    CDeletionEntry entry;
    entry.time = now;
    entry.account = m_strAccountName;
    entry.server = server;
    entry.uid = item.m_strUid;
    entry.subject = m_rows.RowSubject(row);
    entry.sender = m_rows.RowSender(row);
    entry.date = FormatMailDate(ParseMailDate(header.m_strDate, now));
    entry.size = item.m_nSize;
    entry.reason = item.m_verdict.IsSpam() ? VerdictText(item.m_verdict) : kTickedByUser;
    return entry;
}

void CPreviewFlows::SettleRecord(const QList<Step>& steps, bool confirmed)
{
    if (!m_pRecord)
        return;
    QList<qint64> deleted;
    QList<qint64> kept;
    for (const Step& step : steps) {
        if (step.recordId > 0)
            (step.accepted ? deleted : kept).append(step.recordId);
    }
    using State = CDeletionEntry::State;
    m_pRecord->SetState(deleted, confirmed ? State::Confirmed : State::Unconfirmed);
    m_pRecord->Remove(kept);
}

int CPreviewFlows::DeletePipelined(QList<Step>& steps, CFlowResult& result)
{
    int deleted = 0;
    int removed = 0;       // rows taken out so far: a step's row is now row - removed
    QList<int> confirmed;  // numbers the server accepted for deletion
    auto takeRow = [&](const Step& step) {
        m_rows.DeleteRow(step.row - removed);
        ++removed;
        Drain();
    };
    qsizetype next = 0;
    while (next < steps.size() && !result.bFailed && !m_bAborted) {
        // One batch: up to a window of DELE commands in one write. A batch
        // is read to its end even when the user stops meanwhile, so the list
        // shows exactly what QUIT will make final.
        QList<int> numbers;
        qsizetype end = next;
        for (; end < steps.size() && numbers.size() < kPipelineWindow; ++end) {
            if (steps[end].number > 0)
                numbers.append(steps[end].number);
        }
        if (!numbers.isEmpty() && !m_pSession->SendDeles(numbers)) {
            result = Failed(kNoAnswer);
            break;
        }
        qsizetype refused = -1;
        bool acceptedAfterRefusal = false;
        for (qsizetype i = next; i < end; ++i) {
            Step& step = steps[i];
            if (step.number < 0)
                continue;
            if (step.number == 0) {
                if (refused < 0)
                    takeRow(step);
                continue;
            }
            const bool accepted = m_pSession->ReadStatus();
            if (!accepted && IsSessionBroken(m_pSession->LastError())) {
                result = Failed(kNoAnswer);
                break;
            }
            if (refused >= 0) {
                acceptedAfterRefusal = acceptedAfterRefusal || accepted;
            } else if (!accepted) {
                refused = i;
            } else {
                confirmed.append(step.number);
                step.accepted = true;
                ++deleted;
                takeRow(step);
            }
        }
        if (result.bFailed)
            break;
        if (refused >= 0) {
            // One at a time, deleting would have stopped at the refusal; the
            // server has marked messages after it too. Take every mark back
            // and mark again only what came before.
            if (acceptedAfterRefusal) {
                bool again = m_pSession->Rset() && m_pSession->SendDeles(confirmed);
                for (qsizetype i = 0; again && i < confirmed.size(); ++i)
                    again = m_pSession->ReadStatus();
                if (!again) {
                    m_pSession->Rset(); // delete nothing rather than the wrong ones
                    result = Failed(kNoAnswer);
                    deleted = 0;
                    for (Step& step : steps)
                        step.accepted = false;
                }
            }
            break;
        }
        next = end;
    }
    return deleted;
}

int CPreviewFlows::DeleteOneByOne(QList<Step>& steps, CFlowResult& result)
{
    int deleted = 0;
    int removed = 0; // rows taken out so far: a step's row is now row - removed
    for (Step& step : steps) {
        if (result.bFailed || m_bAborted)
            break;
        if (step.number < 0)
            continue;
        if (step.number > 0) {
            if (!m_pSession->Dele(step.number)) {
                if (IsSessionBroken(m_pSession->LastError()))
                    result = Failed(kNoAnswer);
                break;
            }
            step.accepted = true;
            ++deleted;
        }
        // Deleted now, or already gone from the server: the row leaves.
        m_rows.DeleteRow(step.row - removed);
        ++removed;
        Drain();
    }
    return deleted;
}

CFlowResult CPreviewFlows::DeleteTicked(const QString& server, int timeout, const QByteArray& user,
                                        const QByteArray& password, bool announce)
{
    if (FindFirstChecked() < 0)
        return {};
    // Reached from a preview only when it was not aborted.
    m_bAborted = false;
    if (CServerAddress address; ParseServerText(server, address) && address.protocol == MailProtocol::Imap)
        return DeleteImap(address, server, timeout, user, password, announce);

    CFlowResult result;
    int deleted = 0;
    QList<Step> steps;
    // What the user decided, as the rows stood: a lesson once it is final.
    QList<CMessageItem> items;
    QList<bool> ticked;
    if (announce && m_pLearnt && m_pLearnt->IsEnabled()) {
        for (int row = 0; row < m_rows.RowCount(); ++row) {
            items.append(m_rows.RowItem(row));
            ticked.append(m_rows.IsRowTicked(row));
        }
    }
    if (!Connect(server, timeout, user, password)) {
        result = Failed(FailureText(true));
    } else {
        if (announce)
            m_host.SetStatusText(kDeleting);

        // Numbers change between sessions when another program takes or
        // deletes mail; the unique ids do not. When the server gave ids for
        // the listing, map each listed id onto this session's number; which
        // rows are ticked does not change that.
        const bool byId = m_bRowsHaveIds;
        QHash<QByteArray, int> numberOf;
        if (byId) {
            QMap<int, QByteArray> ids;
            if (!m_pSession->Uidl(ids))
                result = Failed(kNoAnswer); // cannot tell which message is which: delete nothing
            for (auto it = ids.begin(); it != ids.end(); ++it)
                numberOf.insert(it.value(), it.key());
        }
        if (!result.bFailed) {
            steps = PlanDeletion(byId, numberOf);
            // Nothing is deleted that is not first recorded, with its copy.
            if (RecordDeletion(steps, server, result) && !m_bAborted) {
                deleted = m_pSession->Capabilities().bPipelining ? DeletePipelined(steps, result)
                                                                   : DeleteOneByOne(steps, result);
            }
        }
    }
    // QUIT makes the deletions final; unconfirmed, none of them may have happened.
    const bool confirmed = Disconnect();
    SettleRecord(steps, confirmed);
    if (deleted > 0 && !confirmed && !result.bFailed)
        result = Failed(kNoAnswer);
    if (confirmed && !items.isEmpty())
        LearnFromDeletion(items, ticked, steps);
    result.nCount = deleted;
    result.strSecurity = m_strSecurity;
    if (result.bFailed && !m_bAborted)
        m_host.SetStatusText(result.strFailure);
    return result;
}
