#pragma once

#include <QString>

// One search engine of the engine definitions file: where to send a query and the marker
// texts that cut its result pages apart. Fields follow the file's keys, in its order.
struct Engine
{
    QString market; // the market section's name as read
    QString name;   // trimmed
    QString key;    // "EngineKey": the text that marks the engine's own links
    QString engineUrl;
    QString loginUrl;
    QString dtcUrl; // no key fills it
    QString queryKeyword1;
    QString queryKeyword2;
    QString postString;
    QString submitMethod;
    QString nextPage1;
    QString nextPage2;
    QString nextPage3;
    QString nextPage4;
    QString resultStartString;
    QString resultEndString;
    QString sectionStart;
    QString sectionEnd;
    QString noFoundString;
    QString filterKeyword1;
    QString filterKeyword2;
    QString hrefKeyword1;
    QString hrefKeyword2;
    QString linkType;
    qint16 start = 0;
    qint16 perPage = 0;
    QString beginTitle;
    QString endTitle;
    QString beginUrl;
    QString endUrl;
    QString beginMatches;
    QString endMatches;
    QString querySuggest1;
    QString querySuggest2;
    QString suggestStartString;
    QString suggestEndString;
    QString suggestSectionStart;
    QString suggestSectionEnd;
    QString beginCountSection;
    QString endCountSection;
    QString beginKeywordSection; // the file's key is "begineKeywordSection"
    QString endKeywordSection;
};
