#pragma once

#include <QString>
#include <QStringView>

// A text with its letter case folded once, so that every search over it that ignores letter
// case is a plain search of code units. The folded form has the same length as the text, so
// a position found in one is the same position in the other.
class FoldedText
{
public:
    FoldedText() = default;
    explicit FoldedText(QString text);

    // One code unit at a time (simple case folding), so positions stay aligned.
    static QString fold(QStringView s);

    const QString& text() const { return m_text; }
    const QString& folded() const { return m_folded; }
    qsizetype size() const { return m_text.size(); }

private:
    QString m_text;
    QString m_folded;
};

// A part of a FoldedText, by 0-based offsets [begin, end).
struct TextSpan
{
    qsizetype begin = 0;
    qsizetype end = 0;

    qsizetype size() const { return end - begin; }
    bool isEmpty() const { return end <= begin; }
    bool operator==(const TextSpan&) const = default;
};

// Finds one (already folded) marker in a folded text. It remembers its last answer, so a scan
// whose start only moves forward reads every part of the text once.
class MarkerFinder
{
public:
    MarkerFinder(const QString& folded, QString foldedMarker);

    // The first position at or after from where the marker starts and which it fits before end,
    // or -1. An empty marker is found at from (when from <= end), as the run-time's search does.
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

// Blanks (only blanks) removed at both ends of a span, as the run-time's Trim does.
TextSpan trimBlanks(const QString& text, TextSpan span);
