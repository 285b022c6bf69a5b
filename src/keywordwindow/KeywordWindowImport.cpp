// The keyword window's import of a keyword file: the file is read and split on a thread of
// its own (KeywordImportJob) while a small progress window with a Cancel button stands
// window-modal over the main window, which keeps painting and whose running lookup goes on;
// then the texts are added to the list and the grid a slice at a time. At the end, or at
// Cancel with what was added so far, the list files are saved as after every command: on
// the window's thread, which waits for that save, since the next command's save and a
// reload asked for meanwhile (which runs after it) must find the files written.
#include "foundation/ErrorLog.h"
#include "keywordwindow/ImportProgressDialog.h"
#include "keywordwindow/KeywordGrid.h"
#include "keywordwindow/KeywordImport.h"
#include "keywordwindow/KeywordImportJob.h"
#include "keywordwindow/KeywordWindow.h"
#include "platform/SaveFailures.h"
#include "platform/UiServices.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <exception>

namespace {

// Reading and splitting the file take this share of the progress, adding its keywords the rest.
constexpr int kReadShare = 300;
// How long one slice of adding may keep the window's thread, the grid's new rows included.
constexpr qint64 kSliceMs = 15;
// Keywords added to the list between two looks at the clock. Their rows join the grid before
// each look, so that the clock covers the rows too, which cost more than the keywords.
constexpr qsizetype kStepKeywords = 256;
// How often the progress of the read is shown.
constexpr int kProgressMs = 50;

} // namespace

void KeywordWindow::startImport(const QString& fileName, const QString& separator)
{
    if (!m_keywords)
        return;
    auto job = std::make_unique<KeywordImportJob>(fileName, KeywordImport::isPerLine(separator), separator);
    connect(job.get(), &KeywordImportJob::finished, this, &KeywordWindow::onImportRead);
    auto dialog = std::make_unique<ImportProgressDialog>(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog.get(), &QDialog::rejected, this, &KeywordWindow::cancelImport);
    Import& import = m_import.emplace();
    import.list = m_keywords;
    import.job = std::move(job);
    import.dialog = dialog.release();
    m_importTimer->disconnect(this);
    connect(m_importTimer, &QTimer::timeout, this, &KeywordWindow::showImportProgress);
    m_importTimer->start(kProgressMs);
    import.job->start();
    import.dialog->show();
}

void KeywordWindow::showImportProgress()
{
    if (!m_import || !m_import->dialog)
        return;
    int permille = 0;
    if (m_import->next < 0) {
        permille = m_import->job ? m_import->job->progress() * kReadShare / 1000 : 0;
    } else {
        // A file without keywords has nothing left to add: it is done.
        const qsizetype total = m_import->texts.size();
        permille = total > 0 ? kReadShare + int(qint64(1000 - kReadShare) * m_import->next / total) : 1000;
    }
    m_import->dialog->setProgress(permille);
}

void KeywordWindow::raiseImportProgress()
{
    if (m_import && m_import->dialog) {
        m_import->dialog->raise();
        m_import->dialog->activateWindow();
    }
}

void KeywordWindow::onImportRead()
{
    if (!m_import || !m_import->job)
        return;
    Import& import = *m_import;
    KeywordImportJob* job = import.job.release();
    // This runs inside the job's own signal: it goes once that has returned.
    job->deleteLater();
    import.texts = job->takeTexts();
    const QString error = job->errorText();
    if (!error.isEmpty()) {
        // The file could not be read: as a whole-file read tells it, and nothing is added.
        // An error thrown on the way is logged as the add command logs its errors.
        if (job->threw())
            ErrorLog::write(QStringLiteral("frmAutoBid_AddKeywords:  ") + error);
        closeImport();
        const QPointer<KeywordWindow> alive(this);
        platform::showMessage(error, platform::mb::Exclamation, QStringLiteral("Open File"));
        if (alive && m_loaded) {
            showAddedRows();
            endImportCommand();
        }
        return;
    }
    import.next = 0;
    // Room for every new keyword at once: the storage grows in one step, not in many.
    import.list->reserve(import.list->count() + int(std::min<qsizetype>(import.texts.size(), INT_MAX / 2)));
    m_table->reserveRows(m_table->rowCount() + int(std::min<qsizetype>(import.texts.size(), INT_MAX / 2)));
    m_importTimer->disconnect(this);
    connect(m_importTimer, &QTimer::timeout, this, &KeywordWindow::addImportSlice);
    // A zero timer: each slice runs once the window's own events are done.
    m_importTimer->start(0);
    showImportProgress();
}

void KeywordWindow::addImportSlice()
{
    if (!m_import || m_import->next < 0)
        return;
    Import& import = *m_import;
    QElapsedTimer clock;
    clock.start();
    const qsizetype total = import.texts.size();
    const qsizetype sliceEnd = std::min(total, import.next + ImportSliceKeywords);
    QList<KeywordList::KeywordPtr> added;
    added.reserve(kStepKeywords);
    while (import.next < sliceEnd) {
        const qsizetype stepEnd = std::min(sliceEnd, import.next + kStepKeywords);
        for (; import.next < stepEnd; ++import.next) {
            // Each text on its own: a repeat or a text the keyword files cannot hold is
            // skipped, and the others still go in.
            try {
                // Taken out of the texts: the keyword holds the one copy left.
                const QString text = std::exchange(import.texts[import.next], QString());
                if (KeywordList::KeywordPtr keyword = import.list->append(text))
                    added.append(std::move(keyword));
            } catch (const std::exception&) {
            }
        }
        try {
            m_table->appendKeywords(added);
        } catch (const std::exception& e) {
            ErrorLog::write(QStringLiteral("frmAutoBid_AddKeywordColToGrid error: "), e);
        }
        added.clear();
        if (clock.elapsed() >= kSliceMs)
            break;
    }
    // The bar ends full before the window goes.
    showImportProgress();
    if (import.next < total)
        return;
    closeImport();
    showAddedRows();
    endImportCommand();
}

void KeywordWindow::cancelImport()
{
    if (!m_import)
        return;
    if (closeImport())
        showAddedRows();
    endImportCommand();
}

void KeywordWindow::endImportCommand()
{
    // One box for what the save and a reload that waited fail to write.
    platform::SaveFailureScope failures;
    saveAfterCommand();
    // A reload asked for during the import (a scheduled run's end) shows the list files now
    // that they hold the import; while a lookup runs it waits for the lookup's end.
    runPendingReset();
}

bool KeywordWindow::closeImport()
{
    const bool adding = m_import->next >= 0;
    m_importTimer->stop();
    m_importTimer->disconnect(this);
    // Its thread is told to stop and waited for: it stops at its next piece of the file.
    std::optional<Import> import = std::exchange(m_import, std::nullopt);
    if (import->job)
        import->job->disconnect(this);
    if (ImportProgressDialog* dialog = import->dialog) {
        dialog->disconnect(this);
        dialog->close();
    }
    return adding;
}
