/*
 * Gives each Command its QAction object name from a table indexed by the enum's value.
 */
#include "keywordwindow/Command.h"

#include <array>

namespace {

// In the order of the enum.
constexpr std::array kNames{
    "newProject",       "editProject",      "deleteProject",
    "updateEngineData", "configuration",    "exit",
    "addKeywords",      "deleteKeywords",   "copyKeywords",
    "pasteKeywords",    "keywordBuilder",   "exportKeywords",
    "showAll",          "showOptimized",    "lookUpSelected",
    "lookUpAll",        "lookUpAllEngines", "stopLookup",
    "htmlReport",       "textReport",       "spreadsheetReport",
    "sendReport",       "optimizer",        "helpContents",
    "support",          "webSite",          "about",
    "siteStats",        "showPosition",     "goToCompetitorSite",
    "goToEngine",
};
// Adding an enumerator without a name breaks the build. Keeping the names in the same order as the
// enum is still up to whoever edits them.
static_assert(kNames.size() == size_t(Command::GoToEngine) + 1);

} // namespace

QString commandName(Command command)
{
    // Indexes the table by the enum's value. For example, Command::LookUpAll has the value 15,
    // which gives "lookUpAll".
    return QString::fromLatin1(kNames[size_t(command)]);
}
