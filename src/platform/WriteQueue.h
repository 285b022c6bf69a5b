#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <functional>

class QObject;

namespace platform {

class SaveFailureScope;

// Work on files that the window's thread hands off, so that a big write and its sync to
// disk never stop the window: the jobs run on one thread of their own, one at a time, in
// the order they were queued, so that a later write of a file always lands after an
// earlier one. A job owns everything it uses (it never reaches back into the object that
// queued it); its future gives its result, an error text that is empty on success. The
// program waits for the queue before it ends.
namespace writequeue {

QFuture<QString> run(std::function<QString()> job);
// The same for a job that hands on its outcome by itself (under a lock of its own), or has
// none, as a job that marks a point of the queue: the future tells only when it has ended.
QFuture<void> post(std::function<void()> job);
// Calls then on context's thread once every job queued so far has ended (a job queued after
// them has run); not when context has gone by then.
void whenDrained(QObject* context, std::function<void()> then);
// Blocks until every job queued so far has ended.
void waitForDone();
// No job is queued or running.
bool isIdle();

} // namespace writequeue

// A file write handed to the queue: the file, and the job's error text once it has ended.
// Writes that keep their own failures give tell instead, which adds them to the box of
// whoever waits; it is called on the window's thread once every job queued before it has
// ended.
struct QueuedWrite
{
    QString path;
    QFuture<QString> result;
    std::function<void(SaveFailureScope&)> tell;
};

// Adds what writes that have all ended could not write to failures: each one's error, or what
// its tell adds.
void tellEndedWrites(const QList<QueuedWrite>& writes, SaveFailureScope& failures);

} // namespace platform
