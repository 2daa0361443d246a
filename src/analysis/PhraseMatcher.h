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

    bool OccursIn(QStringView text) const;
    bool IsEmpty() const { return m_phraseCount == 0; }

private:
    CPhraseTrie m_trie;
    // A phrase ends at this node or at one of its suffixes.
    std::vector<bool> m_terminal;
    qsizetype m_phraseCount = 0;
    bool m_hasEmpty = false;
};
