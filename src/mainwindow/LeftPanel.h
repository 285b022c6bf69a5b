#pragma once

#include "foundation/AddressListView.h"
#include "mainwindow/ProjectEngines.h"

#include <QIcon>
#include <QWidget>

class ProjectComboBox;
class QComboBox;
class QLabel;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The main window's left panel: the project box, the engine tree and the tracked-address
// list with its collapsible title. The address title sits at 2.2/3 of the usable height,
// or, collapsed, at the bottom with no room for the list; no control gets a negative size.
// The panel tells what the user picks; the main window decides what it shows.
class LeftPanel : public QWidget, public AddressListView
{
    Q_OBJECT

public:
    explicit LeftPanel(QWidget* parent = nullptr);

    QLabel* projectTitle() const { return m_projectTitle; }
    QComboBox* projectBox() const;
    QTreeWidget* engineTree() const { return m_engineTree; }
    QLabel* addressTitle() const { return m_addressTitle; }
    QToolButton* arrow() const { return m_arrow; }
    QTreeWidget* addressList() const { return m_addressList; }

    // The project box's names, in its order.
    QStringList projectNames() const;

    bool isCollapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);
    // The arrow shows where a click moves the address box: up while collapsed.
    void showArrowFor(bool collapsed);

    // Icons by the keys of the tree and the list: "Market", "ProjectFolder",
    // "ProjectFolderOpen", "Normal", "Competitor".
    static QIcon icon(const QString& key);
    // The narrowest the panel may be dragged: 500 twips.
    int minimumPanelWidth() const;
    // Twips to pixels at this panel's resolution.
    int pixels(double twips) const;

    // The engine tree. Filling it, clearing it and selecting quietly raise no nodeChosen.
    // Shows the markets with their engines in place of what the tree showed, every market
    // open, and returns the node a new tree starts on: the first market's first engine.
    QTreeWidgetItem* showEngines(const QList<ProjectEngines::Market>& markets);
    void clearEngineTree();
    // The engines the tree shows, in its order.
    QStringList engineNames() const { return m_engineNames; }
    QTreeWidgetItem* engineNode(const QString& engine) const;
    void selectNodeQuietly(QTreeWidgetItem* node);
    // The node whose market or engine the window shows.
    QTreeWidgetItem* shownNode() const { return m_shownNode; }
    // Makes the node the shown one and selects it; false when a node of its key (letter case
    // ignored) is shown already.
    bool setShownNode(QTreeWidgetItem* node);

    // Opens the selected tracked address in the browser, "http://" put before an address
    // without a scheme.
    void openSelectedAddress(bool busyPointer);
    // Selects the rows of a result list whose address holds the selected tracked address,
    // or is held in it.
    void markSelectedAddressIn(QTreeWidget* results) const;

    // AddressListView
    void clearItems() override;
    void addItem(const QString& key, const QString& text, const QString& icon) override;

Q_SIGNALS:
    // A double-click on the project box while it holds projects (also one whose first press
    // opened its list), or on a project node of the engine tree.
    void editProjectRequested();
    // The user picked a node of the engine tree.
    void nodeChosen(QTreeWidgetItem* node);
    // A click on the shown engine's node, which may bring back its closed keyword window.
    void shownEngineClicked();
    // A right click on the engine tree while an engine is selected.
    void engineMenuRequested(const QPoint& globalPosition);
    void addressMenuRequested(const QPoint& globalPosition);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutControls();
    void toggleAddressList();
    void connectEngineTree();

    QLabel* m_projectTitle;
    ProjectComboBox* m_projectBox;
    QTreeWidget* m_engineTree;
    QLabel* m_addressTitle;
    QToolButton* m_arrow;
    QTreeWidget* m_addressList;
    bool m_collapsed = false;
    QStringList m_engineNames;
    QTreeWidgetItem* m_shownNode = nullptr;
    // The panel itself sets the tree's current node: no nodeChosen.
    bool m_selectingQuietly = false;
};
