#include "data/PhraseCover.h"

CPhraseCover::CPhraseCover(const QStringList& phrases) : m_trie(phrases), m_seen(size_t(m_trie.NodeCount()), false)
{
}

void CPhraseCover::Feed(QStringView text)
{
    m_bFedAny = true;
    int node = 0;
    for (QChar qc : text) {
        node = m_trie.Step(node, qc.unicode());
        // Every suffix of what was just read occurred. A node already seen
        // had its whole suffix chain marked then, so each node is walked
        // once over all texts together.
        for (int v = node; v > 0 && !m_seen[size_t(v)]; v = m_trie.Fail(v))
            m_seen[size_t(v)] = true;
    }
}

bool CPhraseCover::IsCovered(qsizetype index) const
{
    const int node = m_trie.PhraseNode(index);
    return node == 0 ? m_bFedAny : bool(m_seen[size_t(node)]);
}
