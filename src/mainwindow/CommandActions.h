#pragma once

#include "keywordwindow/Command.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class QToolButton;

// The main window's commands, one QAction each, and the menus, toolbar and pop-up menus
// that show them. A toolbar button or drop-down entry shows its command with a caption (and
// a picture) of its own, which one QAction cannot carry besides the menu item's, so it is a
// further action of that command: it follows the command's enabled state and runs the
// command's handler.
class CommandActions : public QObject
{
    Q_OBJECT

public:
    // Builds the menus into window's menu bar and adds the toolbar to window.
    explicit CommandActions(QMainWindow* window);

    QAction* action(Command command) const { return m_actions.value(command); }
    // By object name: a command's ("newProject", "lookUpAll", ...), a toolbar button's
    // ("lookUpSelectedButton") or a drop-down entry's ("lookUpAllEntry"); nullptr for an
    // unknown name.
    QAction* action(const QString& name) const;

    void setEnabled(Command command, bool enabled);
    // Ticks one of the two Show commands and clears the other.
    void checkShowCommand(Command command);

    // Runs handler when the command is chosen from wherever it shows. A handler that
    // fails with an application error is skipped.
    void onTriggered(Command command, QObject* context, std::function<void()> handler);

    // The menu bar's menus, in order, and the one the keyword grid pops up.
    QList<QMenu*> menus() const { return m_menus; }
    QMenu* keywordsMenu() const { return m_menus.value(1); }

    QToolBar* toolBar() const { return m_toolBar; }
    // The toolbar button of an action on the toolbar; nullptr for other actions.
    QToolButton* button(QAction* action) const;

    // The two pop-ups of the left panel.
    QMenu* addressMenu() const { return m_addressMenu; }
    QMenu* enginePageMenu() const { return m_enginePageMenu; }

private:
    struct Item
    {
        Command command;
        const char* text;
    };
    QAction* addAction(Command command, const QString& text);
    QMenu* addMenu(QMainWindow* window, const QString& name, const QString& title, const QList<Item>& items);
    // A further action of command, with a caption of its own.
    QAction* addEntry(Command command, const QString& text, const QString& name);
    QAction* buttonFace(Command command, const QString& caption);
    void addButton(QAction* button, const QString& tip, int icon, const QList<Item>& entries);

    QHash<Command, QAction*> m_actions;
    QHash<Command, QList<QAction*>> m_entries;
    QList<QMenu*> m_menus;
    QToolBar* m_toolBar = nullptr;
    QMenu* m_addressMenu = nullptr;
    QMenu* m_enginePageMenu = nullptr;
};
