#include "lookup/RawPageFile.h"

#include "lookup/ResultFile.h"
#include "platform/TextCodec.h"

namespace RawPageFile {

std::optional<platform::FileFailure> write(const QString& path, const QString& folder,
                                           const QByteArray& rawPage, const QString& text)
{
    // Whole or not at all: a write that fails part-way (a full disk) leaves the earlier page
    // as it was.
    const QByteArray bytes = rawPage.isEmpty() ? platform::encodeText(text) : rawPage;
    return ResultFile::writeBytes(path, folder, {bytes, "\r\n"});
}

} // namespace RawPageFile
