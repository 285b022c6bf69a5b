#include "platform/SaveFailures.h"

#include "platform/UiServices.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtDebug>
#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

namespace platform {

namespace {

SaveFailureScope* s_current = nullptr;

// More lines would make a box taller than the screen; the log has every file.
constexpr int kMostLines = 10;
// Files of one folder that failed for one reason and are named each, not counted on one line.
constexpr int kMostNamedInFolder = 2;

const QString kTitle = QStringLiteral("Save File");

} // namespace

QString fileErrorText(const QString& path, const QString& reason)
{
    return path + QStringLiteral(": ") + reason;
}

QString systemErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

void reportSaveFailure(const QString& path, const QString& reason)
{
    if (s_current)
        s_current->add(path, reason);
    else
        showMessage(fileErrorText(path, reason), mb::Exclamation, kTitle);
}

SaveFailureScope::SaveFailureScope() : m_outer(s_current), m_uncaught(std::uncaught_exceptions())
{
    s_current = this;
}

SaveFailureScope::~SaveFailureScope()
{
    // No box while an exception unwinds the operation: a box's event loop could run code
    // that relies on what is being torn down. The failures are still told on the console.
    if (std::uncaught_exceptions() > m_uncaught) {
        int unlisted = 0;
        QString note;
        const QList<FileFailure> failures = take(&unlisted, &note);
        if (!failures.isEmpty() || unlisted > 0)
            qWarning().noquote() << messageText(failures, note, unlisted);
        return;
    }
    finish();
}

SaveFailureScope& SaveFailureScope::outermost()
{
    SaveFailureScope* scope = this;
    while (scope->m_outer)
        scope = scope->m_outer;
    return *scope;
}

void SaveFailureScope::add(const QString& path, const QString& reason)
{
    SaveFailureScope& target = m_finished ? *this : outermost();
    target.m_failures.append(FileFailure{path, reason});
}

void SaveFailureScope::add(const QList<FileFailure>& failures)
{
    for (const FileFailure& f : failures)
        add(f.path, f.reason);
}

void SaveFailureScope::addUnlisted(int count)
{
    SaveFailureScope& target = m_finished ? *this : outermost();
    target.m_unlisted += count;
}

void SaveFailureScope::setNote(const QString& note)
{
    SaveFailureScope& target = m_finished ? *this : outermost();
    target.m_note = note;
}

bool SaveFailureScope::hasFailures() const
{
    const SaveFailureScope* scope = this;
    while (!scope->m_finished && scope->m_outer)
        scope = scope->m_outer;
    return !scope->m_failures.isEmpty() || scope->m_unlisted > 0;
}

void SaveFailureScope::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    // Scopes end in the reverse order of their start; a box's own event loop may open and
    // close others meanwhile, which then see no scope of this one.
    if (s_current == this)
        s_current = m_outer;
    if (m_outer || (m_failures.isEmpty() && m_unlisted == 0))
        return;
    const QList<FileFailure> failures = std::exchange(m_failures, {});
    if (ui::interactionEnded()) {
        // Nobody reads a box now: the log names each file. Files a run only counted are
        // named there already.
        QSet<QPair<QString, QString>> told;
        for (const FileFailure& f : failures) {
            if (!told.contains(qMakePair(f.path, f.reason))) {
                told.insert(qMakePair(f.path, f.reason));
                ui::tellUnshown(kTitle, fileErrorText(f.path, f.reason));
            }
        }
        m_unlisted = 0;
        return;
    }
    showMessage(messageText(failures, m_note, std::exchange(m_unlisted, 0)), mb::Exclamation, kTitle);
}

QList<FileFailure> SaveFailureScope::take(int* unlisted, QString* note)
{
    if (!m_finished) {
        m_finished = true;
        if (s_current == this)
            s_current = m_outer;
    }
    if (unlisted)
        *unlisted = std::exchange(m_unlisted, 0);
    if (note)
        *note = m_note;
    return std::exchange(m_failures, {});
}

QString SaveFailureScope::messageText(const QList<FileFailure>& failures, const QString& note, int unlisted)
{
    struct Group
    {
        QString folder;
        QString reason;
        QStringList paths;
        QSet<QString> seen;
    };
    QList<Group> groups;
    // Groups by folder and reason; a file failing twice counts once.
    QHash<QPair<QString, QString>, qsizetype> groupOf;
    for (const FileFailure& f : failures) {
        const QString folder = QFileInfo(f.path).path();
        const auto key = qMakePair(folder, f.reason);
        auto it = groupOf.constFind(key);
        if (it == groupOf.cend()) {
            groupOf.insert(key, groups.size());
            groups.append(Group{folder, f.reason, {f.path}, {f.path}});
            continue;
        }
        Group& g = groups[*it];
        if (!g.seen.contains(f.path)) {
            g.seen.insert(f.path);
            g.paths.append(f.path);
        }
    }
    QStringList lines;
    qsizetype told = 0; // groups with their lines
    for (const Group& g : std::as_const(groups)) {
        // A keyword list and its engine's results, the files of one keyword command, are each
        // named; more files of one folder failing for one reason share a line.
        QStringList groupLines;
        if (g.paths.size() <= kMostNamedInFolder) {
            for (const QString& path : g.paths)
                groupLines.append(fileErrorText(path, g.reason));
        } else {
            groupLines.append(
                fileErrorText(g.folder + QStringLiteral(" (%1 files)").arg(g.paths.size()), g.reason));
        }
        if (lines.size() + groupLines.size() > kMostLines) {
            lines.append(QStringLiteral("... and %1 more").arg(groups.size() - told));
            break;
        }
        lines += groupLines;
        ++told;
    }
    if (unlisted > 0)
        lines.append(QStringLiteral("... and %1 more files").arg(unlisted));
    QString text = lines.size() == 1 && unlisted == 0
                       ? lines.first()
                       : QStringLiteral("These files could not be written:\n") + lines.join(u'\n');
    if (!note.isEmpty())
        text += QStringLiteral("\n\n") + note;
    return text;
}

} // namespace platform
