/*
 * Builds the shared setup for lookup fuzz targets: testEngine writes the test engine file into the
 * fuzz folder once and keeps the Get engine loaded from it, and FuzzLookup wires a KeywordList and
 * a KeywordSearch for "red shoes" in project "Shop" on that engine, tracking one address.
 */
#pragma once

#include "FuzzEnv.h"
#include "foundation/KeywordList.h"
#include "lookup/EngineTable.h"
#include "lookup/KeywordSearch.h"
#include "lookup/ResultPageReader.h"
#include "platform/IniFile.h"
#include "support/TestEngines.h"

#include <memory>

// The test engines' markers, loaded once.
inline const Engine& testEngine()
{
    // Runs once, on first use; fuzzEnv comes first so the engine file lands in the isolated
    // folder. The process aborts if the table fails to load, since every input needs the engine.
    static const Engine engine = [] {
        fuzzEnv();
        testsupport::writeTestEngineFile(54321);
        platform::IniFile::clearCache();
        EngineTable table;
        if (!table.load())
            std::abort();
        return table.engine(table.indexOf(testsupport::engines::Get));
    }();
    return engine;
}

// A keyword's lookup on the engine, as a run prepares it.
struct FuzzLookup
{
    std::shared_ptr<KeywordList> list = std::make_shared<KeywordList>();
    KeywordSearch search;

    // The list is shared with the search, and the search address uses the same port given to
    // writeTestEngineFile.
    explicit FuzzLookup(const Engine& engine)
    {
        list->setEngine(engine.name);
        list->setProjectName(QStringLiteral("Shop"));
        list->add(QStringLiteral("red shoes"));
        search.setKeywordList(list);
        search.setProjectName(QStringLiteral("Shop"));
        search.setEngine(engine);
        search.setKeyword(QStringLiteral("red shoes"));
        search.setUrl(QStringLiteral("http://127.0.0.1:54321/search?q=red+shoes"));
        KeywordSearch::AddressList urls;
        TrackedAddress own;
        own.setUrl(QStringLiteral("www.myshop.com"));
        urls << own;
        search.setTrackedAddresses(urls);
    }
};
