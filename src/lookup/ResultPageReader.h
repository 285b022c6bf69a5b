#pragma once

#include "lookup/EngineQuirks.h"
#include "lookup/FoldedText.h"
#include "lookup/LazySection.h"
#include "lookup/MarkerFinder.h"

#include <QString>
#include <QStringView>
#include <optional>

struct Engine;

// One item of a result page: its title and address as plain text, the engine's rules applied.
struct ResultItem
{
    QString title;
    QString address;
    // The item's text with its letter case folded, where tracked addresses are looked for;
    // valid until the reader reads its next item.
    QStringView foldedText;
};

// Reads one result page with an engine's markers: the result count, the items in page order
// and the link to the next page. Reads the page once, front to back, and touches neither files
// nor the keyword list. No title, address or count costs more than its bound in PageMarkers.
class ResultPageReader
{
public:
    // page and engine stay in use for the reader's life.
    ResultPageReader(const FoldedText& page, const Engine& engine, const EngineQuirks& quirks);
    ResultPageReader(const ResultPageReader&) = delete;
    ResultPageReader& operator=(const ResultPageReader&) = delete;

    // The engine's result count as its markers cut it ("" when they cut none).
    QString resultCount() const;
    // An engine with neither item marker has no items (and its fragment no item list).
    bool hasItemMarkers() const;
    // The next item, or nothing once the items end. An item without a title and the
    // engine's own links are passed over.
    std::optional<ResultItem> next();

    // The address of the next result page, or "" when there is none (also when the link
    // found is no http or https address with a host). pageUrl is the page's own address, the
    // base of a relative link. An empty NextPage1 throws AppError InvalidCall; an empty
    // NextPage4 reads as "href=".
    static QString nextPageLink(const FoldedText& page, const Engine& engine, const QString& pageUrl,
                                const EngineQuirks& quirks);

    // Decodes every well-formed %XX of an address in one pass (runs of codes as UTF-8 where
    // they form it, else byte for byte). A "%" that starts no code, and the codes of control
    // characters, stay as they are.
    static QString decodeAddress(const QString& text);

private:
    const FoldedText& m_page;
    const Engine& m_engine;
    EngineQuirks m_quirks;
    MarkerFinder m_resultStart;
    MarkerFinder m_resultEnd;
    MarkerFinder m_itemStart;
    MarkerFinder m_itemEnd;
    QString m_beginTitle;
    QString m_endTitle;
    QString m_beginUrl;
    QString m_endUrl;
    QString m_engineKey;
    // Made at the first item: the results part of the page.
    std::optional<LazySection> m_section;
    bool m_done = false;
    // An item that the page does not hold as it is read (see EngineQuirks::itemEndInItem).
    QString m_ownItem;
    QString m_ownFolded;
};
