/*
 * Rebuilds the capability set from either form a server may send: the argument text of a
 * CAPABILITY response code, or the atoms of an untagged CAPABILITY response. A response of neither
 * form returns false and leaves the earlier set untouched. Otherwise everything is reset first, so
 * a capability the server no longer lists after STARTTLS or login is dropped.
 */
#include "imap/ImapCapabilities.h"

namespace {

// Capabilities kept at most: a server listing more is hostile.
constexpr qsizetype kMaxCapabilities = 256;

} // namespace

bool CImapCapabilities::Read(const CImapResponse& response)
{
    QByteArrayList words;
    if (response.IsStatus() && response.code == "CAPABILITY") {
        // simplified() collapses runs of spaces. An empty argument still splits into one empty
        // word, which the loop skips.
        words = response.codeArgs.simplified().split(' ');
    } else if (response.kind == CImapResponse::Kind::Untagged && response.keyword == "CAPABILITY") {
        for (const CImapValue& value : response.values) {
            if (value.kind == CImapValue::Kind::Atom || value.kind == CImapValue::Kind::Number)
                words << value.text;
        }
    } else {
        return false;
    }
    *this = CImapCapabilities();
    bKnown = true;
    for (const QByteArray& word : words) {
        // Only the first 256 names are stored, and words past the limit set no flag either.
        if (word.isEmpty() || all.size() >= kMaxCapabilities)
            continue;
        // Upper-cased once so that each comparison and the stored list ignore letter case; for
        // example, "starttls" sets bStartTls.
        const QByteArray name = word.toUpper();
        all << name;
        bStartTls = bStartTls || name == "STARTTLS";
        bLoginDisabled = bLoginDisabled || name == "LOGINDISABLED";
        bSaslPlain = bSaslPlain || name == "AUTH=PLAIN";
        bSaslIr = bSaslIr || name == "SASL-IR";
        bLiteralPlus = bLiteralPlus || name == "LITERAL+";
        bUidPlus = bUidPlus || name == "UIDPLUS";
        bMove = bMove || name == "MOVE";
        bCondStore = bCondStore || name == "CONDSTORE" || name == "QRESYNC"; // QRESYNC implies CONDSTORE
        bQresync = bQresync || name == "QRESYNC";
        bIdle = bIdle || name == "IDLE";
        bSpecialUse = bSpecialUse || name == "SPECIAL-USE";
        bUtf8Accept = bUtf8Accept || name == "UTF8=ACCEPT" || name == "UTF8=ONLY";
        bEnable = bEnable || name == "ENABLE";
    }
    return true;
}
