// libFuzzer target: bytes from a POP3 server, cut into pieces where the
// input says, through the reply framing, asking for single- and multi-line
// replies in turn.
#include "pop3/Pop3ReplyBuffer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the piece length, so splits fall everywhere.
    const size_t piece = size_t(data[0]) * 37 + 1;
    CPop3ReplyBuffer buffer;
    bool multi = data[0] & 1;
    for (size_t pos = 1; pos < size; pos += piece) {
        const size_t n = pos + piece <= size ? piece : size - pos;
        buffer.Append(QByteArray(reinterpret_cast<const char*>(data + pos), qsizetype(n)));
        for (;;) {
            const ReplyKind kind = buffer.Scan(multi ? ReplyShape::MultiLine : ReplyShape::SingleLine);
            if (kind == ReplyKind::TooLarge) {
                buffer.DiscardPending();
                break;
            }
            if (kind == ReplyKind::Incomplete)
                break;
            const QByteArray reply = buffer.TakeReply();
            if (reply.size() > CPop3ReplyBuffer::kMaxReplyBytes)
                __builtin_trap();
            multi = !multi;
        }
    }
    return 0;
}
