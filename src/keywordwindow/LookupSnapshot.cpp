#include "keywordwindow/LookupSnapshot.h"

#include <QHash>
#include <algorithm>

void LookupSnapshot::take(const KeywordList& list, qsizetype batchSize)
{
    clear();
    m_order = list.keywords();
    // Room for every keyword of the batch, used only as they start.
    m_keywords.reserve(size_t(batchSize));
}

void LookupSnapshot::keep(const KeywordList& list, const QString& text)
{
    // A keyword kept twice is given back as it was first kept.
    if (const KeywordList::KeywordPtr keyword = list.find(text)) {
        const Keyword& k = *keyword;
        m_keywords.push_back(Results{keyword, k.resultCount(), k.status(), k.position(), k.url(), k.page(),
                                     k.lastPosition(), k.change()});
    }
}

void LookupSnapshot::clear()
{
    // Its room goes too: a window keeps no copy between lookups.
    m_keywords = {};
    m_order.clear();
}

void LookupSnapshot::restoreUnfinished(KeywordList& list, const QStringList& finishedTexts) const
{
    if (m_keywords.empty())
        return;
    const qsizetype starting = m_order.size();
    QHash<const Keyword*, qsizetype> places;
    places.reserve(starting);
    for (qsizetype i = 0; i < starting; ++i)
        places.insert(m_order.at(i).get(), i);
    const auto placeOf = [&](const Keyword* k) { return k ? places.value(k, -1) : qsizetype(-1); };

    // What became of each row of the start.
    enum State : unsigned char { Gone, Listed, Finished, GivenBack };
    std::vector<State> state(size_t(starting), Gone);
    const QList<KeywordList::KeywordPtr>& now = list.keywords();
    std::vector<qsizetype> nowPlaces(size_t(now.size()));
    for (qsizetype i = 0; i < now.size(); ++i) {
        const qsizetype place = placeOf(now.at(i).get());
        nowPlaces[size_t(i)] = place;
        if (place >= 0)
            state[size_t(place)] = Listed;
    }
    for (const QString& text : finishedTexts) {
        const qsizetype place = placeOf(list.find(text).get());
        if (place >= 0)
            state[size_t(place)] = Finished;
    }
    bool any = false;
    for (const Results& r : m_keywords) {
        const qsizetype place = placeOf(r.keyword.get());
        if (place < 0 || state[size_t(place)] != Listed)
            continue;
        state[size_t(place)] = GivenBack;
        any = true;
        Keyword& k = *r.keyword;
        k.setResultCount(r.resultCount);
        k.setStatus(r.status);
        k.setPosition(r.position);
        k.setUrl(r.url);
        k.setPage(r.page);
        k.setLastPosition(r.lastPosition);
        k.setChange(r.change);
    }
    if (!any)
        return;

    // The further-match rows of a keyword given back are those it had at the start.
    const auto ofGivenBack = [&](const Keyword& row) {
        if (!row.isExtraHit())
            return false;
        const qsizetype base = placeOf(list.find(row.extraHitOf()).get());
        return base >= 0 && state[size_t(base)] == GivenBack;
    };
    QList<KeywordList::KeywordPtr> rows;
    rows.reserve(now.size() + starting);
    qsizetype next = 0; // the first row of the start not placed yet
    const auto giveBackBefore = [&](qsizetype place) {
        for (; next < place; ++next) {
            const KeywordList::KeywordPtr& row = m_order.at(next);
            if (!ofGivenBack(*row))
                continue;
            // A row that stays keeps its text, as a keyword added meanwhile may have taken it.
            const KeywordList::KeywordPtr holder = list.find(row->text());
            if (!holder || holder == row || ofGivenBack(*holder))
                rows.append(row);
        }
    };
    // Rows that came since the start, waiting for the next row of the start.
    QList<KeywordList::KeywordPtr> came;
    for (qsizetype i = 0; i < now.size(); ++i) {
        const KeywordList::KeywordPtr& row = now.at(i);
        if (ofGivenBack(*row))
            continue;
        const qsizetype place = nowPlaces[size_t(i)];
        if (place < 0) {
            came.append(row);
            continue;
        }
        giveBackBefore(place);
        next = std::max(next, place + 1);
        rows += came;
        came.clear();
        rows.append(row);
    }
    giveBackBefore(starting);
    rows += came;
    list.setRows(rows);
}
