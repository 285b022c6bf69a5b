// The keyword builder's suggestion pages. The first ten lines of the input are the markers
// (address halves, block start and end, suggestion start and end, count start and end,
// phrase start and end), the rest is the reply. Every suggestion comes out as one clean
// line, and the suggestion address holds the keyword as one query value.
#include "FuzzEnv.h"
#include "tools/SuggestionParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QStringList lines = QString::fromUtf8(fuzzBytes(data, size)).split(u'\n');
    while (lines.size() < 11)
        lines.append(QString());
    SuggestionMarkers m;
    m.querySuggest1 = lines[0];
    m.querySuggest2 = lines[1];
    m.startString = lines[2];
    m.endString = lines[3];
    m.sectionStart = lines[4];
    m.sectionEnd = lines[5];
    m.beginCount = lines[6];
    m.endCount = lines[7];
    m.beginPhrase = lines[8];
    m.endPhrase = lines[9];
    const QString reply = lines.mid(10).join(u'\n');

    for (const Suggestion& s : SuggestionParser::parse(m, reply)) {
        for (const QString& field : {s.phrase, s.count}) {
            FUZZ_CHECK(!field.contains(u'\r') && !field.contains(u'\n') && !field.contains(u'\t'));
            FUZZ_CHECK(!field.startsWith(u' ') && !field.endsWith(u' '));
        }
        // A phrase becomes the next seed: its address keeps every character out of the
        // query's syntax.
        const QString url = SuggestionParser::suggestUrl(m, s.phrase);
        const QString value =
            url.mid(m.querySuggest1.size(), url.size() - m.querySuggest1.size() - m.querySuggest2.size());
        FUZZ_CHECK(!value.contains(u'&') && !value.contains(u'#') && !value.contains(u' '));
    }
    return 0;
}
