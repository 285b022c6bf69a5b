#pragma once

#include <QString>

// One loaded engine of the engine definitions file, in the file's key order.
struct EngineRecord
{
    QString Market;     // the market section's name as read
    QString EngineName; // trimmed
    QString EngineKey;
    QString EngineURL;
    QString LoginURL;
    QString DTCURL; // no key fills it
    QString QueryKeyword1;
    QString QueryKeyword2;
    QString PostString;
    QString SubmitMethod;
    QString NextPage1;
    QString NextPage2;
    QString NextPage3;
    QString NextPage4;
    QString ResultStartString;
    QString ResultEndString;
    QString SectionStart;
    QString SectionEnd;
    QString NoFoundString;
    QString FilterKeyword1;
    QString FilterKeyword2;
    QString HREF_KEYWORD1;
    QString HREF_KEYWORD2;
    QString LinkType;
    qint16 Start = 0;
    qint16 PerPage = 0;
    QString beginTitle;
    QString endTitle;
    QString beginURL;
    QString endURL;
    QString beginMatches;
    QString endMatches;
    QString QuerySuggest1;
    QString QuerySuggest2;
    QString SuggestStartString;
    QString SuggestEndString;
    QString SuggestSectionStart;
    QString SuggestSectionEnd;
    QString beginCountSection;
    QString endCountSection;
    QString begineKeywordSection;
    QString endKeywordSection;
};
