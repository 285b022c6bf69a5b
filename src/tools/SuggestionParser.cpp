#include "tools/SuggestionParser.h"

#include "foundation/HtmlReferences.h"
#include "foundation/HtmlText.h"
#include "foundation/IniValues.h"
#include "foundation/Startup.h"
#include "lookup/EngineTable.h"
#include "platform/TextRules.h"

namespace {

// The first position of marker in text at or after from, or -1. An empty text holds no
// marker, not even an empty one.
qsizetype find(const QString& text, const QString& marker, qsizetype from = 0)
{
    if (text.isEmpty())
        return -1;
    return text.indexOf(marker, from);
}

// A field as page text: its tags, line breaks and tabs removed, then its character references
// decoded, once, so that the row (and the keyword it may become) holds what the service meant.
// A non-breaking space, written as a reference or as the character, becomes nbsp: a blank
// between the words of a phrase, so that two words stay two; nothing in a count, whose digits
// it only groups.
QString cleaned(const QString& piece, const QString& nbsp)
{
    QString text = HtmlText::plainText(piece);
    text.remove(u'\r');
    text.remove(u'\n');
    text.remove(u'\t');
    if (text.contains(u'&'))
        text = HtmlReferences::decodeInLine(text);
    text.replace(QChar(0x00A0), nbsp);
    return TextRules::trimBlanks(text);
}

} // namespace

SuggestionMarkers SuggestionMarkers::read(const QString& engineName)
{
    const QString file = startup::engineDataFile;
    const auto value = [&](const char* key) {
        return TextRules::trimBlanks(IniValues::read(file, engineName, QLatin1String(key)));
    };
    SuggestionMarkers m;
    m.querySuggest1 = value("QuerySuggest1");
    m.querySuggest2 = value("QuerySuggest2");
    m.startString = value("SuggestStartString");
    m.endString = value("SuggestEndString");
    m.sectionStart = value("SuggestSectionStart");
    m.sectionEnd = value("SuggestSectionEnd");
    m.beginCount = value("beginCountSection");
    m.endCount = value("endCountSection");
    m.beginPhrase = value("begineKeywordSection");
    m.endPhrase = value("endKeywordSection");
    return m;
}

namespace SuggestionParser {

QString suggestUrl(const SuggestionMarkers& markers, const QString& keyword)
{
    return markers.querySuggest1 +
           EngineTable::encodeKeyword(TextRules::trimBlanks(keyword), QStringLiteral("+")) +
           markers.querySuggest2;
}

QList<Suggestion> parse(const SuggestionMarkers& m, const QString& reply)
{
    // The block: from the start string up to the end string, else the whole reply.
    QStringView work(reply);
    const qsizetype a = find(reply, m.startString);
    if (a >= 0) {
        const qsizetype b = find(reply, m.endString, a);
        if (b > a)
            work = work.mid(a, b - a);
    }
    const QString block = work.toString();

    QList<Suggestion> rows;
    QString section; // a suggestion whose end marker stands at its start keeps the last one
    qsizetype pos = 0;
    while (pos < block.size()) {
        const qsizetype s = block.indexOf(m.sectionStart, pos);
        if (s < 0)
            break;
        const qsizetype e = block.indexOf(m.sectionEnd, s);
        if (e < 0)
            break;
        if (e > s)
            section = block.mid(s, e - s);
        const qsizetype next = e + m.sectionEnd.size();
        // Empty markers would find the same suggestion for ever.
        const bool advanced = next > pos;
        pos = next;

        const qsizetype c = find(section, m.beginCount);
        if (c < 0)
            break;
        const qsizetype countFrom = c + m.beginCount.size();
        const qsizetype d = find(section, m.endCount, countFrom);
        if (d < 0)
            break;
        const QString count = section.mid(countFrom, d - countFrom);
        section = section.mid(d + m.endCount.size());

        const qsizetype k = find(section, m.beginPhrase);
        if (k < 0)
            break;
        const qsizetype phraseFrom = k + m.beginPhrase.size();
        const qsizetype f = find(section, m.endPhrase, phraseFrom);
        if (f < 0)
            break;
        const QString phrase = section.mid(phraseFrom, f - phraseFrom);

        Suggestion row;
        row.count = cleaned(count, QString());
        row.phrase = cleaned(phrase, QStringLiteral(" "));
        rows.append(row);
        if (!advanced)
            break;
    }
    return rows;
}

} // namespace SuggestionParser
