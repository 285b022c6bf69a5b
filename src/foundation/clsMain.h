#pragma once

#include <QString>
#include <memory>

class clsEngine;
class clsMain;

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
    virtual void create(clsMain* app) = 0;
    // Loads the window; its load runs to its end inside this call.
    virtual void load() = 0;
    virtual ProjectBox& cboAccount() = 0;
};

// The application object: moves the project list between "project.dat" and the main
// window's project box, and carries the engine table.
class clsMain
{
public:
    // Stores the project list path and hands itself to the main window.
    explicit clsMain(MainWindowHost& frmMain);

    void Display();
    std::shared_ptr<clsEngine> EngineObject() const { return m_EngineObject; }
    void setEngineObject(std::shared_ptr<clsEngine> v) { m_EngineObject = std::move(v); }
    QString ProjectListFile() const { return m_sProjectFile; }

    // Appends the file's project names to the box; false after an error (the names added
    // before it stay).
    bool loadAccount();
    // Writes the box's items as keys 1..n and "Last" = n; keys above stay in the file.
    // Returns whether every value was written.
    bool SaveAccount();

private:
    MainWindowHost& m_frmMain;
    QString m_sProjectFile;
    std::shared_ptr<clsEngine> m_EngineObject;
};
