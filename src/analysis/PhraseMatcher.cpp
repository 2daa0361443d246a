#include "analysis/PhraseMatcher.h"

CPhraseMatcher::CPhraseMatcher(const QStringList& phrases)
    : m_trie(phrases), m_terminal(size_t(m_trie.NodeCount()), false), m_phraseCount(phrases.size())
{
    for (qsizetype i = 0; i < phrases.size(); ++i) {
        if (phrases[i].isEmpty())
            m_hasEmpty = true;
        else
            m_terminal[size_t(m_trie.PhraseNode(i))] = true;
    }
    // Breadth first, a node's failure target is settled before the node.
    for (int node : m_trie.BreadthFirst()) {
        if (node > 0 && m_terminal[size_t(m_trie.Fail(node))])
            m_terminal[size_t(node)] = true;
    }
}

bool CPhraseMatcher::OccursIn(QStringView text) const
{
    if (m_hasEmpty)
        return true;
    if (m_trie.NodeCount() <= 1)
        return false;
    int node = 0;
    for (QChar qc : text) {
        node = m_trie.Step(node, qc.unicode());
        if (m_terminal[size_t(node)])
            return true;
    }
    return false;
}
