#pragma once

#include "data/PhraseTrie.h"

#include <QString>
#include <QStringList>

#include <vector>

// Answers "does any of these phrases occur in this text?" in one pass over
// the text, however many phrases there are. Phrases and texts are compared as
// given: fold them before, if the comparison should ignore case. Matching
// works on whole UTF-16 units, so a phrase never matches across the halves
// of two different characters. An empty phrase occurs in every text.
class CPhraseMatcher
{
public:
    CPhraseMatcher() : CPhraseMatcher(QStringList()) {}
    explicit CPhraseMatcher(const QStringList& phrases);

    bool OccursIn(QStringView text) const { return FindIn(text) >= 0; }
    // The position in the constructor's list of a phrase that occurs in the
    // text (of those, the one that ends first), or -1 when none does.
    qsizetype FindIn(QStringView text) const;
    bool IsEmpty() const { return m_phraseCount == 0; }

private:
    CPhraseTrie m_trie;
    // A phrase that ends at this node or at one of its suffixes, or -1.
    std::vector<qsizetype> m_match;
    qsizetype m_phraseCount = 0;
    qsizetype m_empty = -1; // an empty phrase, which occurs everywhere

};
