#pragma once

#include "tools/PageAnalysis.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>

class QThread;

// The analysis of one page and its advice report text, on a thread of its own, so that the
// optimizer window keeps answering while a large page is analysed. The outcome comes back
// as a signal on the thread that made the job, never after cancel().
class OptimizerJob : public QObject
{
    Q_OBJECT

public:
    OptimizerJob(QString page, QString typedAddress, QDate today, OptimizerSettings settings,
                 QObject* parent = nullptr);
    // Cancels a running analysis and waits for its thread.
    ~OptimizerJob() override;

    void start();
    // The analysis stops at its next check, and neither finished nor failed is emitted.
    void cancel();
    // Cancels, leaves the parent and deletes itself once its thread has ended, so that whoever
    // made it (a closing window) need not wait for the analysis's next check.
    void abandon();
    // Waits for the threads of the abandoned jobs still running and deletes them. Runs by
    // itself when the application object goes, so that no analysis outlives it.
    static void waitForAbandoned();

    // For tests: called on the job's thread each time the analysis asks whether it is
    // cancelled, before the answer is read.
    static void setCheckHookForTest(std::function<void()> hook);

Q_SIGNALS:
    void finished(const QString& report);
    void failed(const QString& description);
    // The thread has ended, whatever the outcome; emitted last.
    void ended();

private:
    void run();
    void onThreadFinished();

    QString m_page;
    QString m_typedAddress;
    QDate m_today;
    OptimizerSettings m_settings;
    QThread* m_thread = nullptr;
    std::atomic<bool> m_cancelled{false};
    bool m_ended = false;
    // Set last on the job's thread, after m_result; read after the thread has ended.
    std::atomic<bool> m_ok{false};
    QString m_result; // the report, or the failure's description
};
