// libFuzzer target: a header block from a hostile server, through the
// parser, the encoded-word decoder, the judgement and the features the
// learnt judgement counts.
#include "analysis/HeaderParser.h"
#include "analysis/HeaderTokens.h"
#include "analysis/Pop3Message.h"
#include "analysis/SpamJudge.h"
#include "analysis/TokenModel.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    CPop3Message message;
    message.m_strRaw = input;
    ParseHeader(input, message);
    // What the list shows must never hold a zero character.
    if (message.m_strSubject.contains(QChar(0)) || message.m_strFrom.contains(QChar(0)))
        __builtin_trap();
    static const CSpamJudge judge({QStringLiteral("free"), QStringLiteral("免費")}, {QStringLiteral("spam.example")},
                                  {QStringLiteral("friend@")});
    (void)judge.IsSpam(message.m_strSubject, message.m_strFrom);
    const QStringList tokens = HeaderTokens(input);
    if (tokens.size() > kMaxHeaderTokens)
        __builtin_trap();
    // Scoring must see exactly the features that learning keeps.
    if (HeaderKeys(input) != CTokenModel::Keys(tokens))
        __builtin_trap();
    return 0;
}
