// The INI reader: any file parses; a value written through an edit reads back as written.
#include "FuzzEnv.h"
#include "platform/IniFile.h"

#include <QFile>

namespace IniFile = platform::IniFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString file = fuzzEnv().path("fuzz.ini");
    testsupport::TestEnv::writeFile(file, fuzzBytes(data, size));
    IniFile::clearCache();
    const QStringList sections = IniFile::sections(file);
    for (const QString& section : sections) {
        for (const QString& key : IniFile::keys(file, section))
            FUZZ_CHECK(IniFile::read(file, section, key).has_value());
    }
    const QString section = sections.isEmpty() ? QStringLiteral("New") : sections.front();
    if (!IniFile::isSafeName(section))
        return 0;
    IniFile::Edit edit(file);
    FUZZ_CHECK(edit.write(section, QStringLiteral("FuzzKey"), QStringLiteral("value 1")));
    FUZZ_CHECK(edit.commit());
    FUZZ_CHECK(IniFile::read(file, section, QStringLiteral("FuzzKey")) == QStringLiteral("value 1"));
    // Every other section is still there.
    FUZZ_CHECK(IniFile::sections(file).size() >= sections.size());
    return 0;
}
