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
    // before it stay).
    bool load();
    // Writes the box's items as keys 1..n and "Last" = n; keys above stay in the file.
    // Returns whether every value was written.
    bool save();

private:
    MainWindowHost& m_host;
    QString m_fileName;
};
