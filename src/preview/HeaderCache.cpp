/*
 * Keeps header blocks for each account by uid, with a running byte total that every keep, replace
 * and removal adjusts. Keep enforces both caps for a single block. Replace drops the account's old
 * blocks first, then keeps the new set whole or block by block. Add merges blocks without dropping
 * any. IMAP listings are stored in a separate map, with their headers stripped.
 */
#include "preview/HeaderCache.h"

#include <algorithm>

namespace {

// Counts key plus value bytes, which is the same cost Keep charges for each entry.
qsizetype BytesOf(const QHash<QByteArray, QByteArray>& blocks)
{
    qsizetype bytes = 0;
    for (auto it = blocks.begin(); it != blocks.end(); ++it)
        bytes += it.key().size() + it.value().size();
    return bytes;
}

} // namespace

// For example, user "ab" becomes "6162", so a newline inside a user name cannot forge another
// account's key.
QString CHeaderCache::AccountKey(const QString& server, const QByteArray& user)
{
    // Hex keeps any byte of the user name apart from the separator.
    return server + u'\n' + QString::fromLatin1(user.toHex());
}

const QByteArray* CHeaderCache::Find(const QString& account, const QByteArray& uid) const
{
    const auto mailbox = m_accounts.constFind(account);
    if (mailbox == m_accounts.constEnd())
        return nullptr;
    const auto block = mailbox->constFind(uid);
    return block == mailbox->constEnd() ? nullptr : &block.value();
}

bool CHeaderCache::Keep(QHash<QByteArray, QByteArray>& into, const QByteArray& uid, const QByteArray& block)
{
    // The total cap is checked before any old block for the same uid is subtracted.
    const qsizetype bytes = uid.size() + block.size();
    if (block.size() > kMaxBlockBytes || m_nTotalBytes + bytes > kMaxTotalBytes)
        return false;
    const auto old = into.constFind(uid);
    // A uid that is already kept gives back its old cost, so the total never counts it twice.
    if (old != into.constEnd())
        m_nTotalBytes -= uid.size() + old->size();
    into.insert(uid, block);
    m_nTotalBytes += bytes;
    return true;
}

void CHeaderCache::Replace(const QString& account, QHash<QByteArray, QByteArray> blocks)
{
    auto mailbox = m_accounts.find(account);
    if (mailbox != m_accounts.end()) {
        // The account's old blocks go first, so ids that are gone from the server leave, and their
        // bytes make room under the cap.
        m_nTotalBytes -= BytesOf(*mailbox);
        m_accounts.erase(mailbox);
    }
    // A listing that fits whole is kept as it came, not copied block by block.
    const qsizetype bytes = BytesOf(blocks);
    // The set fits whole when the total after removal plus its bytes stays within 64 MiB and no
    // block exceeds 64 KiB.
    const bool fits = m_nTotalBytes + bytes <= kMaxTotalBytes
        && std::none_of(blocks.cbegin(), blocks.cend(), [](const QByteArray& block) { return block.size() > kMaxBlockBytes; });
    if (fits) {
        m_nTotalBytes += bytes;
        // An empty set leaves no entry for the account, so Knows reports false.
        if (!blocks.isEmpty())
            m_accounts.insert(account, std::move(blocks));
        return;
    }
    QHash<QByteArray, QByteArray> kept;
    // Otherwise blocks are kept in the hash's iteration order until a block would pass the cap.
    for (auto it = blocks.begin(); it != blocks.end(); ++it)
        Keep(kept, it.key(), it.value());
    if (!kept.isEmpty())
        m_accounts.insert(account, kept);
}

void CHeaderCache::Add(const QString& account, const QHash<QByteArray, QByteArray>& blocks)
{
    // operator[] creates an empty mailbox when none exists; Knows still reports false while it
    // stays empty.
    QHash<QByteArray, QByteArray>& mailbox = m_accounts[account];
    for (auto it = blocks.begin(); it != blocks.end(); ++it)
        Keep(mailbox, it.key(), it.value());
}

void CHeaderCache::Remove(const QString& account, const QByteArray& uid)
{
    const auto mailbox = m_accounts.find(account);
    if (mailbox == m_accounts.end())
        return;
    const auto block = mailbox->constFind(uid);
    if (block == mailbox->constEnd())
        return;
    // The bytes are subtracted before erase(), because the iterator is not valid afterwards.
    m_nTotalBytes -= uid.size() + block->size();
    mailbox->erase(block);
}

const CImapListing* CHeaderCache::Listing(const QString& account) const
{
    const auto found = m_listings.constFind(account);
    return found == m_listings.constEnd() ? nullptr : &found.value();
}

void CHeaderCache::SetListing(const QString& account, CImapListing listing)
{
    // The bound on messages a mailbox state tracks bounds this too.
    if (listing.messages.size() > CImapMailboxState::kMaxTracked)
        return;
    for (CImapHeader& message : listing.messages)
        message.header.clear(); // the blocks live in the cache proper, bounded
    // A new listing replaces any earlier one for the account.
    m_listings.insert(account, std::move(listing));
}
