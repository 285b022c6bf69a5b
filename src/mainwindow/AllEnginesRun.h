#pragma once

#include "platform/SaveFailures.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class KeywordWindow;
class Project;
class ProjectReports;
class ReportMailer;

// The LookUp menu's run over all engines of the displayed project: the visible keyword
// window looks up one engine after the other, in the engine tree's order; at the end the
// project's reports are written, mailed when the project asks for it, and a beep tells the
// user. What the engines could not write is told once, with the reports or where the walk ends.
class AllEnginesRun : public QObject
{
    Q_OBJECT

public:
    AllEnginesRun(ProjectReports& reports, ReportMailer& mailer, QObject* parent = nullptr);

    // The engines the engine tree shows now, in its order.
    void setEngineSource(std::function<QStringList()> engines) { m_engines = std::move(engines); }
    // The visible keyword window, once there is one.
    void setKeywordWindowSource(std::function<KeywordWindow*()> window) { m_window = std::move(window); }
    // The keyword window's delay between being armed and starting its lookup.
    void setStartDelay(int ms) { m_startDelayMs = ms; }

    bool isRunning() const { return m_running; }
    // Stop was chosen: the next Completed of the keyword window ends nothing more.
    bool stopRequested() const { return m_stopRequested; }

    void start(std::shared_ptr<Project> project);
    // The Stop command: ends the walk outright.
    void stop();
    // Ends the walk where it stands: no reports, and no later Completed goes on. What the walk
    // could not write is told at once, or else with the keyword window's next box.
    void end(bool tellNow = true);
    // The visible keyword window has raised its Completed.
    void keywordWindowCompleted();

Q_SIGNALS:
    // The walk's next engine is to be shown in the visible keyword window.
    void engineWanted(const QString& engine);
    // The walk has looked up its last engine; the project's reports are written next.
    void finishing(std::shared_ptr<Project> project);

private:
    void nextEngine();
    // Takes what the current engine could not write, for the walk's one box.
    void gatherFailures();

    ProjectReports& m_reports;
    ReportMailer& m_mailer;
    std::function<QStringList()> m_engines;
    std::function<KeywordWindow*()> m_window;
    int m_startDelayMs = 1000;

    std::shared_ptr<Project> m_project;
    int m_engineIndex = 0;
    bool m_running = false;
    bool m_stopRequested = false;
    QList<platform::FileFailure> m_failures;
    int m_unlisted = 0;
    QString m_note;
};
