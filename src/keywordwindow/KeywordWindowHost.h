#pragma once

#include <QPoint>
#include <QString>

// What the keyword window sets in the main window that shows it: the project box, the
// command states of the menus (the toolbar follows the menu items in the main window),
// the status bar and the progress bar. The main window implements it; a window without
// a host works silently.
class KeywordWindowHost
{
public:
    // The main window's menus whose items the keyword window enables by item number.
    enum class Menu { File, Keywords, View, Run, Report };

    virtual ~KeywordWindowHost() = default;

    virtual QString projectBoxText() const = 0;
    virtual void setProjectBoxEnabled(bool enabled) = 0;
    virtual void setMenuItemEnabled(Menu menu, int index, bool enabled) = 0;
    // Ticks (or clears) an item of the View menu.
    virtual void setViewItemChecked(int index, bool checked) = 0;
    // Status panels by key: "Description", "KeywordCount".
    virtual void setStatusText(const QString& key, const QString& text) = 0;
    virtual void setStatusVisible(const QString& key, bool visible) = 0;

    virtual void setProgressRange(int minimum, int maximum) = 0;
    virtual int progressMinimum() const = 0;
    virtual int progressMaximum() const = 0;
    virtual int progressValue() const = 0;
    virtual void setProgressValue(int value) = 0;
    virtual void setProgressVisible(bool visible) = 0;

    // Opens the Keywords menu as a pop-up at a global position.
    virtual void popUpKeywordsMenu(const QPoint& globalPosition) = 0;
};
