#pragma once

#include "foundation/Keyword.h"
#include "foundation/KeywordList.h"

#include <QList>
#include <QStringList>
#include <vector>

// What the keywords of a lookup's batch showed when the lookup started, so that a stopped
// lookup can give it back: only the keywords it finished keep their new results.
// Otherwise a keyword stopped after its first page would show, and later save, "not found"
// under its old date. A keyword's results are kept when its own lookup starts, so a lookup
// of 50,000 keywords starts without copying any, and a stop gives back only the keywords
// that had started.
class LookupSnapshot
{
public:
    // The list's rows as they stand when a lookup of batchSize keywords starts.
    void take(const KeywordList& list, qsizetype batchSize);
    // The keyword with that text is about to be looked up: its result fields are kept.
    void keep(const KeywordList& list, const QString& text);
    void clear();
    bool isEmpty() const { return m_keywords.empty(); }

    // Gives every keyword kept that is not among finished (texts, letter case ignored) and
    // is still listed the values it had, and its further-match rows of the start in place
    // of the ones it has now. The rows listed at the start keep their order and each row
    // given back stands where it stood among them; the rows that came since (further
    // matches of finished keywords, keywords added meanwhile) follow them in the order they
    // have, as at a run's end. The list's index is built once.
    void restoreUnfinished(KeywordList& list, const QStringList& finished) const;

private:
    // A keyword's result fields before its lookup.
    struct Results
    {
        KeywordList::KeywordPtr keyword;
        QString resultCount;
        QString status;
        QString position;
        QString url;
        QString page;
        QString lastPosition;
        QString change;
    };

    std::vector<Results> m_keywords;
    // The list's rows at the start, shared with the list, not copied. A further-match row
    // that a lookup drops is never changed after, so the rows of the start are what a stop
    // gives back; they also stay alive, so that no row made since has the address of one.
    QList<KeywordList::KeywordPtr> m_order;
};
