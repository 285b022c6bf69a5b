#pragma once

#include <QString>

// One keyword with its last result on one engine. Every result field is text, as it comes
// from result pages and files; an empty text means no value.
class clsKeyword
{
public:
    QString Keyword() const { return m_Keyword; }
    void setKeyword(const QString& v) { m_Keyword = v; }
    QString Count() const { return m_Count; }
    void setCount(const QString& v) { m_Count = v; }
    // Short date of the last lookup, or "Failed".
    QString Status() const { return m_Status; }
    void setStatus(const QString& v) { m_Status = v; }
    QString CurPos() const { return m_CurPos; }
    void setCurPos(const QString& v) { m_CurPos = v; }
    QString URL() const { return m_URL; }
    void setURL(const QString& v) { m_URL = v; }
    QString Page() const { return m_Page; }
    void setPage(const QString& v) { m_Page = v; }
    QString LastPosition() const { return m_LastPosition; }
    void setLastPosition(const QString& v) { m_LastPosition = v; }
    QString Change() const { return m_Change; }
    void setChange(const QString& v) { m_Change = v; }
    // Ticked in the keyword window's "Show" column.
    bool Optimize() const { return m_Optimize; }
    void setOptimize(bool v) { m_Optimize = v; }

    // An extra-hit row lists a further match of another keyword of the list (its base).
    // Such rows live only in the engine's results file, never in the keyword list file.
    // The mark is set where the rows are made, never guessed from the text: a user's own
    // keyword may well read "iphone (3)".
    bool IsExtraHit() const { return !m_ExtraHitOf.isEmpty(); }
    QString ExtraHitOf() const { return m_ExtraHitOf; }
    void setExtraHitOf(const QString& baseKeyword) { m_ExtraHitOf = baseKeyword; }

private:
    QString m_Keyword;
    QString m_Count;
    QString m_Status;
    QString m_CurPos;
    QString m_URL;
    QString m_Page;
    QString m_LastPosition;
    QString m_Change;
    bool m_Optimize = true;
    QString m_ExtraHitOf;
};
