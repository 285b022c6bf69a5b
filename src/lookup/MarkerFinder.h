#pragma once

#include <QString>

// Finds one (already folded) marker in a folded text. It remembers its last answer, so a scan
// whose start only moves forward reads every part of the text once.
class MarkerFinder
{
public:
    MarkerFinder(const QString& folded, QString foldedMarker);

    // The first position at or after from where the marker starts and which it fits before end,
    // or -1. An empty marker is found at from (when from <= end), as a text search for an empty text does.
    qsizetype find(qsizetype from, qsizetype end);
    qsizetype length() const { return m_marker.size(); }
    bool isEmpty() const { return m_marker.isEmpty(); }
    const QString& marker() const { return m_marker; }

private:
    const QString& m_text;
    QString m_marker;
    qsizetype m_from = -1; // no occurrence in [m_from, m_pos)
    qsizetype m_pos = -1;  // the occurrence found from m_from, -1 for none up to the text's end
};
