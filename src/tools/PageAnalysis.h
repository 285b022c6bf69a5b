#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

// The settings and dealer values an advice report shows.
struct OptimizerSettings
{
    QString logoUrl;
    QString logoPosition; // holds "Top" and/or "Bottom"
    QString reporterName;
    QString companyName;
    QString email;
    QString webSite;
    QString tutorialUrl;

    // The user settings as stored now, with the dealer's tutorial address.
    static OptimizerSettings read();
};

// What the page optimizer finds in one HTML page and the advice it gives: the page's own
// meta keywords are measured against its meta description and its visible text. Pure:
// nothing is read or written.
class PageAnalysis
{
public:
    enum class Mark { Minus, Ok, Plus };

    // Keyword density targets, whole percent.
    struct Targets
    {
        int minimum = 0;
        int maximum = 0;
        bool operator==(const Targets&) const = default;
    };

    // One keyword's use in the description or the body.
    struct Row
    {
        QString piece; // the keyword as split from the meta keywords, not trimmed
        int matches = 0;
        QString density; // "3%"
        Mark mark = Mark::Ok;
    };

    // Thrown by analyse when it was cancelled.
    struct Cancelled : std::exception
    {
        const char* what() const noexcept override { return "cancelled"; }
    };

    // Analyses page (the whole page text) for the address the user typed, on today.
    // Throws platform::AppError (Overflow) when the keywords, description or title are
    // longer than 32767 characters, or a count exceeds that. cancelled, when set, is asked
    // between the steps and every so often while the keywords are counted (it may be called
    // on another thread than the window's); when it answers true, analyse throws Cancelled.
    static PageAnalysis analyse(const QString& page, const QString& typedAddress, const QDate& today,
                                const OptimizerSettings& settings,
                                const std::function<bool()>& cancelled = {});

    // Whether the typed text names a local file rather than a web page: an absolute
    // path, a file: address or a Windows drive path.
    static bool isLocalPath(const QString& typed);
    // The address the report names: a web address without a scheme gets "http://".
    static QString reportAddress(const QString& typed);
    // Density targets by the body's word count and by the description's length.
    static Targets bodyTargets(qint64 wordCount);
    static Targets descriptionTargets(qsizetype descriptionLength);
    // matches / total as a whole percent, halves rounded up; 0 when total is 0.
    static int percent(qint64 matches, qint64 total);
    // Non-overlapping occurrences of what in text, letter case ignored; 0 for "".
    static qint64 countMatches(const QString& text, const QString& what);
    // The same over texts whose letter case is folded already (FoldedText::fold).
    static qint64 countFolded(const QString& foldedText, const QString& foldedWhat);
    // countFolded for each of keywords, in one pass over the text (KeywordCounter).
    static QList<qint64> countEach(const QString& foldedText, const QStringList& foldedKeywords);

    QString address;
    OptimizerSettings settings;
    bool topLogo = false;
    bool bottomLogo = false;
    QString site; // the WebSite setting without "http://"
    QString reportDate;

    QString keywords;
    QString description;
    QString title;
    QString body; // the words, each followed by one blank
    qint32 wordCount = 1;
    int descriptionWordCount = 0;

    QString listingTitle;
    QString firstListingText;
    QString secondListingText;
    QString pageSize; // "1.2"
    QString firstDate;
    QString secondDate;
    bool frames = false;

    QString keywordsAdvice;
    QString descriptionAdvice;
    QString titleAdvice;
    QString contentsAdvice;
    QString contentsPreview;

    Targets bodyTarget;
    Targets descriptionTarget;
    QList<Row> descriptionRows;
    QList<Row> bodyRows;
};
