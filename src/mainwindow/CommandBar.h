#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class QToolButton;

// The main window's six menus and its toolbar. The enabled state of a command lives in its
// menu item; every toolbar button and drop-down entry follows one menu item through the
// mirror table, whoever changes the item.
class CommandBar : public QObject
{
    Q_OBJECT

public:
    enum class Menu { File, Keywords, Show, LookUp, Report, Help };

    // Builds the menus into window's menu bar and adds the toolbar to window.
    explicit CommandBar(QMainWindow* window);

    QMenu* menu(Menu menu) const;
    // The item at a 1-based index, separators counted; nullptr outside the menu.
    QAction* item(Menu menu, int index) const;
    int itemCount(Menu menu) const;
    void setItemEnabled(Menu menu, int index, bool enabled);
    bool isItemEnabled(Menu menu, int index) const;

    QToolBar* toolBar() const { return m_toolBar; }
    // The toolbar button by key ("NewAccount", "AddKW", "Show", "LookUp", "Stop", "Report",
    // "Stats", "Help"), its action, and the entries of its drop-down (1-based).
    QToolButton* button(const QString& key) const;
    QAction* buttonAction(const QString& key) const;
    QAction* dropDownEntry(const QString& key, int index) const;
    QStringList buttonKeys() const { return m_buttonKeys; }

    // The two invisible pop-ups of the left panel.
    QMenu* addressMenu() const { return m_addressMenu; }
    QMenu* enginePageMenu() const { return m_enginePageMenu; }

Q_SIGNALS:
    // A menu item was chosen. For the Show items the check marks are as they were before
    // the choice: the handler decides whether they move.
    void menuItemChosen(CommandBar::Menu menu, int index);
    void buttonClicked(const QString& key);
    void dropDownChosen(const QString& key, int index);
    void addressMenuChosen(int index);
    void enginePageMenuChosen(int index);

private:
    struct Mirror
    {
        QAction* target;
        Menu menu;
        int index;
    };

    QMenu* addMenu(QMainWindow* window, Menu menu, const QString& title, const QStringList& items);
    void addButton(const QString& key, const QString& caption, const QString& tip, int icon,
                   const QList<std::pair<QString, QString>>& entries);
    void mirror(const QString& key, int entry, Menu menu, int index);
    void applyMirrors();

    QHash<int, QMenu*> m_menus;
    QHash<int, QList<QAction*>> m_items;
    QToolBar* m_toolBar = nullptr;
    QStringList m_buttonKeys;
    QHash<QString, QAction*> m_buttonActions;
    QHash<QString, QList<QAction*>> m_entries;
    QList<Mirror> m_mirrors;
    QMenu* m_addressMenu = nullptr;
    QMenu* m_enginePageMenu = nullptr;
};
