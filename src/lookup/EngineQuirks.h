#pragma once

#include <QString>

// The few engines whose pages or next pages follow rules of their own. Each rule is known by
// a part of the engine's name or of an address, as it always was told apart; the table of
// them is in the .cpp, so both the page parse and the run read the same one.
struct EngineQuirks
{
    // The item's end marker belongs to the item (its address ends with it).
    bool itemEndInItem = false;
    // Titles start with a numbering ("1. ", "2 ") that is no part of them.
    bool numberedTitles = false;
    // Result addresses wrap the target in "&url=...&".
    bool wrappedAddresses = false;
    // The next-page link holds the real address after its first "*".
    bool nextPageAfterStar = false;
    // Next pages are built from the first page's address and NextPage1, not found in the page.
    bool builtNextPages = false;
    // The next-page link's "b=200" is the first link wanted: it becomes the links count + 1.
    bool nextPageFirstLink = false;

    // The rules that apply to the engine of that name and to address: the address of the page
    // just read (for builtNextPages) or of the next page found (for nextPageFirstLink).
    static EngineQuirks of(const QString& engineName, const QString& address = QString());
};
