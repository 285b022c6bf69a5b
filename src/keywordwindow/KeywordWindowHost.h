#pragma once

#include "keywordwindow/Command.h"

#include <QPoint>
#include <QString>

// What the keyword window sets in the main window that shows it: the project box, the
// states of the main window's commands, the status bar and the progress bar. The main window implements it; a
// window without a host works silently.
class KeywordWindowHost
{
public:
    virtual ~KeywordWindowHost() = default;

    virtual QString projectBoxText() const = 0;
    virtual void setProjectBoxEnabled(bool enabled) = 0;
    virtual void setCommandEnabled(Command command, bool enabled) = 0;
    // Ticks (or clears) one of the two Show commands; ticking one clears the other.
    virtual void setCommandChecked(Command command, bool checked) = 0;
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

    // A scheduled run has this project's engine (its hidden window has read the files and
    // takes them up until it goes): a lookup of the same project and engine waits for it, so
    // that neither run writes over what the other has written.
    virtual bool isScheduledRunOn(const QString& /*project*/, const QString& /*engine*/) const
    {
        return false;
    }
};
