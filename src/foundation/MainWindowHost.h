#pragma once

class ProjectBox;
class ProjectList;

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
