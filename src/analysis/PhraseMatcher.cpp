#include "analysis/PhraseMatcher.h"

#include <deque>

CPhraseMatcher::CPhraseMatcher(const QStringList& phrases) : m_phraseCount(phrases.size())
{
    m_nodes.emplace_back(); // the root
    m_rootNext.assign(0x10000, 0);
    for (const QString& phrase : phrases) {
        if (phrase.isEmpty()) {
            m_hasEmpty = true;
            continue;
        }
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
            }
            node = next;
        }
        m_nodes[node].terminal = true;
    }

    // Failure links, breadth first: each node's link is the longest proper
    // suffix of its path that is also a path from the root.
    std::deque<int> queue;
    for (const auto& [c, child] : m_nodes[0].children) {
        m_nodes[child].fail = 0;
        queue.push_back(child);
    }
    while (!queue.empty()) {
        const int node = queue.front();
        queue.pop_front();
        for (const auto& [c, child] : m_nodes[node].children) {
            m_nodes[child].fail = Step(m_nodes[node].fail, c);
            m_nodes[child].terminal = m_nodes[child].terminal || m_nodes[m_nodes[child].fail].terminal;
            queue.push_back(child);
        }
    }
}

int CPhraseMatcher::Child(int node, char16_t c) const
{
    if (node == 0) {
        const int next = m_rootNext[c];
        return next > 0 ? next : -1;
    }
    for (const auto& [unit, child] : m_nodes[node].children) {
        if (unit == c)
            return child;
    }
    return -1;
}

int CPhraseMatcher::Step(int node, char16_t c) const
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

bool CPhraseMatcher::OccursIn(QStringView text) const
{
    if (m_hasEmpty)
        return true;
    if (m_nodes.size() <= 1)
        return false;
    int node = 0;
    for (QChar qc : text) {
        node = Step(node, qc.unicode());
        if (m_nodes[node].terminal)
            return true;
    }
    return false;
}
