#pragma once

#include "foundation/Keyword.h"
#include "foundation/KeywordList.h"

#include <QList>
#include <QStringList>
#include <utility>

// What the keywords of a lookup's batch showed when the lookup started, so that a stopped
// lookup can give it back: only the keywords it finished keep their new results.
// Otherwise a keyword stopped after its first page would show, and later save, "not found"
// under its old date.
class LookupSnapshot
{
public:
    // Keeps the batch's keywords (each once, letter case ignored), their further-match rows
    // and the list's order.
    void take(const KeywordList& list, const QStringList& batch);
    void clear();
    bool isEmpty() const { return m_entries.isEmpty(); }

    // Gives every keyword of the batch that is not among finished (texts, letter case
    // ignored) and is still listed the values it had, and its further-match rows the
    // places they had.
    void restoreUnfinished(KeywordList& list, const QStringList& finished) const;

private:
    struct Entry
    {
        KeywordList::KeywordPtr keyword;
        Keyword values;
        // Its further-match rows: the listed object and what it held.
        QList<std::pair<KeywordList::KeywordPtr, Keyword>> extraHits;
    };

    QList<Entry> m_entries;
    // The list's order when the lookup started.
    QList<KeywordList::KeywordPtr> m_order;
};
