/*
 * Records what the keyword window sets in the main window. Each setter stores its value where a
 * test can read it and appends a line to calls, such as "range 0 5" or "enable <command> 1" (a
 * bool is logged as 1 or 0). Tests can then check both the final state and the order of calls. The
 * progress minimum, maximum and value are answered from what was last set, starting at 0, 100 and
 * 0.
 */
#pragma once

// The main window as the keyword window's tests stand it in: records everything the window
// sets in it, in order, and answers the bar's range and value as set.
#include "keywordwindow/KeywordWindowHost.h"

#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace windowtest {

class RecordingWindowHost : public KeywordWindowHost
{
public:
    // Answers with whatever a test put in box, "Shop" by default.
    QString projectBoxText() const override { return box; }
    void setProjectBoxEnabled(bool enabled) override
    {
        boxEnabled = enabled;
        calls.append(QStringLiteral("box %1").arg(enabled));
    }
    void setCommandEnabled(Command command, bool enabled) override
    {
        items[command] = enabled;
        calls.append(QStringLiteral("enable %1 %2").arg(commandName(command)).arg(enabled));
    }
    void setCommandChecked(Command command, bool checked) override
    {
        calls.append(QStringLiteral("check %1 %2").arg(commandName(command)).arg(checked));
    }
    void setStatusText(const QString& key, const QString& text) override
    {
        status[key] = text;
        statusHistory[key].append(text);
        calls.append(QStringLiteral("status %1 %2").arg(key, text));
    }
    void setStatusVisible(const QString& key, bool visible) override
    {
        calls.append(QStringLiteral("statusVisible %1 %2").arg(key).arg(visible));
    }
    void setProgressRange(int minimum, int maximum) override
    {
        min = minimum;
        max = maximum;
        calls.append(QStringLiteral("range %1 %2").arg(minimum).arg(maximum));
    }
    int progressMinimum() const override { return min; }
    int progressMaximum() const override { return max; }
    int progressValue() const override { return value; }
    void setProgressValue(int v) override
    {
        value = v;
        // passedMax stays true once any value above the current maximum has been set. highest
        // keeps the largest value ever set, so an overrun is still seen after the bar is reset.
        if (v > max)
            passedMax = true;
        highest = std::max(highest, v);
        calls.append(QStringLiteral("value %1").arg(v));
    }
    void setProgressVisible(bool visible) override
    {
        barVisible = visible;
        calls.append(QStringLiteral("bar %1").arg(visible));
    }
    // Only the screen position is recorded; no menu is shown.
    void popUpKeywordsMenu(const QPoint& globalPosition) override { popUps.append(globalPosition); }

    // A command that was never set reads as disabled.
    bool enabled(Command command) const { return items.value(command, false); }

    QString box = QStringLiteral("Shop");
    bool boxEnabled = true;
    QMap<Command, bool> items;
    QMap<QString, QString> status;            // the last text of each panel
    QMap<QString, QStringList> statusHistory; // every text of each panel, in order
    int min = 0;
    int max = 100;
    int value = 0;
    int highest = 0;
    bool passedMax = false;
    bool barVisible = false;
    QList<QPoint> popUps;
    QStringList calls;
};

} // namespace windowtest
