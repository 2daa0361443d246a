// libFuzzer target: bytes from an IMAP server through the response reader,
// once whole and once cut into pieces where the input says. Both readings
// must give the same responses and the same failure: the framing may not
// depend on how the bytes arrive. Every response also goes to the mailbox
// state, whose counts must stay sane, and the words of every response code
// to the UID set reader (as COPYUID's are), which must keep to its bound.
#include "imap/ImapMailboxState.h"
#include "imap/ImapReplyReader.h"
#include "imap/ImapSyntax.h"

#include "ImapDump.h"

#include <cstddef>
#include <cstdint>

namespace {

QByteArrayList ReadAll(QByteArrayView bytes, size_t piece)
{
    CImapReplyReader reader;
    CImapMailboxState state;
    QByteArrayList out;
    for (size_t pos = 0; pos < size_t(bytes.size()); pos += piece) {
        const size_t n = qMin(piece, size_t(bytes.size()) - pos);
        reader.Append(bytes.sliced(qsizetype(pos), qsizetype(n)));
        CImapResponse response;
        CImapReplyReader::Result result;
        while ((result = reader.Next(response)) == CImapReplyReader::Result::Response) {
            out << Dump(response);
            state.Apply(response);
            if (state.Exists() < 0 || (state.Exists() > 0 && state.UidOf(state.Exists() + 1) != 0))
                __builtin_trap();
            for (const QByteArray& word : response.codeArgs.split(' ')) {
                QList<quint32> uids;
                if (imapsyntax::ParseUidSet(word, uids, 4096) && (uids.isEmpty() || uids.size() > 4096))
                    __builtin_trap();
            }
        }
        if (result == CImapReplyReader::Result::Failed) {
            out << "FAILED: " + reader.Error().toUtf8();
            return out;
        }
        if (reader.Pending() > CImapReplyReader::kMaxResponseBytes + CImapReplyReader::kMaxLineBytes + piece)
            __builtin_trap();
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the piece length, so splits fall everywhere.
    const size_t piece = size_t(data[0]) * 7 + 1;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (ReadAll(bytes, bytes.size() + 1) != ReadAll(bytes, piece))
        __builtin_trap();
    return 0;
}
