#pragma once

#include <QFuture>
#include <QString>
#include <functional>

namespace platform {

// Work on files that the window's thread hands off, so that a big write and its sync to
// disk never stop the window: the jobs run on one thread of their own, one at a time, in
// the order they were queued, so that a later write of a file always lands after an
// earlier one. A job owns everything it uses (it never reaches back into the object that
// queued it); its future gives its result, an error text that is empty on success. The
// program waits for the queue before it ends.
namespace writequeue {

QFuture<QString> run(std::function<QString()> job);
// Blocks until every job queued so far has ended.
void waitForDone();
// No job is queued or running.
bool isIdle();

} // namespace writequeue

// A file write handed to the queue: the file, and the job's error text once it has ended.
struct QueuedWrite
{
    QString path;
    QFuture<QString> result;
};

} // namespace platform
