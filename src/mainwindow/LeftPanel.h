#pragma once

#include "foundation/AddressListView.h"

#include <QIcon>
#include <QWidget>

class ProjectComboBox;
class QComboBox;
class QLabel;
class QToolButton;
class QTreeWidget;

// The main window's left panel: the project box, the engine tree and the tracked-address
// list with its collapsible title. The address title sits at 2.2/3 of the usable height,
// or, collapsed, at the bottom with no room for the list; no control gets a negative size.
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

    // AddressListView
    void clearItems() override;
    void addItem(const QString& key, const QString& text, const QString& icon) override;

Q_SIGNALS:
    void arrowClicked();
    // A double-click on the project box, also one whose first press opened its list.
    void projectBoxDoubleClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutControls();

    QLabel* m_projectTitle;
    ProjectComboBox* m_projectBox;
    QTreeWidget* m_engineTree;
    QLabel* m_addressTitle;
    QToolButton* m_arrow;
    QTreeWidget* m_addressList;
    bool m_collapsed = false;
};
