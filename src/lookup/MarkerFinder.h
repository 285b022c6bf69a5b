#pragma once

#include <QString>

class FoldedText;

// Finds one (already folded) marker in a folded text. It remembers how far it has searched,
// so a scan whose start only moves forward reads every part of the text once, and it reads
// no further than the end it is given.
class MarkerFinder
{
public:
    MarkerFinder(const FoldedText& page, QString foldedMarker);

    // The first position at or after from where the marker starts and which it fits before end,
    // or -1. An empty marker is found at from (when from <= end), as a text search for an empty text does.
    qsizetype find(qsizetype from, qsizetype end);
    qsizetype length() const { return m_marker.size(); }
    bool isEmpty() const { return m_marker.isEmpty(); }

private:
    const FoldedText& m_page;
    QString m_marker;
    qsizetype m_from = -1; // no occurrence starts in [m_from, m_scanned)
    qsizetype m_scanned = -1;
    bool m_found = false; // the marker starts at m_scanned
};
