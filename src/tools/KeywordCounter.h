#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <unordered_map>
#include <vector>

// Counts many keywords in a text in one pass over it (an Aho-Corasick automaton over the
// distinct keywords), so that the cost grows with the text and the keywords' total length,
// not with their number times the text. Each keyword's count is the number of its
// non-overlapping occurrences from left to right, as a plain search that goes on after each
// match gives. Texts and keywords are compared code unit by code unit: fold both first to
// ignore letter case.
class KeywordCounter
{
public:
    explicit KeywordCounter(const QStringList& keywords);

    // One count per keyword, in the order given; an empty keyword counts 0. Throws
    // platform::AppError (Overflow) as soon as a count exceeds limit. cancelled, when set, is
    // asked now and then; when it answers true, counting stops and it returns {}.
    QList<qint64> count(QStringView text, qint64 limit, const std::function<bool()>& cancelled = {}) const;

private:
    struct Node
    {
        int fail = 0;     // the longest proper suffix that is a node
        int output = -1;  // the nearest node on the fail chain (itself included) that ends a keyword
        int keyword = -1; // the distinct keyword that ends here
        int depth = 0;
    };
    int child(int node, char16_t c) const;
    int next(int node, char16_t c) const;

    std::vector<Node> m_nodes;
    std::unordered_map<quint64, int> m_children; // (node << 16 | code unit) -> node
    std::vector<int> m_rootChildren;             // by code unit; 0 (the root) when none
    std::vector<int> m_keywordOf;                // keyword index -> distinct keyword, or -1
    int m_distinct = 0;
};
