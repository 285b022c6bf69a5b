/*
 * Decides which engine-specific page rules apply by testing a fixed table against an engine's name
 * and an address. Each row names one EngineQuirks flag through a member pointer, how to test, and
 * the text to look for. of walks the rows in order and stores each test's result in that row's
 * flag.
 */
#include "lookup/EngineQuirks.h"

namespace {

enum class Where {
    NameContains, // letter case ignored
    NameIs,       // letter case ignored
    AddressContains,
};

struct Rule
{
    bool EngineQuirks::*flag;
    Where where;
    const char* text;
};

// Address rules compare letter case as written: they stand for an engine's own host or path.
const Rule kRules[] = {
    {&EngineQuirks::itemEndInItem, Where::NameContains, "Sprinks"},
    {&EngineQuirks::numberedTitles, Where::NameIs, "Espotting"},
    {&EngineQuirks::wrappedAddresses, Where::NameContains, "LookSmart"},
    {&EngineQuirks::nextPageAfterStar, Where::NameContains, "Yahoo"},
    {&EngineQuirks::builtNextPages, Where::AddressContains, "espotting"},
    {&EngineQuirks::nextPageFirstLink, Where::AddressContains, "anzwers"},
};

bool applies(const Rule& rule, const QString& engineName, const QString& address)
{
    const QLatin1String text(rule.text);
    switch (rule.where) {
    case Where::NameContains:
        return engineName.contains(text, Qt::CaseInsensitive);
    case Where::NameIs:
        return engineName.compare(text, Qt::CaseInsensitive) == 0;
    case Where::AddressContains:
        return address.contains(text);
    }
    // This is reached only for a Where value outside the enum, and such a rule then does not
    // apply.
    return false;
}

} // namespace

EngineQuirks EngineQuirks::of(const QString& engineName, const QString& address)
{
    EngineQuirks quirks;
    for (const Rule& rule : kRules)
        quirks.*rule.flag = applies(rule, engineName, address);
    return quirks;
}
