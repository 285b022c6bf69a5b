// The result parser. The first byte chooses the markers: even, the test engine's own;
// odd, the first eight lines of the input (result start and end, section start and end,
// address start and end, title start and end), the rest being the page.
#include "LookupFixture.h"
#include "platform/AppError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Engine engine = testEngine();
    QString page = QString::fromUtf8(fuzzBytes(data + 1, size - 1));
    if (data[0] & 1) {
        QStringList lines = page.split(u'\n');
        while (lines.size() < 9)
            lines.append(QString());
        engine.resultStartString = lines[0];
        engine.resultEndString = lines[1];
        engine.sectionStart = lines[2];
        engine.sectionEnd = lines[3];
        engine.beginUrl = lines[4];
        engine.endUrl = lines[5];
        engine.beginTitle = lines[6];
        engine.endTitle = lines[7];
        page = lines.mid(8).join(u'\n');
    }
    FuzzLookup lookup(engine);
    QString listing;
    QString fragment;
    try {
        lookup.search.parsePageText(page, listing, fragment);
    } catch (const platform::AppError&) {
        // A refused page is logged by the caller; the parser itself must not break.
    }
    FUZZ_CHECK(lookup.search.linksCount() >= 0);
    return 0;
}
