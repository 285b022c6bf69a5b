#pragma once

#include "foundation/MainWindowHost.h"
#include "foundation/ProjectBox.h"

#include <QString>
#include <memory>

class EngineTable;

// The application object: moves the project list between "project.dat" and the main
// window's project box, and carries the engine table.
class ProjectList
{
public:
    // Stores the project list path and hands itself to the main window.
    explicit ProjectList(MainWindowHost& host);

    void display();
    std::shared_ptr<EngineTable> engineTable() const { return m_engineTable; }
    void setEngineTable(std::shared_ptr<EngineTable> v) { m_engineTable = std::move(v); }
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
    std::shared_ptr<EngineTable> m_engineTable;
};
