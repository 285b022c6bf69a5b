/*
 * Builds a trie of the distinct non-empty keywords with fail and output links, then counts them in
 * one left-to-right pass over a text. The constructor gives each keyword a distinct index and a
 * path of nodes, then links the nodes breadth first. count feeds each code unit to next and
 * records every keyword that ends at the node reached. Edges from the root sit in a 65536-entry
 * table; all other edges sit in a hash map keyed by edge().
 */
#include "tools/KeywordCounter.h"

#include "platform/AppError.h"

#include <QHash>

#include <algorithm>

namespace {

// How many code units are read between two questions whether the count is cancelled.
constexpr qsizetype kCancelStride = 64 * 1024;

// Packs a node and a code unit into one map key: node 3 and 'a' (0x61) give 0x30061. The unit
// fills the low 16 bits, so keys of different nodes never collide.
quint64 edge(int node, char16_t c)
{
    return quint64(node) << 16 | c;
}

} // namespace

KeywordCounter::KeywordCounter(const QStringList& keywords) : m_nodes(1), m_rootChildren(0x10000, 0)
{
    QHash<QString, int> distinct;
    std::vector<std::vector<std::pair<char16_t, int>>> edges(1);
    for (const QString& keyword : keywords) {
        // An empty keyword gets no node and maps to -1, which count turns into 0.
        if (keyword.isEmpty()) {
            m_keywordOf.push_back(-1);
            continue;
        }
        const auto known = distinct.constFind(keyword);
        // A repeated keyword shares the first one's index, so both positions report the same
        // count.
        if (known != distinct.cend()) {
            m_keywordOf.push_back(*known);
            continue;
        }
        const int index = m_distinct++;
        distinct.insert(keyword, index);
        m_keywordOf.push_back(index);
        int node = 0;
        for (const QChar qc : keyword) {
            const char16_t c = qc.unicode();
            int next = child(node, c);
            if (next == 0) {
                next = int(m_nodes.size());
                // Fail and output are set by the breadth-first pass below. Depth is the keyword
                // length at this node, which count uses to find where a match starts.
                m_nodes.push_back(Node{0, -1, -1, m_nodes[size_t(node)].depth + 1});
                edges.emplace_back();
                edges[size_t(node)].emplace_back(c, next);
                if (node == 0)
                    m_rootChildren[c] = next;
                else
                    m_children.emplace(edge(node, c), next);
            }
            node = next;
        }
        m_nodes[size_t(node)].keyword = index;
    }

    // Breadth first, so that every fail link points to a node whose own links are done.
    std::vector<int> queue;
    queue.reserve(m_nodes.size());
    for (const auto& [c, node] : edges[0]) {
        m_nodes[size_t(node)].fail = 0;
        queue.push_back(node);
    }
    for (size_t head = 0; head < queue.size(); ++head) {
        const int node = queue[head];
        Node& n = m_nodes[size_t(node)];
        // The fail node is shallower, so its output is already set. The root keeps -1, which ends
        // every output chain.
        n.output = n.keyword >= 0 ? node : m_nodes[size_t(n.fail)].output;
        for (const auto& [c, next] : edges[size_t(node)]) {
            // Walking from the parent's fail node finds the longest proper suffix that continues
            // with c, or 0 when there is none.
            m_nodes[size_t(next)].fail = this->next(n.fail, c);
            queue.push_back(next);
        }
    }
}

int KeywordCounter::child(int node, char16_t c) const
{
    if (node == 0)
        return m_rootChildren[c];
    const auto it = m_children.find(edge(node, c));
    return it == m_children.end() ? 0 : it->second;
}

int KeywordCounter::next(int node, char16_t c) const
{
    for (;;) {
        if (node == 0)
            return m_rootChildren[c];
        if (const int to = child(node, c))
            return to;
        node = m_nodes[size_t(node)].fail;
    }
}

QList<qint64> KeywordCounter::count(QStringView text, qint64 limit,
                                    const std::function<bool()>& cancelled) const
{
    std::vector<qint64> counts(size_t(m_distinct), 0);
    // Where each keyword's last counted occurrence ends: the next one must start there or later.
    std::vector<qsizetype> countedEnd(size_t(m_distinct), 0);
    const char16_t* data = reinterpret_cast<const char16_t*>(text.data());
    // With no distinct keyword, the text is not read and cancelled is never asked.
    const qsizetype n = m_distinct == 0 ? 0 : text.size();
    int node = 0;
    for (qsizetype block = 0; block < n; block += kCancelStride) {
        if (cancelled && cancelled())
            return {};
        const qsizetype blockEnd = std::min(n, block + kCancelStride);
        for (qsizetype i = block; i < blockEnd; ++i) {
            node = next(node, data[i]);
            // Every keyword that ends here: the node's own and those of its shorter suffixes.
            for (int out = m_nodes[size_t(node)].output; out > 0;
                 out = m_nodes[size_t(m_nodes[size_t(out)].fail)].output) {
                const Node& hit = m_nodes[size_t(out)];
                const size_t k = size_t(hit.keyword);
                // Example: the keyword "aa" in "aaaa" ends at i = 1, 2 and 3. The match ending at
                // 2 starts at 1, which is before countedEnd 2, so it is skipped and the count is
                // 2.
                if (i + 1 - hit.depth >= countedEnd[k]) {
                    countedEnd[k] = i + 1;
                    if (++counts[k] > limit)
                        throw platform::AppError(platform::err::Overflow);
                }
            }
        }
    }
    QList<qint64> result;
    result.reserve(qsizetype(m_keywordOf.size()));
    for (const int k : m_keywordOf)
        result.append(k < 0 ? 0 : counts[size_t(k)]);
    return result;
}
