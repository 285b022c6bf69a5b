#pragma once

#include <QString>
#include <QStringList>

// Where a project's files live: the program folder's "Projects" folder holds one folder per
// project with its project file, its keyword list "Keywords.dat" and one results file per
// engine. Project names come from outside, so each becomes a folder name only through
// platform::childPath; every reader and writer of these files takes its path from here.
namespace ProjectFiles {

// The program folder's "Projects" folder.
QString projectsFolder();
// The project's own folder; "" when the name cannot be one (empty, or a name that would
// leave the Projects folder).
QString folder(const QString& projectName);
// Creates the Projects folder and the project's folder when missing; the folder, or ""
// when refused or not made.
QString makeFolder(const QString& projectName);
// The project file: the project's folder, the project name and ".dat" (a project named
// "Keywords" adds " project", as its folder holds the keyword list "Keywords.dat").
QString settingsFile(const QString& projectName);
// The project's "Keywords.dat"; "" when the project name cannot be a folder name.
QString keywordListFile(const QString& projectName);
// The project's results file of the engine; "" when refused.
QString resultsFile(const QString& projectName, const QString& engine);
// The engine results files that are in the project's folder, by name: every ".dat" file there
// but the project file, the keyword list and the copies kept of damaged files.
QStringList resultsFiles(const QString& projectName);
// The engine name without "(", ")", "," and ".", as results files are named.
QString engineFileStem(const QString& engine);

} // namespace ProjectFiles
