#include "platform/SaveFailures.h"

#include "platform/UiServices.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {

namespace {

SaveFailureScope* s_current = nullptr;

// More lines would make a box taller than the screen; the log has every file.
constexpr int kMostLines = 10;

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

SaveFailureScope::SaveFailureScope() : m_outer(s_current)
{
    s_current = this;
}

SaveFailureScope::~SaveFailureScope()
{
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
    return !scope->m_failures.isEmpty();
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
    if (m_outer || m_failures.isEmpty())
        return;
    const QList<FileFailure> failures = std::exchange(m_failures, {});
    showMessage(messageText(failures, m_note), mb::Exclamation, kTitle);
}

QString SaveFailureScope::messageText(const QList<FileFailure>& failures, const QString& note)
{
    struct Group
    {
        QString folder;
        QString reason;
        QStringList paths;
    };
    QList<Group> groups;
    for (const FileFailure& f : failures) {
        const QString folder = QFileInfo(f.path).path();
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const Group& g) { return g.folder == folder && g.reason == f.reason; });
        if (it == groups.end())
            groups.append(Group{folder, f.reason, {f.path}});
        else if (!it->paths.contains(f.path))
            it->paths.append(f.path);
    }
    QStringList lines;
    for (const Group& g : std::as_const(groups)) {
        if (lines.size() == kMostLines) {
            lines.append(QStringLiteral("... and %1 more").arg(groups.size() - kMostLines));
            break;
        }
        lines.append(
            g.paths.size() == 1
                ? fileErrorText(g.paths.first(), g.reason)
                : fileErrorText(g.folder + QStringLiteral(" (%1 files)").arg(g.paths.size()), g.reason));
    }
    QString text = lines.size() == 1
                       ? lines.first()
                       : QStringLiteral("These files could not be written:\n") + lines.join(u'\n');
    if (!note.isEmpty())
        text += QStringLiteral("\n\n") + note;
    return text;
}

} // namespace platform
