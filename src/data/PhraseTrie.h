#pragma once

#include <QHash>
#include <QStringList>

#include <vector>

// The automaton of a set of phrases (Aho-Corasick): a trie of the phrases
// with failure links, stepped one UTF-16 unit at a time. Stepping through a
// text costs time in proportion to the text, however many phrases there are.
// Node 0 is the root (the empty string).
class CPhraseTrie
{
public:
    explicit CPhraseTrie(const QStringList& phrases);

    // The node reached from `node` by one more unit.
    int Step(int node, char16_t c) const;
    // The node of the longest proper suffix of a node's string in the trie.
    int Fail(int node) const { return m_nodes[size_t(node)].fail; }
    // Where phrase `index` (its position in the constructor's list) ends.
    int PhraseNode(qsizetype index) const { return m_phraseNode[size_t(index)]; }
    int NodeCount() const { return int(m_nodes.size()); }
    // Nodes in breadth-first order, so that a node's failure target always
    // comes before it.
    const std::vector<int>& BreadthFirst() const { return m_order; }

private:
    struct Node
    {
        int fail = 0;
        std::vector<std::pair<char16_t, int>> children;
    };

    int Child(int node, char16_t c) const;

    std::vector<Node> m_nodes;
    std::vector<int> m_rootNext;  // the root answers every unit: a table
    QHash<quint64, int> m_edges;  // other edges: (node << 16 | unit) to child
    std::vector<int> m_phraseNode;
    std::vector<int> m_order;
};
