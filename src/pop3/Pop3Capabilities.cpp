/*
 * Reads a CAPA listing into flags and a SASL mechanism list, matching names without regard to
 * letter case.
 */
#include "pop3/Pop3Capabilities.h"

#include "common/TextCodec.h"

namespace {
// Real servers name a handful; the list is searched for each new name.
constexpr qsizetype kMaxMechanisms = 32;
} // namespace

bool CPop3Capabilities::HasSasl(QByteArrayView mechanism) const
{
    // Stored names are upper case, so the query is upper-cased too: plain finds PLAIN.
    const QByteArray wanted = mb::AsciiUpper(mechanism.toByteArray());
    return saslMechanisms.contains(wanted);
}

CPop3Capabilities CPop3Capabilities::Parse(const QByteArray& reply)
{
    CPop3Capabilities caps;
    caps.bAnswered = true;
    QByteArrayList lines = reply.split('\n');
    if (!lines.isEmpty())
        lines.removeFirst(); // the status line
    for (QByteArray line : lines) {
        // Trimming drops the CR; an empty line yields one empty word that matches nothing.
        line = mb::AsciiUpper(line.trimmed());
        const QByteArrayList words = line.simplified().split(' ');
        const QByteArray& name = words.first();
        if (name == "STLS")
            caps.bStls = true;
        else if (name == "UTF8")
            caps.bUtf8 = true;
        else if (name == "PIPELINING")
            caps.bPipelining = true;
        else if (name == "SASL") {
            for (qsizetype i = 1; i < words.size(); ++i) {
                // Example: SASL plain PLAIN login stores PLAIN and LOGIN; empty words, duplicates
                // and names beyond 32 are skipped.
                if (caps.saslMechanisms.size() < kMaxMechanisms && !words[i].isEmpty()
                    && !caps.saslMechanisms.contains(words[i]))
                    caps.saslMechanisms.append(words[i]);
            }
        }
    }
    return caps;
}
