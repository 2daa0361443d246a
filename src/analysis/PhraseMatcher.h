#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Answers "does any of these phrases occur in this text?" in one pass over
// the text, however many phrases there are (Aho-Corasick). Phrases and texts
// are compared as given: fold them before, if the comparison should ignore
// case. Matching works on whole UTF-16 units, so a phrase never matches
// across the halves of two different characters. An empty phrase occurs in
// every text.
class CPhraseMatcher
{
public:
    CPhraseMatcher() = default;
    explicit CPhraseMatcher(const QStringList& phrases);

    bool OccursIn(QStringView text) const;
    bool IsEmpty() const { return m_phraseCount == 0; }

private:
    struct Node
    {
        int fail = 0;
        bool terminal = false; // a phrase ends here, or at a suffix of it
        std::vector<std::pair<char16_t, int>> children;
    };

    int Child(int node, char16_t c) const;
    int Step(int node, char16_t c) const;

    std::vector<Node> m_nodes;
    // The root answers every unit, so its edges are a direct table; other
    // nodes have few children, searched in place.
    std::vector<int> m_rootNext;
    qsizetype m_phraseCount = 0;
    bool m_hasEmpty = false;
};
