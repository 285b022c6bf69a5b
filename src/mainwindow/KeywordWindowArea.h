#pragma once

#include "mainwindow/ClosedWindowWrites.h"
#include "platform/WriteQueue.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class EngineTable;
class KeywordWindow;
class KeywordWindowHost;
class KeywordWindowReports;
class Project;
class QMdiArea;

// The main window's client area and the one keyword window it shows: opened on the displayed
// project's engine, turned to another engine while no lookup runs in it, unloaded when the
// user closes it. A window closed during its lookup hands what the lookup finished to the write
// queue: one box tells what could not be written once those writes have ended, and no window
// opens before then (it would read the files they write).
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
    // The files of a window closed during its lookup of this project and engine are being
    // written.
    bool isWriting(const QString& project, const QString& engine) const;

    // Opens the window on the engine of the project, or turns the open one to it. A window
    // that shows them already only marks the tracked addresses again; one whose lookup runs
    // stays where it is. While a closed window's files are being written, no window opens:
    // windowWanted asks again once they are.
    void show(const std::shared_ptr<EngineTable>& engines, const std::shared_ptr<Project>& project,
              const QString& projectName, const QString& engineName);
    // Stops the window's lookup, keeps its column order and closes it; with queuedWrites, as
    // KeywordWindow::unload takes them, with those of a window closed earlier.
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
    // A window was asked for while a closed window's files were written; they are now.
    void windowWanted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void unloadWindow(QList<platform::QueuedWrite>* queuedWrites);
    // The user's close: the window's files go to the write queue and are told once written.
    void close();

    KeywordWindowHost& m_host;
    KeywordWindowReports& m_reports;
    QMdiArea* m_area = nullptr;
    QPointer<KeywordWindow> m_window;
    ClosedWindowWrites m_closedWrites{ClosedWindowWrites::Tell::Box};
    bool m_windowWaits = false;
};
