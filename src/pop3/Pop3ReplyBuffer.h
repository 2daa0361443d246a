#pragma once

#include <QByteArray>

// What a POP3 command answers with (RFC 1939, section 3): a status line, or a
// status line followed by data lines and a line holding a single dot.
enum class ReplyShape { SingleLine, MultiLine };

enum class ReplyKind {
    Incomplete, // wait for more bytes
    Complete,   // a whole reply is at the front of the buffer
    Negative,   // a multi-line command answered with a lone status line that is not +OK
    TooLarge,   // the reply, or its status line, outgrew what we are prepared to hold
};

// Bytes received from the server and the replies found in them. Only the
// framing lives here; what a reply means is up to the command that asked.
// Replies are taken from the front, so several could be in flight at once.
class CPop3ReplyBuffer
{
public:
    // A header block is a few kilobytes and a whole LIST of a huge mailbox a
    // few megabytes; anything beyond this is a broken or hostile server.
    static constexpr qsizetype kMaxReplyBytes = 32 * 1024 * 1024;
    // A status line is at most 512 bytes (RFC 2449, section 4); a server
    // whose first line runs on past this is refused without waiting longer.
    static constexpr qsizetype kMaxStatusBytes = 4096;

    void Append(const QByteArray& bytes) { m_data.append(bytes); }

    // Classifies the reply at the front of the buffer. The terminator search
    // resumes where the previous call stopped, so a large reply arriving in
    // many pieces is scanned once, not once per piece.
    ReplyKind Scan(ReplyShape shape);

    // After Complete or Negative: removes the front reply and its terminator
    // and returns the reply without the terminator. No dot-unstuffing is done.
    QByteArray TakeReply();

    // Drops whatever follows the taken reply: a server that answers one
    // command with trailing junk must not have it read as the next reply.
    void DiscardPending();

    qsizetype Size() const { return m_data.size(); }

private:
    QByteArray m_data;
    qsizetype m_scanFrom = 0;  // the terminator search resumes here
    qsizetype m_replyEnd = -1; // end of the front reply, once found
    qsizetype m_terminatorLength = 0;
    bool m_statusChecked = false; // the status line of a multi-line reply was +OK
};

// True when the text starts with "+OK" in any letter case.
bool StartsWithOk(const QByteArray& reply);
