#pragma once

#include <QList>
#include <QString>

namespace platform {

// A file that could not be written, and the system's reason.
struct FileFailure
{
    QString path;
    QString reason;
    bool operator==(const FileFailure&) const = default;
};

// "path: reason", the way every failed save names its file.
QString fileErrorText(const QString& path, const QString& reason);
// The system's description of an errno value.
QString systemErrorText(int code);

// Tells the user that path could not be written and why: a "Save File" box at once, or,
// while a SaveFailureScope is open, a line of that scope's one box.
void reportSaveFailure(const QString& path, const QString& reason);

// One operation of the user's (a lookup's end, a report) that may fail to write several
// files: the failures are gathered and shown in one "Save File" box when the outermost
// scope finishes, rather than one box per file. Scopes nest; an inner one adds to the
// outermost. For the window's thread only.
class SaveFailureScope
{
public:
    SaveFailureScope();
    // Finishes the scope when finish() was not called.
    ~SaveFailureScope();
    SaveFailureScope(const SaveFailureScope&) = delete;
    SaveFailureScope& operator=(const SaveFailureScope&) = delete;

    void add(const QString& path, const QString& reason);
    void add(const QList<FileFailure>& failures);
    // Files that failed as well but are not named (the log names them): counted in the box.
    void addUnlisted(int count);
    // A line shown under the files, once, when any failed.
    void setNote(const QString& note);
    // Whether a failure has reached this operation's box so far.
    bool hasFailures() const;
    // Closes the scope; the outermost one shows the box when anything failed.
    void finish();
    // Closes the scope without a box: what it gathered is handed over, for a box elsewhere.
    QList<FileFailure> take(int* unlisted = nullptr, QString* note = nullptr);

    // The box's text for these failures: "path: reason" for each file; more than two files of
    // one folder that failed for one reason share a line.
    static QString messageText(const QList<FileFailure>& failures, const QString& note = QString(),
                               int unlisted = 0);

private:
    SaveFailureScope& outermost();

    SaveFailureScope* m_outer = nullptr;
    bool m_finished = false;
    QList<FileFailure> m_failures;
    int m_unlisted = 0;
    QString m_note;
    int m_uncaught = 0; // exceptions in flight when the scope opened
};

} // namespace platform
