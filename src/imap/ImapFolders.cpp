/*
 * Picks the junk and trash folders from one LIST reply. Each selectable folder is checked for a
 * \Junk or \Trash attribute. The first folder so marked wins its role and ends the name search for
 * it. Until then, the folder whose decoded name ranks earliest in the role's table is held. A role
 * matched neither way keeps an empty folder.
 */
#include "imap/ImapFolders.h"

#include "imap/ImapSyntax.h"

namespace {

// Usual names, compared without letter case, in order of preference.
const char* const kJunkNames[] = {"Junk", "Spam", "Junk E-mail", "Junk Email", "Bulk Mail", "INBOX.Junk",
                                  "INBOX.Spam", "[Gmail]/Spam", "垃圾郵件", "垃圾邮件"};
const char* const kTrashNames[] = {"Trash", "Deleted Items", "Deleted Messages", "INBOX.Trash", "[Gmail]/Trash",
                                   "[Gmail]/Bin", "已刪除郵件", "已删除邮件", "垃圾桶"};

// Returns the index of the first table entry equal to the decoded name without letter case, or -1.
// A lower index is preferred.
int Rank(const QString& shown, const char* const* names, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (shown.compare(QString::fromUtf8(names[i]), Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

} // namespace

CImapFolders CImapFolders::Find(const QList<CImapResponse>& responses)
{
    CImapFolders found;
    int junkRank = -1;
    int trashRank = -1;
    bool junkByUse = false;
    bool trashByUse = false;
    for (const CImapResponse& response : responses) {
        // The values are attributes, delimiter and name. Anything shorter, or without an attribute
        // list first, is not a folder entry.
        if (response.kind != CImapResponse::Kind::Untagged || response.keyword != "LIST" || response.values.size() < 3
            || response.values[0].kind != CImapValue::Kind::List)
            continue;
        const CImapValue& nameValue = response.values[2];
        if (nameValue.kind != CImapValue::Kind::String && nameValue.kind != CImapValue::Kind::Atom)
            continue;
        bool selectable = true;
        bool junk = false;
        bool trash = false;
        for (const CImapValue& attribute : response.values[0].items) {
            // A folder that cannot be selected is never chosen, even when it carries \Junk or
            // \Trash.
            selectable = selectable && !attribute.IsAtom("\\NOSELECT") && !attribute.IsAtom("\\NONEXISTENT");
            junk = junk || attribute.IsAtom("\\JUNK");
            trash = trash || attribute.IsAtom("\\TRASH");
        }
        if (!selectable)
            continue;
        // The raw name is kept for commands, and the decoded name is used for ranking.
        const CImapFolder folder{nameValue.text, imapsyntax::DecodeMailboxName(nameValue.text)};
        // Once a folder is found by attribute, no name match replaces it, though it does replace a
        // name match seen earlier.
        if (junk && !junkByUse) {
            found.junk = folder;
            junkByUse = true;
        }
        if (trash && !trashByUse) {
            found.trash = folder;
            trashByUse = true;
        }
        if (!junkByUse) {
            const int rank = Rank(folder.shown, kJunkNames, std::size(kJunkNames));
            // Only a strictly better rank replaces the held folder. For example, "Spam" (1)
            // replaces "Bulk Mail" (4), but a second "Junk" (0) does not replace the first.
            if (rank >= 0 && (junkRank < 0 || rank < junkRank)) {
                found.junk = folder;
                junkRank = rank;
            }
        }
        if (!trashByUse) {
            const int rank = Rank(folder.shown, kTrashNames, std::size(kTrashNames));
            if (rank >= 0 && (trashRank < 0 || rank < trashRank)) {
                found.trash = folder;
                trashRank = rank;
            }
        }
    }
    return found;
}
