#include "tools/EngineDataFile.h"

#include "foundation/IniValues.h"
#include "foundation/Startup.h"
#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QStringList>
#include <initializer_list>
#include <optional>

namespace EngineDataFile {

namespace {

QByteArray fileBytes(const QString& text)
{
    return platform::encodeText(text + QStringLiteral("\r\n"));
}

// The names listed under section as "1", "2", ... up to the first empty one.
QStringList listed(const platform::IniFile::Text& file, const QString& section)
{
    QStringList names;
    for (int i = 1;; ++i) {
        const QString name = IniValues::read(file, section, QString::number(i));
        if (name.isEmpty())
            return names;
        names.append(name);
    }
}

bool hasAll(const platform::IniFile::Text& file, const QString& section,
            std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        if (IniValues::read(file, section, QLatin1String(key)).trimmed().isEmpty())
            return false;
    }
    return true;
}

bool definesEngine(const platform::IniFile::Text& file, const QString& engine)
{
    return hasAll(file, engine, {"EngineURL", "Sectionstart", "SectionEnd"});
}

// What a suggestion fetch cannot do without: its address and the markers of one suggestion.
bool definesSuggestionService(const platform::IniFile::Text& file, const QString& service)
{
    return hasAll(file, service,
                  {"QuerySuggest1", "SuggestSectionStart", "SuggestSectionEnd", "beginCountSection",
                   "endCountSection", "begineKeywordSection", "endKeywordSection"});
}

// Every engine the markets list is defined, at least one: a file cut short names engines in
// its markets whose sections it lost.
bool definesMarketEngines(const platform::IniFile::Text& file)
{
    int engines = 0;
    for (const QString& market : listed(file, QStringLiteral("Markets"))) {
        for (const QString& engine : listed(file, market)) {
            if (!definesEngine(file, engine))
                return false;
            ++engines;
        }
    }
    return engines > 0;
}

// The services the keyword builder offers, when every one it lists is defined; nullopt otherwise.
std::optional<int> suggestionServices(const platform::IniFile::Text& file)
{
    const QStringList services = listed(file, QStringLiteral("KeywordBuilder"));
    for (const QString& service : services) {
        if (!definesSuggestionService(file, service))
            return std::nullopt;
    }
    return int(services.size());
}

// Whether the present file offers the keyword builder a suggestion service.
bool presentFileHasSuggestions()
{
    QFile present(startup::engineDataFile);
    if (!present.open(QIODevice::ReadOnly))
        return false;
    const platform::IniFile::Text file(present.readAll());
    for (const QString& service : listed(file, QStringLiteral("KeywordBuilder"))) {
        if (definesSuggestionService(file, service))
            return true;
    }
    return false;
}

// Reads the definitions from the bytes in memory: the real file is not touched, and
// nothing is written that a killed program could leave behind.
bool holdsUsableEngines(const QByteArray& bytes)
{
    const platform::IniFile::Text file(bytes);
    if (!definesMarketEngines(file))
        return false;
    const std::optional<int> services = suggestionServices(file);
    return services && (*services > 0 || !presentFileHasSuggestions());
}

} // namespace

bool isUsable(const QString& text)
{
    if (!text.contains(QStringLiteral("[Markets]")))
        return false;
    return holdsUsableEngines(fileBytes(text));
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
