/*
 * Stores each non-empty tracked address twice, once as written and once case-folded, at the same
 * index in both lists. matches then tests one item against each tracked address in turn.
 */
#include "lookup/ResultMatcher.h"

#include "lookup/FoldedText.h"
#include "lookup/TextSearch.h"

ResultMatcher::ResultMatcher(const QList<TrackedAddress>& tracked)
{
    for (const TrackedAddress& url : tracked) {
        const QString address = url.url();
        if (address.isEmpty())
            continue;
        m_tracked << address;
        m_trackedFolded << FoldedText::fold(address);
    }
}

QStringList ResultMatcher::matches(const QString& address, QStringView foldedItem) const
{
    QStringList found;
    if (m_tracked.isEmpty())
        return found;
    const QString foldedAddress = FoldedText::fold(address);
    for (qsizetype i = 0; i < m_tracked.size(); ++i) {
        if (TextSearch::contains(foldedAddress, m_trackedFolded[i]) ||
            TextSearch::contains(m_trackedFolded[i], foldedAddress))
            found << address;
        else if (TextSearch::contains(foldedItem, m_trackedFolded[i]))
            found << m_tracked[i];
    }
    return found;
}
