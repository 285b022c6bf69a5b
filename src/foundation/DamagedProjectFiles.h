#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A project's keyword list or project file that holds something that cannot be read. What can
// be read of it is used as before; the file is copied beside itself first, with the files that
// the next save would cut along with it, so that no save writes over what could not be read;
// and the user is told once. For the window's thread only.
namespace DamagedProjectFiles {

struct Finding
{
    QString kind;     // what the file is to the user: "keyword list", "project file"
    QString file;     // the file that could not be read whole
    QString unread;   // what could not be read: "3 of 5 lines (lines 2, 4 and 5)"
    QString rest;     // what became of the rest: "the other lines are loaded"
    QString logLabel; // the label of the load's own log lines
    // Files kept with it (a keyword list's engine results files), and what they are to the
    // user ("the project's engine results").
    QStringList companions;
    QString companionsName;
};

// Copies the file and its companions beside themselves (platform::copyDamagedFileAside: a copy
// with the same bytes already there serves), and, unless the same was found in the file
// before in this run, writes one log line under the finding's label that names the file and
// its copies and queues a message for tellPending: a list reloaded at every engine click, or a
// project file whose next date a scheduled run has written since, is logged and told once.
// False when a copy could not be made: the caller must then not write over the files.
bool keep(const Finding& finding);

// A file that is there but cannot be opened (a loop of links, no read permission, a folder in
// its place): nothing of it is used and nothing is written over it. Writes one log line under
// logLabel naming the file and reason, the system's word for why, and queues a message for
// tellPending, once a run for the same file and reason as keep does.
void notOpened(const QString& kind, const QString& file, const QString& reason, const QString& logLabel);

// Shows the queued messages, one "Open File" box per file, and forgets them. Called where the
// user is at the window (a project or an engine chosen, the program's start); what a scheduled
// run found, which nobody watches, waits here until then.
void tellPending();
// Forgets what was told and queued (tests: each one a run of its own).
void reset();

// Numbers as the messages list them: "2", "2 and 5", "1, 2, 3 and 4"; after ten of them the
// rest is counted ("..., 10 and 252 more").
QString numberList(const QList<int>& numbers);

} // namespace DamagedProjectFiles
