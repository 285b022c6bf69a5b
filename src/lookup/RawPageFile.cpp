#include "lookup/RawPageFile.h"

#include "lookup/ResultFiles.h"
#include "platform/AppError.h"
#include "platform/PlainFile.h"
#include "platform/TextCodec.h"

namespace RawPageFile {

std::optional<platform::FileFailure> write(const QString& path, const QString& folder,
                                           const QByteArray& rawPage, const QString& text)
{
    if (path.isEmpty())
        return platform::FileFailure{folder, platform::errorDescription(platform::err::BadFileName)};
    platform::PlainFile file;
    bool ok = ResultFiles::openForWriting(file, path, platform::PlainFile::Mode::Replace);
    // One write of both, rather than a page-sized copy to append the line end.
    ok = ok && file.write({rawPage.isEmpty() ? platform::encodeText(text) : rawPage, "\r\n"});
    ok = file.close() && ok;
    if (ok)
        return std::nullopt;
    return platform::FileFailure{path, platform::systemErrorText(file.error())};
}

} // namespace RawPageFile
