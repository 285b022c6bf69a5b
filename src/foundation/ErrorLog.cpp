/*
 * Appends error messages to a log in the program folder, keeping one file open between calls and
 * opening it on the first write.
 */
#include "foundation/ErrorLog.h"

#include "platform/AppError.h"
#include "platform/AppPaths.h"

#include <QFile>
#include <memory>

namespace ErrorLog {

namespace {
std::unique_ptr<QFile>& logFile()
{
    // Holds the open log between calls; empty until an open succeeds, and again after close().
    static std::unique_ptr<QFile> file;
    return file;
}
} // namespace

QString path()
{
    return platform::resolveCaseInsensitive(platform::dataRoot(), QStringLiteral("Error.log"));
}

void write(const QString& message)
{
    try {
        auto& file = logFile();
        if (!file) {
            auto opened = std::make_unique<QFile>(path());
            if (!opened->open(QIODevice::WriteOnly | QIODevice::Append))
                return; // the next entry tries again
            file = std::move(opened);
        }
        // Written as UTF-8 and flushed at once, so nothing waits in a buffer.
        file->write((message + QStringLiteral("\r\n")).toUtf8());
        file->flush();
    } catch (...) {
        // A failure while logging never reaches the caller.
    }
}

void write(const QString& label, const std::exception& e)
{
    write(label + platform::describeError(e));
}

void close()
{
    logFile().reset();
}

} // namespace ErrorLog
