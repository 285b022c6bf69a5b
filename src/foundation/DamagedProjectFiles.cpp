/*
 * Copies damaged project files aside, logs each finding and queues a message for the user, telling
 * each finding once a run. Two lists shared by all calls hold the state: known() keeps the keys
 * already logged, and pending() keeps the messages not yet shown. keep and notOpened add to both
 * lists; tellPending shows pending() later and empties it, and reset empties both.
 */
#include "foundation/DamagedProjectFiles.h"

#include "foundation/ErrorLog.h"
#include "platform/DamagedFile.h"
#include "platform/UiServices.h"

#include <QSet>
#include <utility>

namespace DamagedProjectFiles {

namespace {

// What this run has told or queued: the file, what could not be read of it and whether it
// was kept.
QSet<QString>& known()
{
    // A function-local static, made on first use, that lasts for the rest of the run.
    static QSet<QString> value;
    return value;
}

QStringList& pending()
{
    static QStringList value;
    return value;
}

QString joinWithAnd(const QStringList& items)
{
    // No items give "", and one item gives that item alone.
    if (items.size() < 2)
        return items.join(QString());
    // Puts commas between all items but the last and "and" before it: "1", "2", "3" give "1, 2 and
    // 3".
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + items.last();
}

QString messageText(const Finding& f, const QString& copy, const QStringList& companionCopies, bool kept)
{
    QString text = QStringLiteral("The ") + f.kind + u' ' + f.file +
                   QStringLiteral(" could not be read whole. Not read: ") + f.unread + QStringLiteral("; ") +
                   f.rest + QStringLiteral(". ");
    // When the files were not kept, the message names no copies and says the files are not written
    // over, naming the companions if there are any.
    if (!kept) {
        return text +
               (f.companions.isEmpty()
                    ? QStringLiteral("The file could not be copied to keep it, so it is not written over "
                                     "until it can be; changes made meanwhile are not saved.")
                    : QStringLiteral("The file and ") + f.companionsName +
                          QStringLiteral(" could not all be copied to keep them, so none of them is written "
                                         "over until they can be; changes made meanwhile are not saved."));
    }
    text += QStringLiteral("The file was copied to ") + copy;
    if (companionCopies.isEmpty())
        return text + QStringLiteral(" before anything is written over it.");
    return text + QStringLiteral(", and ") + f.companionsName + QStringLiteral(" to ") +
           joinWithAnd(companionCopies) + QStringLiteral(", before anything is written over them.");
}

} // namespace

bool keep(const Finding& f)
{
    const QString copy = platform::copyDamagedFileAside(f.file);
    // Each companion is still copied after an earlier copy failed, because the copy runs before
    // the && is tested; kept stays true only if every copy path is non-empty.
    bool kept = !copy.isEmpty();
    QStringList companionCopies;
    for (const QString& companion : f.companions) {
        const QString companionCopy = platform::copyDamagedFileAside(companion);
        kept = kept && !companionCopy.isEmpty();
        companionCopies.append(companionCopy);
    }
    QString line = f.logLabel + QStringLiteral("the ") + f.kind + u' ' + f.file +
                   QStringLiteral(" could not be read whole, not read: ") + f.unread + QStringLiteral("; ");
    if (kept)
        line +=
            QStringLiteral("copied to ") + (QStringList{copy} + companionCopies).join(QStringLiteral(", "));
    else if (f.companions.isEmpty())
        line += QStringLiteral("it could not be copied to keep it and is not written over");
    else
        line += QStringLiteral("the copies could not all be made, so none of these files is written over");
    // Logged and told once a run: a list is reloaded at every engine click, a project file at
    // every scheduler tick.
    const QString key = f.file + u'\n' + f.unread + (kept ? u'+' : u'-');
    if (!known().contains(key)) {
        known().insert(key);
        ErrorLog::write(line);
        pending().append(messageText(f, copy, companionCopies, kept));
    }
    return kept;
}

void notOpened(const QString& kind, const QString& file, const QString& reason, const QString& logLabel)
{
    // The reason is part of the key, so the same file failing for a new reason is told again.
    const QString key = file + QStringLiteral("\nnot opened: ") + reason;
    if (known().contains(key))
        return;
    known().insert(key);
    ErrorLog::write(logLabel + QStringLiteral("the ") + kind + u' ' + file +
                    QStringLiteral(" could not be opened: ") + reason +
                    QStringLiteral("; it is not written over"));
    pending().append(QStringLiteral("The ") + kind + u' ' + file + QStringLiteral(" could not be opened: ") +
                     reason +
                     QStringLiteral(". Nothing of it is loaded, and it is not written over until it can be "
                                    "opened; changes made meanwhile are not saved."));
}

void tellPending()
{
    if (pending().isEmpty())
        return;
    // The queue is taken and emptied before any box opens, so a message queued while the boxes are
    // up waits for the next call and is never shown twice.
    const QStringList messages = std::exchange(pending(), {});
    // A message must not open under the splash window.
    platform::ui::splash().close();
    for (const QString& text : messages)
        platform::showMessage(text, platform::mb::Exclamation | platform::mb::OkOnly,
                              QStringLiteral("Open File"));
}

void reset()
{
    known().clear();
    pending().clear();
}

QString numberList(const QList<int>& numbers)
{
    // Lists at most ten numbers and counts the rest: twelve numbers give ten of them, then "2
    // more"; an empty list gives "".
    constexpr int kListed = 10;
    QStringList items;
    for (qsizetype i = 0; i < numbers.size() && i < kListed; ++i)
        items.append(QString::number(numbers.at(i)));
    if (numbers.size() > kListed)
        items.append(QString::number(numbers.size() - kListed) + QStringLiteral(" more"));
    return joinWithAnd(items);
}

} // namespace DamagedProjectFiles
