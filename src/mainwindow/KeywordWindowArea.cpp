/*
 * Holds at most one KeywordWindow as a maximized child of its own MDI area. Show requests either
 * create that window, refresh it or point it at another project and engine. Closing or unloading
 * the window hands its unfinished file writes to m_closedWrites. While any remain, a request for a
 * new window is deferred, and windowWanted is emitted once they end. The event filter on the
 * child's frame turns a user close into save, unload and the windowClosing/windowClosed signals.
 */
#include "mainwindow/KeywordWindowArea.h"

#include "foundation/KeywordList.h"
#include "foundation/Project.h"
#include "keywordwindow/KeywordWindow.h"
#include "lookup/EngineTable.h"
#include "mainwindow/AppIcon.h"
#include "platform/UiServices.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <utility>

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

KeywordWindowArea::KeywordWindowArea(KeywordWindowHost& host, KeywordWindowReports& reports, QObject* parent)
    : QObject(parent), m_host(host), m_reports(reports), m_area(new QMdiArea)
{
    m_area->setObjectName(QStringLiteral("mdiArea"));
    connect(&m_closedWrites, &ClosedWindowWrites::ended, this, [this] {
        // exchange clears the flag, so one ended signal yields at most one windowWanted, and none
        // when no show was deferred.
        if (std::exchange(m_windowWaits, false))
            Q_EMIT windowWanted();
    });
}

KeywordWindow* KeywordWindowArea::window() const
{
    return m_window;
}

bool KeywordWindowArea::hasWindow() const
{
    return !m_window.isNull();
}

bool KeywordWindowArea::isOnline() const
{
    return m_window && m_window->isOnline();
}

bool KeywordWindowArea::isWriting(const QString& project, const QString& engine) const
{
    return m_closedWrites.holds(project, engine);
}

void KeywordWindowArea::show(const std::shared_ptr<EngineTable>& engines,
                             const std::shared_ptr<Project>& project, const QString& projectName,
                             const QString& engineName)
{
    // A new window must not start while a closed window's writes are still pending, so the request
    // is only remembered.
    if (!m_window && !m_closedWrites.isEmpty()) {
        m_windowWaits = true;
        return;
    }
    if (!m_window) {
        auto* window = new KeywordWindow;
        window->setHost(&m_host);
        window->setReports(&m_reports);
        window->setEngineTable(engines);
        window->setProject(project);
        window->setEngineName(engineName);
        connect(window, &KeywordWindow::completed, this, &KeywordWindowArea::completed);
        QMdiSubWindow* sub = m_area->addSubWindow(window);
        sub->setWindowIcon(appicon::icon());
        // Closing the child unloads it first, so that a running lookup stops and the column
        // order is kept.
        sub->installEventFilter(this);
        m_window = window;
        // Loaded before being shown, so it appears filled at full size.
        window->load();
        sub->showMaximized();
        return;
    }
    // Names match without regard to case. Only the project object is replaced and the result URLs
    // re-highlighted; the keywords are not reloaded.
    if (sameName(m_window->projectName(), projectName) && sameName(m_window->engineName(), engineName)) {
        m_window->setProject(project);
        m_window->highlightResultUrls();
        return;
    }
    // While a lookup runs, a request for another project or engine leaves the window as it is.
    if (!m_window->isOnline()) {
        m_window->setEngineTable(engines);
        m_window->setProject(project);
        m_window->setEngineName(engineName);
        m_window->reloadKeywords();
    }
}

void KeywordWindowArea::unload(QList<platform::QueuedWrite>* queuedWrites)
{
    // An explicit unload also drops any deferred show, so no windowWanted follows it.
    m_windowWaits = false;
    if (queuedWrites)
        m_closedWrites.handOver(*queuedWrites);
    unloadWindow(queuedWrites);
}

void KeywordWindowArea::unloadWindow(QList<platform::QueuedWrite>* queuedWrites)
{
    KeywordWindow* window = m_window;
    if (!window)
        return;
    // Cleared before window->unload, so code reached during unloading already sees no window.
    m_window = nullptr;
    window->unload(queuedWrites);
    // The frame owns the window, so deleting the frame later removes both; a window without a
    // frame is deleted alone.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        sub->removeEventFilter(this);
        sub->deleteLater();
    } else {
        window->deleteLater();
    }
}

void KeywordWindowArea::saveBeforeClosing()
{
    if (m_window)
        m_window->saveBeforeClosing();
}

bool KeywordWindowArea::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        // As over the main window's other parts: ends an hourglass that a command left behind.
        platform::setBusyCursor(false);
    } else if (event->type() == QEvent::Close && m_window && watched == m_window->parentWidget()) {
        Q_EMIT windowClosing();
        saveBeforeClosing();
        close();
        Q_EMIT windowClosed();
    }
    // Returns the base result, so the close event still reaches the frame and it closes.
    return QObject::eventFilter(watched, event);
}

void KeywordWindowArea::close()
{
    if (!m_window)
        return;
    // The files the window's lookup writes: those of its list (a retarget waits for the
    // lookup's end, so they are the window's own).
    const std::shared_ptr<KeywordList> list = m_window->keywordList();
    // The list's own project and engine take precedence over the window's names.
    const QString project = list ? list->projectName() : m_window->projectName();
    const QString engine = list ? list->engine() : m_window->engineName();
    QList<platform::QueuedWrite> writes;
    unloadWindow(&writes);
    // Kept so that isWriting reports this project and engine until the writes end.
    m_closedWrites.keep(project, engine, writes);
}
