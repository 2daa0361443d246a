#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// Tells which of a fixed set of phrases occur in the texts fed to it so far
// (Aho-Corasick over the phrases). Feeding costs time in proportion to the
// text, however many phrases there are, and every phrase is reported once
// at most, so the total work is linear in the phrases and the texts. Texts
// and phrases are compared as given, whole UTF-16 units; fold them first
// when the comparison should ignore case.
class CPhraseCover
{
public:
    explicit CPhraseCover(const QStringList& phrases);

    void Feed(QStringView text);
    // Whether phrase `index` (its position in the constructor's list) has
    // occurred in a text fed so far. An empty phrase occurs in any text.
    bool IsCovered(qsizetype index) const;

private:
    struct Node
    {
        int fail = 0;
        bool seen = false; // this node's string, and so its suffixes, occurred
        std::vector<std::pair<char16_t, int>> children;
    };

    int Child(int node, char16_t c) const;
    int Step(int node, char16_t c) const;

    std::vector<Node> m_nodes;
    std::vector<int> m_rootNext;          // the root answers every unit: a table
    QHash<quint64, int> m_edges;          // other edges: (node << 16 | unit) to child
    std::vector<int> m_phraseNode; // the node where each phrase ends
    bool m_bFedAny = false;
};
