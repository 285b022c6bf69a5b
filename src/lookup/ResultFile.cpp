#include "lookup/ResultFile.h"

#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"

namespace ResultFile {

std::optional<platform::FileFailure> write(const QString& path, const QString& folder, const QString& text)
{
    if (path.isEmpty())
        return platform::FileFailure{folder, platform::errorDescription(platform::err::BadFileName)};
    QString error;
    if (platform::writeFileAtomically(path, {platform::encodeText(text)}, &error, {},
                                      platform::Sync::Unsynced))
        return std::nullopt;
    return platform::FileFailure{path, error};
}

} // namespace ResultFile
