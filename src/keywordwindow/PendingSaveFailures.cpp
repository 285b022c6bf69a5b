/*
 * Gathers the files that could not be written, an unlisted count and a note until one
 * platform::SaveFailureScope shows them. add and take move them in and out directly, while finish
 * merges them into a scope and then shows it, stores it all back while held, or queues a fresh box
 * for after the current event.
 */
#include "keywordwindow/PendingSaveFailures.h"

#include <QCoreApplication>
#include <QTimer>
#include <utility>

void PendingSaveFailures::add(const QList<platform::FileFailure>& failures, int unlisted, const QString& note)
{
    m_failures += failures;
    m_unlisted += unlisted;
    // A blank note leaves the earlier one standing; a later non-blank note replaces it.
    if (!note.isEmpty())
        m_note = note;
}

QList<platform::FileFailure> PendingSaveFailures::take(int* unlisted, QString* note)
{
    *unlisted = std::exchange(m_unlisted, 0);
    *note = std::exchange(m_note, {});
    return std::exchange(m_failures, {});
}

bool PendingSaveFailures::finish(platform::SaveFailureScope& failures, bool later)
{
    failures.add(std::exchange(m_failures, {}));
    failures.addUnlisted(std::exchange(m_unlisted, 0));
    if (const QString note = std::exchange(m_note, {}); !note.isEmpty())
        failures.setNote(note);
    const bool failed = failures.hasFailures();
    if (!m_held && !later) {
        failures.finish();
        return failed;
    }
    int unlisted = 0;
    QString note;
    // The scope is emptied here, so it shows nothing when it goes; its contents either return to
    // this object or travel in the queued box.
    QList<platform::FileFailure> files = failures.take(&unlisted, &note);
    if (m_held) {
        m_failures = std::move(files);
        m_unlisted = unlisted;
        m_note = note;
    } else if (failed) {
        // The lambda holds its own copies of files, unlisted and note, since the scope they came
        // from is already emptied.
        QTimer::singleShot(0, QCoreApplication::instance(), [files, unlisted, note] {
            platform::SaveFailureScope box;
            box.add(files);
            box.addUnlisted(unlisted);
            box.setNote(note);
            box.finish();
        });
    }
    return failed;
}
