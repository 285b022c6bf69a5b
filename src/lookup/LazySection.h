#pragma once

#include "lookup/FoldedText.h"
#include "lookup/MarkerFinder.h"

// The part of a page that PageMarkers::cutSection(page, {0, size}, start, end) cuts, and the
// cuts of its items. When the part runs from its start marker to the first end marker after
// it, that end is searched only as far as the item cuts need it: the page is then read once,
// front to back, each part while it is still in the cache, instead of once to find the end
// and once more for the items.
class LazySection
{
public:
    // start and end stay in use for the section's life.
    LazySection(const FoldedText& page, MarkerFinder& start, MarkerFinder& end);
    LazySection(const LazySection&) = delete;
    LazySection& operator=(const LazySection&) = delete;

    qsizetype begin() const { return m_begin; }
    bool isEmpty() { return !covers(m_begin + 1); }
    // The first position at or after from where the finder's marker starts and which it fits
    // in the section, or -1 (MarkerFinder::find with the section's end).
    qsizetype find(MarkerFinder& finder, qsizetype from);
    // PageMarkers::cutSection over the section: the piece cut, and the section moved past it.
    // changed tells whether the section moved.
    TextSpan cut(MarkerFinder& s, MarkerFinder& e, bool& changed);

private:
    // Whether x is at or before the section's end.
    bool covers(qsizetype x);
    // Where the section is known to reach: its end once that is found.
    qsizetype knownEnd() const { return m_endMarker ? m_lastNonBlank + 1 : m_end; }
    // Searches the end marker one step further; finds the end when the step holds it.
    void advance();
    qsizetype end();

    const FoldedText& m_page;
    MarkerFinder* m_endMarker = nullptr; // null once the end is found
    qsizetype m_begin = 0;
    qsizetype m_end = 0;
    // While the end is searched: the end marker starts nowhere before m_frontier, and
    // m_lastNonBlank is the last character before it that is no blank, so the section
    // (its trailing blanks trimmed) reaches past it.
    qsizetype m_frontier = 0;
    qsizetype m_lastNonBlank = 0;
};
