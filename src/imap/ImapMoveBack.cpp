/*
 * Reconnects to an IMAP account, selects the folder a deletion entry names, finds the message
 * there and moves it to INBOX, returning an empty string on success or a text for the user.
 */
#include "imap/ImapMoveBack.h"

#include "data/DeletionRecord.h"
#include "imap/ImapConnect.h"
#include "imap/ImapSession.h"
#include "pop3/ServerAddress.h"

QString MoveBackToInbox(const CDeletionEntry& entry, const QString& server, int timeout, const QByteArray& user,
                        const QByteArray& password, ICertificatePrompt* prompt)
{
    CServerAddress address;
    QString problem;
    if (!ParseServerText(server, address, &problem))
        return problem;
    if (address.protocol != MailProtocol::Imap || !entry.WasMoved())
        return movebacktext::kNotImap;
    CImapSession session;
    session.m_nTimeout = timeout;
    if (!OpenImapAccount(session, address, user, password, prompt, problem))
        return problem;
    if (!session.Select(entry.folder, false))
        return session.Error();

    // The UID the server gave it in the folder names it only while the
    // folder's UIDVALIDITY is the same; then the Message-ID has to do.
    quint32 uid = 0;
    // folderUid is read as UIDVALIDITY, a dot, then the UID: with UIDVALIDITY 1234, "1234.56"
    // gives 56, while the dot keeps "12345.6" from matching. The UID is used only if fetching its
    // size returns the message.
    const QByteArray validity = QByteArray::number(session.Mailbox().UidValidity()) + '.';
    if (entry.folderUid.startsWith(validity)) {
        bool ok = false;
        const quint32 said = entry.folderUid.mid(validity.size()).toUInt(&ok);
        QList<CImapHeader> there;
        if (ok && said > 0 && session.FetchSizes(there, {said}) && !there.isEmpty())
            uid = said;
    }
    if (uid == 0 && !entry.messageId.isEmpty()) {
        QList<quint32> found;
        if (!session.SearchHeader("Message-ID", entry.messageId, found))
            return session.Error();
        if (!found.isEmpty())
            uid = found.last(); // the latest, should a copy have come twice
    }
    if (uid == 0) {
        session.Logout();
        return movebacktext::kNotFound.arg(entry.folderShown);
    }
    QList<quint32> done;
    CImapCopied copied;
    bool expunged = false;
    // A move reporting no UID done counts as not found unless the session has an error to show.
    if (!session.MoveMessages({uid}, "INBOX", done, copied, expunged) || done.isEmpty())
        return session.Error().isEmpty() ? movebacktext::kNotFound.arg(entry.folderShown) : session.Error();
    session.Logout();
    return {};
}
