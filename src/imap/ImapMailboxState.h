#pragma once

#include "imap/ImapReplyReader.h"

#include <QByteArrayList>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// What the server has said of the selected mailbox, kept up to date from
// every response, whenever it comes (RFC 9051, section 7: untagged
// responses may arrive at any time, inside any command): how many messages
// there are, which UID each message number stands for as far as FETCH
// responses told, what EXPUNGE and VANISHED took away, UIDVALIDITY,
// UIDNEXT, HIGHESTMODSEQ, the flags, whether the mailbox is read-only, the
// texts the server wants shown ([ALERT]) and whether it said BYE.
//
// Message numbers shift down at every EXPUNGE. They are kept in an array of
// slots with a Fenwick tree over the slots still present, so that finding
// message n, or expunging it, costs O(log n) however many expunges a server
// sends.
class CImapMailboxState
{
public:
    // Messages tracked at most; a server announcing more is believed for
    // the count but only the first ones are kept.
    static constexpr qint64 kMaxTracked = 1000000;
    // Ranges of removed UIDs kept from VANISHED answers.
    static constexpr qsizetype kMaxRanges = 100000;

    void Apply(const CImapResponse& response);

    qint64 Exists() const { return m_nExists; }
    quint32 UidValidity() const { return m_nUidValidity; }
    quint32 UidNext() const { return m_nUidNext; }
    quint64 HighestModSeq() const { return m_nHighestModSeq; }
    bool IsReadOnly() const { return m_bReadOnly; }
    const QByteArrayList& Flags() const { return m_flags; }
    const QByteArrayList& PermanentFlags() const { return m_permanentFlags; }
    // The UID of message number `number` (from 1), or 0 when not known.
    quint32 UidOf(qint64 number) const;
    // UIDs the server said are gone: those this session knew, and the
    // ranges of VANISHED answers (with EARLIER: gone before the session).
    const QSet<quint32>& Removed() const { return m_removed; }
    const QList<QPair<quint32, quint32>>& RemovedRanges() const;
    bool WasRemoved(quint32 uid) const;
    const QStringList& Alerts() const { return m_alerts; }
    bool SaidBye() const { return m_bBye; }
    const QString& ByeText() const { return m_strBye; }
    // The server broke the rules of message numbers (an EXPUNGE or FETCH of
    // a message that does not exist); the session should end.
    const QString& Problem() const { return m_strProblem; }

private:
    void Grow(qint64 exists);
    // The slot of message `number`, or -1.
    qsizetype SlotOf(qint64 number) const;
    void FenwickAdd(qsizetype slot, int delta);
    void Expunge(qint64 number);
    void Vanish(const QByteArray& set, bool earlier);
    void ApplyCode(const QByteArray& code, const QByteArray& args, const QByteArray& text);

    qint64 m_nExists = 0;
    quint32 m_nUidValidity = 0;
    quint32 m_nUidNext = 0;
    quint64 m_nHighestModSeq = 0;
    bool m_bReadOnly = false;
    QByteArrayList m_flags;
    QByteArrayList m_permanentFlags;
    QList<quint32> m_uids;   // by slot; 0: not known
    QList<int> m_tree;       // Fenwick tree over present slots, 1-based
    qint64 m_nPresent = 0;   // slots present
    QHash<quint32, qsizetype> m_slotOfUid;
    QSet<quint32> m_removed;
    QList<QPair<quint32, quint32>> m_removedRanges;
    QStringList m_alerts;
    bool m_bBye = false;
    QString m_strBye;
    QString m_strProblem;
};
