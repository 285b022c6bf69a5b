#pragma once

#include <QString>

// A project: the addresses to look for, the engines to check, the scheduler settings and
// the report and mail options, stored in its own project file.
class clsAccount
{
public:
    // The program folder's "Projects" folder.
    static QString ProjectsFolder();
    // The project's own folder inside it; "" when the name cannot be one (empty, or a name
    // that would leave the Projects folder).
    static QString ProjectFolder(const QString& sAccountName);
    // Creates the Projects folder and the project's folder when missing; the folder, or ""
    // when refused or not made.
    static QString MakeProjectFolder(const QString& sAccountName);
    // The project file: the project's folder, the project name and ".dat".
    static QString ProjectSettingsFile(const QString& sAccountName);
};
