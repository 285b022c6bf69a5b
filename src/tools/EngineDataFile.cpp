#include "tools/EngineDataFile.h"

#include "foundation/IniValues.h"
#include "foundation/Startup.h"
#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"

namespace EngineDataFile {

namespace {

QByteArray fileBytes(const QString& text)
{
    return platform::encodeText(text + QStringLiteral("\r\n"));
}

// Reads the definitions from the bytes in memory: the real file is not touched, and
// nothing is written that a killed program could leave behind.
bool holdsUsableEngine(const QByteArray& bytes)
{
    const platform::IniFile::Text file(bytes);
    const auto read = [&](const QString& section, const QString& key) {
        return IniValues::read(file, section, key);
    };
    for (int i = 1;; ++i) {
        const QString market = read(QStringLiteral("Markets"), QString::number(i));
        if (market.isEmpty())
            return false;
        for (int j = 1;; ++j) {
            const QString engine = read(market, QString::number(j));
            if (engine.isEmpty())
                break;
            if (!read(engine, QStringLiteral("EngineURL")).isEmpty() &&
                !read(engine, QStringLiteral("Sectionstart")).isEmpty() &&
                !read(engine, QStringLiteral("SectionEnd")).isEmpty())
                return true;
        }
    }
}

} // namespace

bool isUsable(const QString& text)
{
    if (!text.contains(QStringLiteral("[Markets]")))
        return false;
    return holdsUsableEngine(fileBytes(text));
}

bool replace(const QString& text, QString* error)
{
    if (!isUsable(text)) {
        if (error)
            *error = QStringLiteral("not an engine definitions file");
        return false;
    }
    return platform::writeFileAtomically(startup::engineDataFile, fileBytes(text), error);
}

} // namespace EngineDataFile
