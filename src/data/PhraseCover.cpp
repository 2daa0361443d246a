#include "data/PhraseCover.h"

#include <deque>

CPhraseCover::CPhraseCover(const QStringList& phrases)
{
    m_nodes.emplace_back(); // the root
    m_rootNext.assign(0x10000, 0);
    m_phraseNode.reserve(phrases.size());
    for (const QString& phrase : phrases) {
        int node = 0;
        for (QChar qc : phrase) {
            const char16_t c = qc.unicode();
            int next = Child(node, c);
            if (next < 0) {
                next = int(m_nodes.size());
                m_nodes.emplace_back();
                m_nodes[node].children.emplace_back(c, next);
                if (node == 0)
                    m_rootNext[c] = next;
                else
                    m_edges.insert(quint64(node) << 16 | c, next);
            }
            node = next;
        }
        m_phraseNode.push_back(node);
    }

    // Failure links, breadth first: the longest proper suffix of a node's
    // string that is also a path from the root.
    std::deque<int> queue;
    for (const auto& [c, child] : m_nodes[0].children)
        queue.push_back(child);
    while (!queue.empty()) {
        const int node = queue.front();
        queue.pop_front();
        for (const auto& [c, child] : m_nodes[node].children) {
            m_nodes[child].fail = node == 0 ? 0 : Step(m_nodes[node].fail, c);
            queue.push_back(child);
        }
    }
}

int CPhraseCover::Child(int node, char16_t c) const
{
    if (node == 0) {
        const int next = m_rootNext[c];
        return next > 0 ? next : -1;
    }
    return m_edges.value(quint64(node) << 16 | c, -1);
}

int CPhraseCover::Step(int node, char16_t c) const
{
    for (;;) {
        const int next = Child(node, c);
        if (next >= 0)
            return next;
        if (node == 0)
            return 0;
        node = m_nodes[node].fail;
    }
}

void CPhraseCover::Feed(QStringView text)
{
    m_bFedAny = true;
    int node = 0;
    for (QChar qc : text) {
        node = Step(node, qc.unicode());
        // Every suffix of what was just read occurred. A node already seen
        // had its whole suffix chain marked then, so each node is walked
        // once over all texts together.
        for (int v = node; v > 0 && !m_nodes[v].seen; v = m_nodes[v].fail)
            m_nodes[v].seen = true;
    }
}

bool CPhraseCover::IsCovered(qsizetype index) const
{
    const int node = m_phraseNode[size_t(index)];
    return node == 0 ? m_bFedAny : m_nodes[node].seen;
}
