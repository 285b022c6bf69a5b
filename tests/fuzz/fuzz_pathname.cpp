// The path-component function's promises: no "/", never "." or "..", never empty for a
// name, within the byte budget, a child of its folder, and a file that can be created.
#include "FuzzEnv.h"
#include "platform/PathName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    testsupport::TestEnv& env = fuzzEnv();
    // Any UTF-16 text, lone surrogates included.
    const QString name(reinterpret_cast<const QChar*>(data), qsizetype(size / 2));
    const QString safe = platform::safeName(name);
    if (name.isEmpty()) {
        FUZZ_CHECK(safe.isEmpty());
        return 0;
    }
    FUZZ_CHECK(!safe.isEmpty());
    FUZZ_CHECK(!safe.contains(u'/'));
    FUZZ_CHECK(safe != QLatin1String(".") && safe != QLatin1String(".."));
    FUZZ_CHECK(QFile::encodeName(safe).size() <= 240);
    FUZZ_CHECK(platform::safeName(name) == safe);

    const QString folder = env.path("names");
    QDir().mkpath(folder);
    const QString path = platform::childPath(folder, name, QStringLiteral(".dat"));
    FUZZ_CHECK(!path.isEmpty());
    FUZZ_CHECK(QFileInfo(path).absolutePath() == QDir::cleanPath(folder));
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly));
    file.close();
    FUZZ_CHECK(QFile::remove(path));
    return 0;
}
