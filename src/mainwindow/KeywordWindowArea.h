#pragma once

#include "platform/WriteQueue.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

class EngineTable;
class KeywordWindow;
class KeywordWindowHost;
class KeywordWindowReports;
class Project;
class QMdiArea;

// The main window's client area and the one keyword window it shows: opened on the displayed
// project's engine, turned to another engine while no lookup runs in it, unloaded when the
// user closes it.
class KeywordWindowArea : public QObject
{
    Q_OBJECT

public:
    KeywordWindowArea(KeywordWindowHost& host, KeywordWindowReports& reports, QObject* parent = nullptr);

    // The area's widget, for the main window to place.
    QMdiArea* mdiArea() const { return m_area; }
    // The window, once an engine was chosen; null once it was closed.
    KeywordWindow* window() const;
    bool hasWindow() const;
    // A lookup runs in the window.
    bool isOnline() const;

    // Opens the window on the engine of the project, or turns the open one to it. A window
    // that shows them already only marks the tracked addresses again; one whose lookup runs
    // stays where it is.
    void show(const std::shared_ptr<EngineTable>& engines, const std::shared_ptr<Project>& project,
              const QString& projectName, const QString& engineName);
    // Stops the window's lookup, keeps its column order and closes it; with queuedWrites, as
    // KeywordWindow::unload takes them.
    void unload(QList<platform::QueuedWrite>* queuedWrites = nullptr);
    // Before the user closes the window or the program: its list files that a failed save
    // left unsaved are written again, or the user is asked (KeywordWindow::saveBeforeClosing).
    void saveBeforeClosing();

Q_SIGNALS:
    // A lookup of all keywords in the window has ended (KeywordWindow::completed).
    void completed();
    // The user closes the window: before it unloads, and once it has.
    void windowClosing();
    void windowClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeywordWindowHost& m_host;
    KeywordWindowReports& m_reports;
    QMdiArea* m_area = nullptr;
    QPointer<KeywordWindow> m_window;
};
