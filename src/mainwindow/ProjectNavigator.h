#pragma once

#include <QObject>
#include <functional>
#include <memory>

class EngineTable;
class LeftPanel;
class Project;
class QTreeWidgetItem;

// What the user picks in the left panel becomes the displayed project and engine: a project
// chosen in the box is read and its addresses and engines are shown, the first engine
// chosen; a node chosen in the engine tree is shown, unless the visible keyword window is
// looking up, which keeps its engine.
class ProjectNavigator : public QObject
{
    Q_OBJECT

public:
    explicit ProjectNavigator(LeftPanel& panel, QObject* parent = nullptr);

    void setEngineTable(std::shared_ptr<const EngineTable> table) { m_engineTable = std::move(table); }
    // Whether the visible keyword window is looking up now.
    void setLookupRunning(std::function<bool()> running) { m_lookupRunning = std::move(running); }

    void selectProject(int index);
    // Reads the project the box shows and shows it.
    void showSelectedProject();
    // Shows the project's engines under their markets and chooses the first engine.
    void showEngines(const std::shared_ptr<Project>& project);
    // Chooses a node of the engine tree, as a click on it does.
    void showNode(QTreeWidgetItem* node);
    void showEngine(const QString& engine);

Q_SIGNALS:
    // The project the box shows is the displayed one; it is read and shown next.
    void projectChosen(std::shared_ptr<Project> project);
    void engineChosen(const QString& engine);
    // A market is no engine: nothing shows in the keyword window's place of it.
    void marketChosen();

private:
    LeftPanel& m_panel;
    std::shared_ptr<const EngineTable> m_engineTable;
    std::function<bool()> m_lookupRunning;
};
