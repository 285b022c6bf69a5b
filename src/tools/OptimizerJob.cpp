#include "tools/OptimizerJob.h"

#include "platform/AppError.h"
#include "tools/AdviceReport.h"

#include <QCoreApplication>
#include <QSet>
#include <QThread>

namespace {

std::function<void()>& checkHook()
{
    static std::function<void()> hook;
    return hook;
}

// Only touched on the thread the jobs belong to.
QSet<OptimizerJob*>& abandonedJobs()
{
    static QSet<OptimizerJob*> jobs;
    return jobs;
}

} // namespace

OptimizerJob::OptimizerJob(QString page, QString typedAddress, QDate today, OptimizerSettings settings,
                           QObject* parent)
    : QObject(parent), m_page(std::move(page)), m_typedAddress(std::move(typedAddress)), m_today(today),
      m_settings(std::move(settings))
{
}

OptimizerJob::~OptimizerJob()
{
    abandonedJobs().remove(this);
    if (m_thread) {
        cancel();
        m_thread->wait();
        // Pairs with run()'s last store: what the thread wrote is ours now, also to the thread
        // checker, which cannot see the wait.
        static_cast<void>(m_ok.load(std::memory_order_acquire));
        delete m_thread;
    }
}

void OptimizerJob::setCheckHookForTest(std::function<void()> hook)
{
    checkHook() = std::move(hook);
}

void OptimizerJob::start()
{
    if (m_thread)
        return;
    m_thread = QThread::create([this] { run(); });
    // finished is emitted on the job's thread; the job lives on its maker's, so this is queued
    // there, after everything run() wrote.
    connect(m_thread, &QThread::finished, this, &OptimizerJob::onThreadFinished);
    m_thread->start();
}

void OptimizerJob::cancel()
{
    m_cancelled.store(true);
}

void OptimizerJob::abandon()
{
    cancel();
    setParent(nullptr);
    if (!m_thread || m_ended) {
        deleteLater();
        return;
    }
    static const bool waitAtExit = [] {
        qAddPostRoutine(&OptimizerJob::waitForAbandoned);
        return true;
    }();
    Q_UNUSED(waitAtExit);
    abandonedJobs().insert(this);
    connect(this, &OptimizerJob::ended, this, &QObject::deleteLater, Qt::UniqueConnection);
}

void OptimizerJob::waitForAbandoned()
{
    const QSet<OptimizerJob*> jobs = abandonedJobs();
    for (OptimizerJob* job : jobs)
        delete job;
}

void OptimizerJob::run()
{
    const std::function<void()> hook = checkHook();
    const auto cancelled = [&] {
        if (hook)
            hook();
        return m_cancelled.load();
    };
    bool ok = false;
    try {
        const PageAnalysis analysis =
            PageAnalysis::analyse(m_page, m_typedAddress, m_today, m_settings, cancelled);
        m_page = QString();
        if (!cancelled()) {
            m_result = AdviceReport::text(analysis);
            ok = true;
        }
    } catch (const PageAnalysis::Cancelled&) {
    } catch (const platform::AppError& e) {
        m_result = e.description();
    } catch (const std::exception&) {
        m_result = platform::errorDescription(platform::err::InvalidCall);
    }
    // Released here and acquired at the thread's end, so the result is handed over in a way
    // the thread checker sees too (Qt's own locks are not visible to it).
    m_ok.store(ok, std::memory_order_release);
}

void OptimizerJob::onThreadFinished()
{
    m_ended = true;
    const bool ok = m_ok.load(std::memory_order_acquire);
    if (!m_cancelled.load()) {
        if (ok)
            Q_EMIT finished(m_result);
        else
            Q_EMIT failed(m_result);
    }
    Q_EMIT ended();
}
