// The next-page search and the address decoding.
#include "LookupFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzzBytes(data, size));
    const QString decoded = ResultPageReader::decodeAddress(text);
    // Decoding only ever replaces a code by one character or drops it.
    FUZZ_CHECK(decoded.size() <= text.size());
    FuzzLookup lookup(testEngine());
    lookup.search.nextPageUrl(text);
    return 0;
}
