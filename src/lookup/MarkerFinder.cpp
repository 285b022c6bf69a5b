/*
 * Searches a folded page for one marker, remembering the window already scanned and whether the
 * marker starts at its edge, so calls whose start moves forward within that window resume rather
 * than read the page again.
 */
#include "lookup/MarkerFinder.h"

#include "lookup/FoldedText.h"

#include <algorithm>

MarkerFinder::MarkerFinder(const FoldedText& page, QString foldedMarker)
    : m_page(page), m_marker(std::move(foldedMarker))
{
}

qsizetype MarkerFinder::find(qsizetype from, qsizetype end)
{
    if (from < 0 || from > end)
        return -1;
    if (m_marker.isEmpty())
        return from;
    // A start before the window or past its scanned edge drops the memory, and the search begins
    // anew at from.
    if (m_from < 0 || from < m_from || from > m_scanned) {
        m_from = from;
        m_scanned = from;
        m_found = false;
    }
    const qsizetype last = std::min(end, m_page.size()) - m_marker.size(); // the last start that fits
    if (m_found)
        return m_scanned <= last ? m_scanned : -1;
    if (m_scanned > last)
        return -1;
    const qsizetype pos = m_page.indexOf(m_marker, m_scanned, last + m_marker.size());
    if (pos >= 0) {
        m_scanned = pos;
        m_found = true;
        return pos;
    }
    m_scanned = last + 1;
    return -1;
}
