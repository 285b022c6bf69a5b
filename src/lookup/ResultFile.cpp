/*
 * Writes a keyword's result file whole, by an atomic replace, from either text encoded as UTF-8 or
 * byte parts written in order. A failure is reported as a FileFailure naming the path, or the
 * folder when there is no path.
 */
#include "lookup/ResultFile.h"

#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"

namespace ResultFile {

std::optional<platform::FileFailure> write(const QString& path, const QString& folder, const QString& text)
{
    return writeBytes(path, folder, {platform::encodeText(text)});
}

std::optional<platform::FileFailure> writeBytes(const QString& path, const QString& folder,
                                                std::initializer_list<QByteArrayView> parts)
{
    // An empty path names no file, so the failure is reported against the folder instead.
    if (path.isEmpty())
        return platform::FileFailure{folder, platform::errorDescription(platform::err::BadFileName)};
    QString error;
    if (platform::writeFileAtomically(path, parts, &error, {}, platform::Sync::Unsynced))
        return std::nullopt;
    return platform::FileFailure{path, error};
}

} // namespace ResultFile
