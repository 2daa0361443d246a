/*
 * Folds every IMAP response for the selected mailbox into counts, response codes and a map between
 * message numbers and UIDs. Apply sorts each response: status codes go through ApplyCode, EXISTS
 * grows the slot array, EXPUNGE and VANISHED mark slots absent, and FETCH records UIDs. Slots are
 * never reused or shifted. A Fenwick tree in m_tree counts the slots still present, and SlotOf
 * descends it to turn a message number into a slot. m_uids, m_tree, m_slotOfUid and m_nPresent are
 * changed together at each step.
 */
#include "imap/ImapMailboxState.h"

namespace {

// Accepts only 1 to 4294967295; for "0" or "4294967296" *ok turns false and the truncated value
// returned is not to be used.
quint32 ToUid(const QByteArray& text, bool* ok)
{
    const qulonglong value = text.toULongLong(ok);
    if (*ok && (value == 0 || value > 0xFFFFFFFFull))
        *ok = false;
    return quint32(value);
}

// The flags of "(\Answered \Seen)" or of a parsed list.
QByteArrayList FlagsOf(QByteArray text)
{
    text = text.trimmed();
    if (text.startsWith('('))
        text = text.mid(1);
    if (text.endsWith(')'))
        text.chop(1);
    text = text.simplified();
    // Splitting an empty array would give one empty flag, so "()" yields no flags; "(\Answered
    // \Seen)" yields two, once simplified() has merged the spaces.
    return text.isEmpty() ? QByteArrayList() : text.split(' ');
}

QByteArrayList FlagsOf(const CImapValue& list)
{
    QByteArrayList flags;
    for (const CImapValue& item : list.items)
        flags << item.text;
    return flags;
}

// The lowest set bit, e.g. 12 gives 4: the number of slots the Fenwick node at 1-based index i
// covers.
qsizetype LowBit(qsizetype i)
{
    return i & -i;
}

} // namespace

quint32 CImapMailboxState::UidOf(qint64 number) const
{
    const qsizetype slot = SlotOf(number);
    // 0 for a number outside the present messages, and also for a present message whose UID no
    // FETCH has given yet.
    return slot < 0 ? 0 : m_uids[slot];
}

const QList<QPair<quint32, quint32>>& CImapMailboxState::RemovedRanges() const
{
    return m_removedRanges;
}

bool CImapMailboxState::WasRemoved(quint32 uid) const
{
    if (m_removed.contains(uid))
        return true;
    for (const auto& [first, last] : m_removedRanges) {
        if (uid >= first && uid <= last)
            return true;
    }
    return false;
}

void CImapMailboxState::Grow(qint64 exists)
{
    // New messages take new slots at the end, present.
    while (m_nPresent < exists && m_uids.size() < kMaxTracked) {
        // The cap counts every slot ever made, expunged ones too, since slots are never reused;
        // past it m_nExists still rises but no slot is added.
        m_uids.append(0);
        const qsizetype i = m_uids.size(); // 1-based
        // Node i covers slots i-LowBit(i)+1 to i, so it starts at 1 for the new present slot and
        // adds the nodes covering the rest of that range; for i = 8, j runs 7, 6, 4, adding slot
        // 7, slots 5-6 and slots 1-4.
        int sum = 1;
        for (qsizetype j = i - 1; j > i - LowBit(i); j -= LowBit(j))
            sum += m_tree[j - 1];
        m_tree.append(sum);
        ++m_nPresent;
    }
}

qsizetype CImapMailboxState::SlotOf(qint64 number) const
{
    if (number < 1 || number > m_nPresent)
        return -1;
    // Descend the tree to the slot where the count of present slots
    // reaches `number`.
    qsizetype position = 0;
    qint64 left = number;
    qsizetype step = 1;
    while (step * 2 <= m_tree.size())
        step *= 2;
    // Each step keeps the largest position whose present count stays below `number`. Present slots
    // 1, 3, 4 give tree 1,1,1,3; for number 2, step 4 is refused (3 is not below 2), step 2 moves
    // to position 2 with 1 left, step 1 refuses position 3, and 0-based slot 2 is returned.
    for (; step > 0; step /= 2) {
        const qsizetype next = position + step;
        if (next <= m_tree.size() && m_tree[next - 1] < left) {
            position = next;
            left -= m_tree[next - 1];
        }
    }
    return position; // the 0-based slot is the 1-based position + 1 - 1
}

