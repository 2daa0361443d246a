#include "analysis/PhraseMatcher.h"

CPhraseMatcher::CPhraseMatcher(const QStringList& phrases)
    : m_trie(phrases), m_match(size_t(m_trie.NodeCount()), -1), m_phraseCount(phrases.size())
{
    for (qsizetype i = 0; i < phrases.size(); ++i) {
        if (phrases[i].isEmpty()) {
            if (m_empty < 0)
                m_empty = i;
            continue;
        }
        // Of equal phrases, the first in the list answers.
        qsizetype& match = m_match[size_t(m_trie.PhraseNode(i))];
        if (match < 0)
            match = i;
    }
    // Breadth first, a node's failure target is settled before the node. A
    // phrase ending at the node itself is the longer one and wins.
    for (int node : m_trie.BreadthFirst()) {
        if (node > 0 && m_match[size_t(node)] < 0)
            m_match[size_t(node)] = m_match[size_t(m_trie.Fail(node))];
    }
}

qsizetype CPhraseMatcher::FindIn(QStringView text) const
{
    if (m_empty >= 0)
        return m_empty;
    if (m_trie.NodeCount() <= 1)
        return -1;
    int node = 0;
    for (QChar qc : text) {
        node = m_trie.Step(node, qc.unicode());
        if (m_match[size_t(node)] >= 0)
            return m_match[size_t(node)];
    }
    return -1;
}
