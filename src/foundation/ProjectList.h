#pragma once

#include "foundation/MainWindowHost.h"
#include "foundation/ProjectBox.h"

#include <QString>

// The application object: moves the project list between "project.dat" and the main
// window's project box.
class ProjectList
{
public:
    // Stores the project list path and hands itself to the main window.
    explicit ProjectList(MainWindowHost& host);

    void display();
    QString fileName() const { return m_fileName; }

    // Appends the file's project names to the box; false after an error (the names added
    // before it stay). A file that is there but is no project list (not text, no "Accounts"
    // section, or project names without a count) is set aside, renamed beside itself, and
    // the user told; the list is then empty, and true.
    bool load();
    // Writes the box's items as keys 1..n and "Last" = n; keys above stay in the file.
    // Returns whether every value was written. A damaged list that could not be set aside
    // is never written.
    bool save();

private:
    void setDamagedListAside();

    MainWindowHost& m_host;
    QString m_fileName;
    bool m_keepDamagedFile = false; // a damaged list stayed in place: it is not written
};