void CImapMailboxState::FenwickAdd(qsizetype slot, int delta)
{
    for (qsizetype i = slot + 1; i <= m_tree.size(); i += LowBit(i))
        m_tree[i - 1] += delta;
}

void CImapMailboxState::Expunge(qint64 number)
{
    // Checked against the announced count, so an expunge beyond kMaxTracked still lowers m_nExists
    // though no slot changes.
    if (number < 1 || number > m_nExists) {
        m_strProblem = QStringLiteral("the server expunged message %1 of %2").arg(number).arg(m_nExists);
        return;
    }
    --m_nExists;
    const qsizetype slot = SlotOf(number);
    if (slot < 0)
        return; // beyond what is tracked
    // A slot with no known UID leaves nothing in m_removed; it only stops being present.
    if (const quint32 uid = m_uids[slot]) {
        m_removed.insert(uid);
        m_slotOfUid.remove(uid);
    }
    FenwickAdd(slot, -1);
    --m_nPresent;
}

void CImapMailboxState::Vanish(const QByteArray& set, bool earlier)
{
    // A set of UIDs: "41,43:116". Each range is looked at once; UIDs this
    // session knows are taken out of the mailbox, the rest kept as ranges.
    const QByteArrayList parts = set.split(',');
    for (const QByteArray& part : parts) {
        const qsizetype colon = part.indexOf(':');
        bool ok1 = false;
        bool ok2 = false;
        quint32 first = ToUid(colon < 0 ? part : part.left(colon), &ok1);
        quint32 last = colon < 0 ? first : ToUid(part.mid(colon + 1), &ok2);
        // A bad part stops the rest of the set; parts before it stay applied.
        if (!ok1 || (colon >= 0 && !ok2)) {
            m_strProblem = QStringLiteral("a VANISHED set that does not read");
            return;
        }
        if (first > last)
            std::swap(first, last);
        // Ranges are kept with or without EARLIER; past kMaxRanges further ones are dropped.
        if (m_removedRanges.size() < kMaxRanges)
            m_removedRanges.append({first, last});
        if (earlier)
            continue; // gone before this session: no message number changes
        // Gone now: the messages known by these UIDs leave, the count drops.
        const quint64 width = quint64(last) - first + 1;
        // Collected first so that m_slotOfUid is not changed while it is iterated.
        QList<quint32> known;
        // The cheaper loop is chosen: "1:4294967295" with 10 known UIDs walks those 10 entries
        // rather than the whole range.
        if (width <= quint64(m_slotOfUid.size())) {
            for (quint64 uid = first; uid <= last; ++uid) {
                if (m_slotOfUid.contains(quint32(uid)))
                    known.append(quint32(uid));
            }
        } else {
            for (auto it = m_slotOfUid.cbegin(); it != m_slotOfUid.cend(); ++it) {
                if (it.key() >= first && it.key() <= last)
                    known.append(it.key());
            }
        }
        for (quint32 uid : known) {
            const qsizetype slot = m_slotOfUid.take(uid);
            m_removed.insert(uid);
            FenwickAdd(slot, -1);
            --m_nPresent;
            if (m_nExists > 0)
                --m_nExists;
        }
    }
}

