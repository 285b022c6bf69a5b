#include "lookup/RawPageFile.h"

#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"

namespace RawPageFile {

std::optional<platform::FileFailure> write(const QString& path, const QString& folder,
                                           const QByteArray& rawPage, const QString& text)
{
    if (path.isEmpty())
        return platform::FileFailure{folder, platform::errorDescription(platform::err::BadFileName)};
    // Whole or not at all: a write that fails part-way (a full disk) leaves the earlier page
    // as it was. A later lookup writes the page again, so it waits for no disk.
    QString error;
    if (platform::writeFileAtomically(path,
                                      {rawPage.isEmpty() ? platform::encodeText(text) : rawPage, "\r\n"},
                                      &error, {}, platform::Sync::Unsynced))
        return std::nullopt;
    return platform::FileFailure{path, error};
}

} // namespace RawPageFile
