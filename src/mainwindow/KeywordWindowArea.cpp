#include "mainwindow/KeywordWindowArea.h"

#include "foundation/Project.h"
#include "keywordwindow/KeywordWindow.h"
#include "lookup/EngineTable.h"
#include "mainwindow/AppIcon.h"
#include "platform/UiServices.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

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

void KeywordWindowArea::show(const std::shared_ptr<EngineTable>& engines,
                             const std::shared_ptr<Project>& project, const QString& projectName,
                             const QString& engineName)
{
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
        window->load();
        sub->showMaximized();
        return;
    }
    if (sameName(m_window->projectName(), projectName) && sameName(m_window->engineName(), engineName)) {
        m_window->setProject(project);
        m_window->highlightResultUrls();
        return;
    }
    if (!m_window->isOnline()) {
        m_window->setEngineTable(engines);
        m_window->setProject(project);
        m_window->setEngineName(engineName);
        m_window->reloadKeywords();
    }
}

void KeywordWindowArea::unload(QList<platform::QueuedWrite>* queuedWrites)
{
    KeywordWindow* window = m_window;
    if (!window)
        return;
    m_window = nullptr;
    window->unload(queuedWrites);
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
        unload();
        Q_EMIT windowClosed();
    }
    return QObject::eventFilter(watched, event);
}
