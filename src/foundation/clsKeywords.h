#pragma once

#include "foundation/clsKeyword.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

// A project's keyword list, bound to one project (AccountName) and one engine (Engine),
// with that engine's last results. Keywords are keyed by their text without regard to
// letter case and keep their insertion order; look-ups by text cost constant time, so
// a lookup run over 10,000 keywords stays linear.
class clsKeywords
{
public:
    using KeywordPtr = std::shared_ptr<clsKeyword>;

    QString Engine() const { return m_Engine; }
    void setEngine(const QString& v) { m_Engine = v; }
    QString AccountName() const { return m_AccountName; }
    void setAccountName(const QString& v) { m_AccountName = v; }

    // The keywords in list order (the reference stays valid until the list changes). The
    // objects are shared: changing one changes the list's.
    const QList<KeywordPtr>& Keywords() const;
    int Count() const;
    // 1-based; throw VbError 9 outside 1..Count.
    QString GetKeyword(int i) const;
    KeywordPtr Item(int i) const;
    // The keyword with that text (letter case ignored), or null.
    KeywordPtr Find(const QString& sKeyword) const;
    bool InKeywordsCollection(const QString& sKeyword) const { return Find(sKeyword) != nullptr; }

    void RemoveAll();
    // 1-based; throws VbError 9 outside 1..Count.
    void Remove(int index);
    // False when no keyword has that text.
    bool Remove(const QString& sKey);
    // Adds a new keyword (Optimize True, no results) at the end (iBefore -1, or any value
    // outside 1..Count) or before the iBefore-th. A text already present (letter case
    // ignored) or one that IsValidKeyword refuses is not added; the result tells.
    bool Add(const QString& sKeyword, int iBefore = -1);
    // The same for an existing object, keyed by its Keyword.
    bool AddKeyword(const KeywordPtr& oKeyword, int iBefore = -1);

    // Whether a new keyword may enter the list: not blank, and free of ";", CR, LF and NUL,
    // which would break the keyword files. Every place where keywords enter calls it.
    static bool IsValidKeyword(const QString& sKeyword);
    // The engine name without "(", ")", "," and ".".
    static QString EngineFileStem(const QString& sEngine);
    // The project's "Keywords.dat"; "" when the project name cannot be a folder name.
    static QString KeywordListFile(const QString& sAccountName);
    // The project's results file of the engine; "" when refused.
    static QString ResultsFile(const QString& sAccountName, const QString& sEngine);

    // Replaces the list by the keywords of the project's keyword list file (no results).
    // Bad or repeated lines are skipped and logged; the rest loads.
    void LoadKeywords();
    // Copies the engine's last results into the list and re-creates the extra-hit rows.
    void FillKeywordsLookupValue();
    // Writes the keyword list file (extra-hit rows left out). Returns whether it worked.
    bool SaveKeywords();
    // Writes the engine's results file, extra-hit rows included. Returns whether it worked.
    bool SaveKeywordResults();

    // Applies one result value ("Count", "LastPos", "CurPos", "Page", "URL", "Status";
    // letter case ignored) to the keyword with that text. True when an existing keyword
    // was updated. A text not in the list is appended as a new keyword; with "CurPos" it
    // keeps the position and today's date. When that text is a keyword of the list
    // followed by "(n)" and the field is "CurPos", the new row is an extra-hit row of that
    // keyword: this is how the result parser files second and later matches.
    // "LastPos" drops the keyword's extra-hit rows of earlier runs.
    bool UpdateObject(const QString& sKeyword, const QString& sFieldName, const QString& sValue);

private:
    static QString fold(const QString& s) { return s.toCaseFolded(); }
    // Inserts without checking the text's characters (loading keeps what files hold).
    bool insert(const KeywordPtr& oKeyword, int iBefore);
    void removeAt(qsizetype slot);
    void compact() const;
    void dropExtraHits(const QString& foldedBase);
    QString projectFolder() const;
    // The project folder exists (made when missing); logs label with "Path not found" when not.
    bool hasProjectFolder(const QString& label) const;

    struct Entry
    {
        QString key;        // folded text under which the keyword was added
        KeywordPtr keyword; // null once removed
    };

    QString m_Engine;
    QString m_AccountName;
    // Removal leaves a hole that is closed the next time positions matter, so dropping
    // rows during a run costs constant time.
    mutable std::vector<Entry> m_entries;
    mutable QHash<QString, qsizetype> m_index; // folded key -> slot in m_entries
    mutable qsizetype m_holes = 0;
    mutable QList<KeywordPtr> m_list; // Keywords() in order
    mutable bool m_listValid = true;
    QHash<QString, QList<QString>> m_extraHits; // folded base -> folded keys of its rows
};
