#pragma once

#include <QString>

// One keyword with its last result on one engine. Every result field is text, as it comes
// from result pages and files; an empty text means no value.
class Keyword
{
public:
    QString text() const { return m_text; }
    void setText(const QString& v) { m_text = v; }
    // The engine's result count for the keyword, as the page gave it.
    QString resultCount() const { return m_resultCount; }
    void setResultCount(const QString& v) { m_resultCount = v; }
    // Short date of the last lookup, or "Failed".
    QString status() const { return m_status; }
    void setStatus(const QString& v) { m_status = v; }
    QString position() const { return m_position; }
    void setPosition(const QString& v) { m_position = v; }
    QString url() const { return m_url; }
    void setUrl(const QString& v) { m_url = v; }
    QString page() const { return m_page; }
    void setPage(const QString& v) { m_page = v; }
    QString lastPosition() const { return m_lastPosition; }
    void setLastPosition(const QString& v) { m_lastPosition = v; }
    QString change() const { return m_change; }
    void setChange(const QString& v) { m_change = v; }
    // Ticked in the keyword window's "Show" column: a keyword the user optimizes a page for.
    bool isOptimized() const { return m_optimized; }
    void setOptimized(bool v) { m_optimized = v; }

    // An extra-hit row lists a further match of another keyword of the list (its base).
    // Such rows live only in the engine's results file, never in the keyword list file.
    // The mark is set where the rows are made, never guessed from the text: a user's own
    // keyword may well read "iphone (3)".
    bool isExtraHit() const { return !m_extraHitOf.isEmpty(); }
    QString extraHitOf() const { return m_extraHitOf; }
    void setExtraHitOf(const QString& baseKeyword) { m_extraHitOf = baseKeyword; }

private:
    // The list writes its files from the fields where they are.
    friend class KeywordList;

    QString m_text;
    QString m_resultCount;
    QString m_status;
    QString m_position;
    QString m_url;
    QString m_page;
    QString m_lastPosition;
    QString m_change;
    bool m_optimized = true;
    QString m_extraHitOf;
};
