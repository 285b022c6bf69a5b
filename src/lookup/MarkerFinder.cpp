#include "lookup/MarkerFinder.h"

#include "lookup/TextSearch.h"

MarkerFinder::MarkerFinder(const QString& folded, QString foldedMarker)
    : m_text(folded), m_marker(std::move(foldedMarker))
{
}

qsizetype MarkerFinder::find(qsizetype from, qsizetype end)
{
    if (from < 0 || from > end)
        return -1;
    if (m_marker.isEmpty())
        return from;
    qsizetype pos;
    if (m_from >= 0 && from >= m_from && (m_pos < 0 || from <= m_pos)) {
        pos = m_pos;
    } else {
        pos = TextSearch::indexOf(m_text, m_marker, from);
        m_from = from;
        m_pos = pos;
    }
    if (pos < 0 || pos + m_marker.size() > end)
        return -1;
    return pos;
}
