#include "tools/EngineDataFile.h"

#include "foundation/IniValues.h"
#include "foundation/Startup.h"
#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"

#include <QTemporaryDir>

namespace EngineDataFile {

namespace {

QByteArray fileBytes(const QString& text)
{
    return platform::encodeText(text + QStringLiteral("\r\n"));
}

// Reads the definitions from a copy of the bytes, so that the real file is not touched.
bool holdsUsableEngine(const QByteArray& bytes)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return false;
    const QString copy = dir.filePath(QStringLiteral("check.dat"));
    if (!platform::writeFileAtomically(copy, bytes))
        return false;
    const auto read = [&](const QString& section, const QString& key) {
        return IniValues::read(copy, section, key);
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
