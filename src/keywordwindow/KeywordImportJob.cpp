#include "keywordwindow/KeywordImportJob.h"

#include "lookup/ErrorText.h"
#include "platform/AppError.h"

#include <QThread>

namespace {

std::function<void(int)>& pieceHook()
{
    static std::function<void(int)> hook;
    return hook;
}

} // namespace

KeywordImportJob::KeywordImportJob(QString fileName, bool perLine, QString separator, QObject* parent)
    : QObject(parent), m_fileName(std::move(fileName)), m_perLine(perLine), m_separator(std::move(separator))
{
}

KeywordImportJob::~KeywordImportJob()
{
    if (m_thread) {
        cancel();
        m_thread->wait();
        // Pairs with run()'s last store: what the thread wrote is ours now, also to the thread
        // checker, which cannot see the wait.
        static_cast<void>(m_done.load(std::memory_order_acquire));
        delete m_thread;
    }
}

void KeywordImportJob::start()
{
    if (m_thread)
        return;
    m_thread = QThread::create([this] { run(); });
    // Emitted on the job's thread; the job lives on its maker's, so this is queued there,
    // after everything run() wrote.
    connect(m_thread, &QThread::finished, this, &KeywordImportJob::onThreadFinished);
    m_thread->start();
}

void KeywordImportJob::cancel()
{
    m_cancelled.store(true);
}

void KeywordImportJob::setPieceHookForTest(std::function<void(int permille)> hook)
{
    pieceHook() = std::move(hook);
}

void KeywordImportJob::run()
{
    // Nothing may leave the thread: an error ends the read with its text, as a file that
    // cannot be read does, and the window tells it.
    try {
        const std::function<void(int)> hook = pieceHook();
        KeywordFileReader reader(m_fileName, m_perLine, m_separator, m_pieceBytes);
        const KeywordFileReader::Outcome outcome = reader.read([&](int permille) {
            if (hook)
                hook(permille);
            m_progress.store(permille, std::memory_order_relaxed);
            return !m_cancelled.load();
        });
        if (outcome == KeywordFileReader::Outcome::Read)
            m_texts = reader.takeTexts();
        else if (outcome == KeywordFileReader::Outcome::Failed)
            m_error = reader.errorText();
    } catch (const std::exception& e) {
        m_texts.clear();
        m_error = lookup::errorText(e);
        m_threw = true;
    } catch (...) {
        m_texts.clear();
        m_threw = true;
    }
    // An error without words still has to be told.
    if (m_threw && m_error.isEmpty())
        m_error = platform::errorDescription(platform::err::InvalidCall);
    m_done.store(true, std::memory_order_release);
}

void KeywordImportJob::onThreadFinished()
{
    if (!m_done.load(std::memory_order_acquire) || m_cancelled.load())
        return;
    m_progress.store(1000, std::memory_order_relaxed);
    Q_EMIT finished();
}