// "[UIDNEXT 4392]" comes as code "UIDNEXT" and args "4392"; a value that does not read keeps the
// old one, and other codes are ignored.
void CImapMailboxState::ApplyCode(const QByteArray& code, const QByteArray& args, const QByteArray& text)
{
    bool ok = false;
    if (code == "UIDVALIDITY") {
        const quint32 value = ToUid(args.trimmed(), &ok);
        if (ok)
            m_nUidValidity = value;
    } else if (code == "UIDNEXT") {
        const quint32 value = ToUid(args.trimmed(), &ok);
        if (ok)
            m_nUidNext = value;
    } else if (code == "HIGHESTMODSEQ") {
        const quint64 value = args.trimmed().toULongLong(&ok);
        if (ok)
            m_nHighestModSeq = value;
    } else if (code == "READ-ONLY") {
        m_bReadOnly = true;
    } else if (code == "READ-WRITE") {
        m_bReadOnly = false;
    } else if (code == "PERMANENTFLAGS") {
        m_permanentFlags = FlagsOf(args);
    } else if (code == "ALERT") {
        m_alerts.append(QString::fromUtf8(text));
    }
}

void CImapMailboxState::Apply(const CImapResponse& response)
{
    if (response.kind == CImapResponse::Kind::Continuation)
        return;
    if (response.IsStatus()) {
        // Codes are read from tagged and untagged status responses alike; BYE counts only when
        // untagged.
        if (!response.code.isEmpty())
            ApplyCode(response.code, response.codeArgs, response.text);
        if (response.kind == CImapResponse::Kind::Untagged && response.keyword == "BYE") {
            m_bBye = true;
            m_strBye = QString::fromUtf8(response.text);
        }
        return;
    }
    if (response.kind != CImapResponse::Kind::Untagged)
        return;
    if (response.keyword == "EXISTS" && response.number >= 0) {
        // Compared with the present slots: with 5 present, "* 4 EXISTS" is refused and the count
        // stays.
        if (response.number < m_nPresent) {
            m_strProblem = QStringLiteral("the message count went down without EXPUNGE");
            return;
        }
        m_nExists = response.number;
        Grow(m_nExists);
    } else if (response.keyword == "EXPUNGE" && response.number >= 0) {
        Expunge(response.number);
    } else if (response.keyword == "FETCH" && response.number >= 0) {
        if (response.number < 1 || response.number > m_nExists) {
            m_strProblem = QStringLiteral("the server sent FETCH for message %1 of %2").arg(response.number).arg(m_nExists);
            return;
        }
        const qsizetype slot = SlotOf(response.number);
        if (slot < 0 || response.values.isEmpty())
            return;
        // The first value is the list of name-value pairs, e.g. "(UID 17 FLAGS (\Seen))"; only UID
        // pairs are used, and a slot that held another UID drops that UID's mapping.
        const QList<CImapValue>& items = response.values.first().items;
        for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
            if (items[i].IsAtom("UID") && items[i + 1].kind == CImapValue::Kind::Number
                && items[i + 1].number > 0 && items[i + 1].number <= 0xFFFFFFFFull) {
                const quint32 uid = quint32(items[i + 1].number);
                if (m_uids[slot] != 0 && m_uids[slot] != uid)
                    m_slotOfUid.remove(m_uids[slot]);
                m_uids[slot] = uid;
                m_slotOfUid.insert(uid, slot);
            }
        }
    } else if (response.keyword == "FLAGS" && !response.values.isEmpty()
               && response.values.first().kind == CImapValue::Kind::List) {
        m_flags = FlagsOf(response.values.first());
    } else if (response.keyword == "VANISHED" && !response.values.isEmpty()) {
        // In "* VANISHED (EARLIER) 41,43:116" the first value is the list holding EARLIER and the
        // set is the last value; the reader gives "41,43:116" as an atom and a lone "41" as a
        // number, both keeping their text.
        const bool earlier = response.values.size() >= 2 && response.values.first().kind == CImapValue::Kind::List
            && !response.values.first().items.isEmpty() && response.values.first().items.first().IsAtom("EARLIER");
        const CImapValue& set = response.values.last();
        if (set.kind == CImapValue::Kind::Atom || set.kind == CImapValue::Kind::Number)
            Vanish(set.text, earlier);
    }
}
