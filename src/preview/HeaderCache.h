#pragma once

#include "imap/ImapSession.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// What an IMAP listing found, to resynchronise from (RFC 7162): the
// mailbox's UIDVALIDITY, HIGHESTMODSEQ and UIDNEXT then, every message's
// UID, size and flags (no header), and whether the server had QRESYNC.
struct CImapListing
{
    quint32 validity = 0;
    quint64 modSeq = 0;
    quint32 uidNext = 0;
    bool qresync = false;
    QList<CImapHeader> messages;
};

// The header blocks fetched in this run of the program, for each account by
// the messages' unique ids (UIDL), so that a later preview of the same
// mailbox fetches only what it has not seen. Nothing is kept on disk.
//
// Bounds: blocks over kMaxBlockBytes are not kept (they are fetched again),
// and all accounts together keep at most kMaxTotalBytes of blocks; past it a
// listing keeps only its first blocks.
class CHeaderCache
{
public:
    static constexpr qsizetype kMaxBlockBytes = 64 * 1024;
    static constexpr qsizetype kMaxTotalBytes = 64 * 1024 * 1024;

    // Who a mailbox belongs to: the server text and the user name.
    static QString AccountKey(const QString& server, const QByteArray& user);

    // The block kept for this id, or null.
    const QByteArray* Find(const QString& account, const QByteArray& uid) const;
    // After a whole listing: the account keeps exactly these blocks, so ids
    // that vanished from the server leave.
    void Replace(const QString& account, QHash<QByteArray, QByteArray> blocks);
    // After a listing that broke off: these blocks are added, nothing leaves.
    void Add(const QString& account, const QHash<QByteArray, QByteArray>& blocks);
    void Remove(const QString& account, const QByteArray& uid);
    // Whether anything is kept for the account.
    bool Knows(const QString& account) const { return !m_accounts.value(account).isEmpty(); }
    // The last whole IMAP listing of the account, or null.
    const CImapListing* Listing(const QString& account) const;
    void SetListing(const QString& account, CImapListing listing);
    void ForgetListing(const QString& account) { m_listings.remove(account); }

    qsizetype TotalBytes() const { return m_nTotalBytes; }

private:
    bool Keep(QHash<QByteArray, QByteArray>& into, const QByteArray& uid, const QByteArray& block);

    QHash<QString, QHash<QByteArray, QByteArray>> m_accounts;
    QHash<QString, CImapListing> m_listings;
    qsizetype m_nTotalBytes = 0;
};
