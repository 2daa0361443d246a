/*
 * Builds the Aho-Corasick automaton. First, each phrase is inserted unit by unit: edges from the
 * root go in a 65536-entry table and the other edges go in a hash. Then a breadth-first pass sets
 * each node's failure link and records the visiting order. Step follows failure links until it
 * finds a matching child or reaches the root.
 */
#include "data/PhraseTrie.h"

#include <deque>

CPhraseTrie::CPhraseTrie(const QStringList& phrases)
{
    m_nodes.emplace_back(); // the root
    // Child node ids are always 1 or more, so 0 in this table means no edge.
    m_rootNext.assign(0x10000, 0);
    m_phraseNode.reserve(size_t(phrases.size()));
    for (const QString& phrase : phrases) {
        int node = 0;
        for (QChar qc : phrase) {
            const char16_t c = qc.unicode();
            int next = Child(node, c);
            if (next < 0) {
                next = int(m_nodes.size());
                m_nodes.emplace_back();
                m_nodes[size_t(node)].children.emplace_back(c, next);
                if (node == 0)
                    m_rootNext[c] = next;
                else
                    m_edges.insert(quint64(node) << 16 | c, next);
            }
            node = next;
        }
        // Repeated phrases end at the same node, and an empty phrase ends at the root.
        m_phraseNode.push_back(node);
    }

    // Failure links, breadth first: the longest proper suffix of a node's
    // string that is also a path from the root.
    m_order.reserve(m_nodes.size());
    std::deque<int> queue{0};
    while (!queue.empty()) {
        const int node = queue.front();
        queue.pop_front();
        m_order.push_back(node);
        for (const auto& [c, child] : m_nodes[size_t(node)].children) {
            // Each child of the root fails to the root. Deeper nodes step from their parent's
            // failure target by the same unit; that target is shallower, so breadth-first order
            // has already set its link.
            m_nodes[size_t(child)].fail = node == 0 ? 0 : Step(m_nodes[size_t(node)].fail, c);
            queue.push_back(child);
        }
    }
}

int CPhraseTrie::Child(int node, char16_t c) const
{
    if (node == 0) {
        const int next = m_rootNext[c];
        return next > 0 ? next : -1;
    }
    return m_edges.value(quint64(node) << 16 | c, -1);
}

int CPhraseTrie::Step(int node, char16_t c) const
{
    for (;;) {
        const int next = Child(node, c);
        if (next >= 0)
            return next;
        // At the root with no edge, the automaton stays at the root and matches nothing.
        if (node == 0)
            return 0;
        node = m_nodes[size_t(node)].fail;
    }
}
