#pragma once

#include <QString>
#include <memory>

class EngineTable;
class ProjectList;

// The main window's project box, as the application object fills and reads it.
class ProjectBox
{
public:
    virtual ~ProjectBox() = default;
    virtual int count() const = 0;
    // 0-based, as the box counts.
    virtual QString item(int index) const = 0;
    virtual void addItem(const QString& name) = 0;
};

// What the application object needs of the main window; the main window implements it.
class MainWindowHost
{
public:
    virtual ~MainWindowHost() = default;
    // Hands the application object to the window, which keeps it from then on.
    virtual void create(ProjectList* app) = 0;
    // Loads the window; its load runs to its end inside this call.
    virtual void load() = 0;
    virtual ProjectBox& projectBox() = 0;
};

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
