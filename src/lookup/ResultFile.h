#pragma once

#include "platform/PlainFile.h"
#include "platform/SaveFailures.h"

#include <QString>
#include <optional>

// The listing or the fragment of a keyword's lookup: started afresh on the keyword's first page
// and appended page by page. A file that fails once takes no later page of the lookup, which
// would otherwise follow a gap or an older run's lines.
class ResultFile
{
public:
    // A new lookup of the keyword: the file is closed and may be tried again.
    void restart();
    // Opens path for appending unless the file is open already or failed in this lookup; on the
    // first page an older file is removed first. An empty path (a name that makes none) fails
    // for folder.
    std::optional<platform::FileFailure> open(const QString& path, const QString& folder, bool firstPage);
    // Appends text when the file is open; a write that fails closes it for good.
    std::optional<platform::FileFailure> append(const QString& text);
    void close() { m_file.close(); }

private:
    std::optional<platform::FileFailure> fail(const QString& path, const QString& reason);

    platform::PlainFile m_file;
    QString m_path;
    bool m_failed = false;
};
