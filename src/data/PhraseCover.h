#pragma once

#include "data/PhraseTrie.h"

#include <QString>
#include <QStringList>

#include <vector>

// Tells which of a fixed set of phrases occur in the texts fed to it so far.
// Feeding costs time in proportion to the text, however many phrases there
// are, and every trie node is marked once at most, so the total work is
// linear in the phrases and the texts. Texts and phrases are compared as
// given, whole UTF-16 units; fold them first when the comparison should
// ignore case.
class CPhraseCover
{
public:
    explicit CPhraseCover(const QStringList& phrases);

    void Feed(QStringView text);
    // Whether phrase `index` (its position in the constructor's list) has
    // occurred in a text fed so far. An empty phrase occurs in any text.
    bool IsCovered(qsizetype index) const;

private:
    CPhraseTrie m_trie;
    // A node's string, and so all its suffixes, occurred.
    std::vector<bool> m_seen;
    bool m_bFedAny = false;
};
