#include "lookup/ResultFile.h"

#include "lookup/ResultFiles.h"
#include "platform/AppError.h"
#include "platform/TextCodec.h"

void ResultFile::restart()
{
    m_file.close();
    m_failed = false;
}

std::optional<platform::FileFailure> ResultFile::fail(const QString& path, const QString& reason)
{
    m_failed = true;
    return platform::FileFailure{path, reason};
}

std::optional<platform::FileFailure> ResultFile::open(const QString& path, const QString& folder,
                                                      bool firstPage)
{
    if (m_file.isOpen() || m_failed)
        return std::nullopt;
    if (path.isEmpty())
        return fail(folder, platform::errorDescription(platform::err::BadFileName));
    int code = 0;
    // The file describes this run only.
    if (firstPage && !platform::removeFileIfPresent(path, &code))
        return fail(path, platform::systemErrorText(code));
    if (!ResultFiles::openForWriting(m_file, path, platform::PlainFile::Mode::Append))
        return fail(path, platform::systemErrorText(m_file.error()));
    m_path = path;
    return std::nullopt;
}

std::optional<platform::FileFailure> ResultFile::append(const QString& text)
{
    if (!m_file.isOpen() || text.isEmpty())
        return std::nullopt;
    if (m_file.write({platform::encodeText(text)}))
        return std::nullopt;
    // A file cut short takes no later page: its lines would not follow on.
    const auto failure = fail(m_path, platform::systemErrorText(m_file.error()));
    m_file.close();
    return failure;
}
