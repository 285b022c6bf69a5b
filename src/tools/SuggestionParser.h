#pragma once

#include <QList>
#include <QString>

// The marker texts with which an engine's keyword-suggestion page is cut apart, and the two
// halves of its query address. They come from the engine's own section of the engine
// definitions file, which need not be one of the engines the lookups use.
struct SuggestionMarkers
{
    QString querySuggest1; // address text before the seed keyword
    QString querySuggest2; // address text after it
    QString startString;   // the suggestion block (kept from here) ...
    QString endString;     // ... up to here (left out)
    QString sectionStart;  // one suggestion
    QString sectionEnd;
    QString beginCount; // the search count inside a suggestion
    QString endCount;
    QString beginPhrase; // the suggested phrase, after the count
    QString endPhrase;

    // The engine's section of the engine definitions file (empty texts when it is missing).
    static SuggestionMarkers read(const QString& engineName);
};

struct Suggestion
{
    QString phrase;
    QString count;
};

namespace SuggestionParser {

// The suggestion address: querySuggest1, the seed keyword without surrounding blanks and
// percent-encoded as a query value (each blank inside written as "+"), querySuggest2.
QString suggestUrl(const SuggestionMarkers& markers, const QString& keyword);

// The suggestions of a reply in page order, each count and phrase as plain text (tags
// removed, character references decoded once) without line breaks or tabs, and without
// blanks around it; a non-breaking space is a blank in a phrase and is left out of a count.
// The block between the start and end strings is read (the whole reply when either is
// missing); a suggestion gives its count before its phrase, and the first suggestion that
// lacks either ends the list. Repeated phrases are all returned: the caller decides what a
// repeat means.
QList<Suggestion> parse(const SuggestionMarkers& markers, const QString& reply);

} // namespace SuggestionParser
