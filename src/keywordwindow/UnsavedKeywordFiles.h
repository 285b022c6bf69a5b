#pragma once

#include "platform/SaveFailures.h"

#include <QList>
#include <QString>

class KeywordList;

// Which of a keyword list's files its last save could not write (a full disk): the keyword
// list file, the engine's results file, or both. Until a save writes them they hold less
// than the window shows, so the window's next save writes them again and its close asks
// before leaving them so.
class UnsavedKeywordFiles
{
public:
    // The outcome of a save of list's keyword list file or of its results file. A save that
    // an unreadable list refused is left out: no save can write it until a load reads it.
    void noteListSave(const KeywordList& list, bool saved);
    void noteResultsSave(const KeywordList& list, bool saved);
    bool isEmpty() const { return !m_list && !m_results; }
    void clear();

    // Writes again what is unsaved of list; the results file only with results (not while a
    // run changes them: it writes them when it ends). A failure is told as any save's.
    // Returns whether what it may write is written now.
    bool saveAgain(KeywordList& list, bool results);

    // The question before the files are left unsaved: the project and the files that could
    // not be written, and whether to try again.
    static QString question(const QString& projectName, const QList<platform::FileFailure>& failures);

private:
    bool m_list = false;
    bool m_results = false;
};
