#include "lookup/LazySection.h"

#include "lookup/PageMarkers.h"

#include <algorithm>

namespace {
// How far the end marker is searched ahead of what the cuts need.
constexpr qsizetype kEndSearchStep = 16 * 1024;
} // namespace

LazySection::LazySection(const FoldedText& page, MarkerFinder& start, MarkerFinder& end) : m_page(page)
{
    const QString& text = page.text();
    const qsizetype p = start.find(0, page.size());
    qsizetype firstNonBlank = -1;
    qsizetype lastNonBlank = -1;
    if (p >= 0 && !end.isEmpty()) {
        for (qsizetype i = p; i < p + start.length(); ++i) {
            if (text.at(i) != u' ') {
                if (firstNonBlank < 0)
                    firstNonBlank = i;
                lastNonBlank = i;
            }
        }
    }
    if (firstNonBlank < 0) {
        // No start marker, or one of blanks only: the end is found at once.
        TextSpan whole{0, page.size()};
        const TextSpan section = PageMarkers::cutSection(page, whole, start, end);
        m_begin = section.begin;
        m_end = section.end;
        return;
    }
    // The section runs from the start marker to the end marker (or the page's end), blanks
    // trimmed; the marker's own characters that are no blank bound it at both ends.
    m_begin = firstNonBlank;
    m_lastNonBlank = lastNonBlank;
    m_frontier = p + start.length();
    m_endMarker = &end;
}

void LazySection::advance()
{
    const QString& text = m_page.text();
    const qsizetype size = m_page.size();
    const qsizetype stop = std::min(size, m_frontier + kEndSearchStep); // starts [m_frontier, stop)
    const qsizetype q = m_endMarker->find(m_frontier, std::min(size, stop - 1 + m_endMarker->length()));
    if (q < 0 && stop < size) {
        for (qsizetype y = stop - 1; y >= m_frontier; --y) {
            if (text.at(y) != u' ') {
                m_lastNonBlank = y;
                break;
            }
        }
        m_frontier = stop;
        return;
    }
    // Everything between m_lastNonBlank and m_frontier is blank.
    qsizetype y = (q >= 0 ? q : size) - 1;
    while (y > m_lastNonBlank && text.at(y) == u' ')
        --y;
    m_end = y + 1;
    m_endMarker = nullptr;
}

qsizetype LazySection::end()
{
    while (m_endMarker)
        advance();
    return m_end;
}

bool LazySection::covers(qsizetype x)
{
    while (m_endMarker && x > m_lastNonBlank + 1)
        advance();
    return x <= knownEnd();
}

qsizetype LazySection::find(MarkerFinder& finder, qsizetype from)
{
    if (finder.isEmpty())
        return from >= 0 && covers(from) ? from : -1;
    for (;;) {
        const qsizetype pos = finder.find(from, knownEnd());
        if (pos >= 0 || !m_endMarker)
            return pos;
        advance();
    }
}

TextSpan LazySection::cut(MarkerFinder& s, MarkerFinder& e, bool& changed)
{
    changed = false;
    if (isEmpty())
        return {m_begin, m_begin};
    const QString& text = m_page.text();
    const qsizetype p = find(s, m_begin);
    if (p < 0) {
        const qsizetype q = find(e, m_begin);
        if (q < 0)
            return {m_begin, end()};
        const TextSpan piece{m_begin, q + 1};
        changed = q != m_begin;
        m_begin = q;
        return piece;
    }
    const qsizetype q = find(e, p + s.length());
    if (q > p) {
        changed = true;
        m_begin = q + e.length();
        return trimBlanks(text, {p, q});
    }
    const TextSpan before{m_begin, end()};
    const TextSpan piece = trimBlanks(text, {p, before.end});
    changed = !(piece == before);
    m_begin = piece.begin;
    m_end = piece.end;
    return piece;
}
