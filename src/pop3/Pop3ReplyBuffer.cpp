/*
 * Frames POP3 replies within received bytes. Append adds bytes, Scan finds and remembers where the
 * front reply ends, and TakeReply cuts that reply off and resets the scan state for the next one;
 * DiscardPending drops everything.
 */
#include "pop3/Pop3ReplyBuffer.h"

#include <QByteArrayView>

namespace {
constexpr QByteArrayView kLineEnd = "\r\n";
constexpr QByteArrayView kDataEnd = "\r\n.\r\n";
} // namespace

bool StartsWithOk(const QByteArray& reply)
{
    // Example: +ok and +OKAY pass, +O does not.
    return reply.size() >= 3 && reply[0] == '+' && (reply[1] == 'O' || reply[1] == 'o')
        && (reply[2] == 'K' || reply[2] == 'k');
}

ReplyKind CPop3ReplyBuffer::Scan(ReplyShape shape)
{
    // Once an end is found, every call reports Complete until TakeReply.
    if (m_replyEnd >= 0)
        return ReplyKind::Complete;

    const QByteArrayView terminator = shape == ReplyShape::SingleLine ? kLineEnd : kDataEnd;
    // Step back far enough to catch a terminator split across two pieces.
    const qsizetype from = qMax<qsizetype>(0, m_scanFrom - (terminator.size() - 1));

    if (shape == ReplyShape::MultiLine && !m_statusChecked) {
        // A negative answer is a single line: do not wait for a dot line
        // that will never come.
        const qsizetype statusEnd = m_data.indexOf(kLineEnd, from);
        // A status line ending past kMaxStatusBytes, or more than that many bytes with no line end
        // yet, is refused.
        if (statusEnd > kMaxStatusBytes || (statusEnd < 0 && m_data.size() > kMaxStatusBytes))
            return ReplyKind::TooLarge;
        if (statusEnd >= 0) {
            m_statusChecked = true;
            if (!StartsWithOk(m_data.left(statusEnd))) {
                m_replyEnd = statusEnd;
                m_terminatorLength = kLineEnd.size();
                return ReplyKind::Negative;
            }
        }
    }

    const qsizetype found = m_data.indexOf(terminator, from);
    const qsizetype limit = shape == ReplyShape::SingleLine ? kMaxStatusBytes : kMaxReplyBytes;
    if (found > limit)
        return ReplyKind::TooLarge;
    // For +OK CR LF . CR LF the terminator starts at 3, so the reply is +OK alone.
    if (found >= 0) {
        m_replyEnd = found;
        m_terminatorLength = terminator.size();
        return ReplyKind::Complete;
    }
    m_scanFrom = m_data.size();
    return m_data.size() > limit ? ReplyKind::TooLarge : ReplyKind::Incomplete;
}

QByteArray CPop3ReplyBuffer::TakeReply()
{
    if (m_replyEnd < 0)
        return {};
    QByteArray reply = m_data.left(m_replyEnd);
    m_data.remove(0, m_replyEnd + m_terminatorLength);
    m_replyEnd = -1;
    m_terminatorLength = 0;
    m_scanFrom = 0;
    m_statusChecked = false;
    return reply;
}

void CPop3ReplyBuffer::DiscardPending()
{
    m_data.clear();
    m_replyEnd = -1;
    m_terminatorLength = 0;
    m_scanFrom = 0;
    m_statusChecked = false;
}
