/*
 * Builds the page optimizer's report from the text of one page. analyse reads the meta keywords,
 * description and title plus the visible text, joins the visible words into body, then fills the
 * listing previews, advice paragraphs and density targets. Each non-empty comma-separated keyword
 * is folded and counted in one pass over the folded body and one over the folded description. Each
 * pair of counts becomes a body row and a description row, each with a rounded percent and a mark
 * against its target. Lengths and counts go through checked, which throws an Overflow error above
 * the report's 32767 limit. The cancelled callback is polled between steps so that analyse can end
 * by throwing Cancelled.
 */
#include "tools/PageAnalysis.h"

#include "foundation/DealerSettings.h"
#include "foundation/HtmlText.h"
#include "foundation/Preferences.h"
#include "foundation/Startup.h"
#include "lookup/FoldedText.h"
#include "platform/AppError.h"
#include "platform/DateFormat.h"
#include "platform/TextRules.h"
#include "tools/KeywordCounter.h"

#include <QLocale>
#include <QStringList>
#include <QStringMatcher>
#include <limits>

namespace {

// The stored counts of the report are 16-bit: a page beyond them cannot be reported.
constexpr qint64 kMaxCount = 32767;

// Returns value unchanged so it can wrap an expression; 32767 passes, while 32768 throws an
// Overflow AppError and leaves the caller's analysis unfinished.
qint64 checked(qint64 value)
{
    if (value > kMaxCount)
        throw platform::AppError(platform::err::Overflow);
    return value;
}

bool startsWithHttp(const QString& s)
{
    return s.startsWith(QLatin1String("http"), Qt::CaseInsensitive);
}

// The HEAD element is written with escaped angle brackets in a coloured font, so the advice shows
// the tag names as text.
const QString kHead =
    QStringLiteral("<font COLOR=#0000ff>&lt;HEAD&gt;</font>...<font COLOR=#0000ff>&lt;/HEAD&gt;</font>");

// Chooses one of four paragraphs by the keyword text's length: missing at 0, add more below 300,
// fine from 300 to 1000, too long above 1000; for 250 characters the below-300 paragraph is used.
QString keywordsAdvice(const QString& k)
{
    const qint64 n = k.size();
    QString advice;
    if (n == 0) {
        advice = QStringLiteral("No <META> keywords tag was found in the ") + kHead +
                 QStringLiteral(" portion. ") +
                 QStringLiteral("Please make sure to add one before submitting your web site. ") +
                 QStringLiteral("This meta tag will be used by search engine how to index your web site.");
    } else if (n >= 300 && n <= 1000) {
        advice = QStringLiteral("The keywords are ") + QString::number(n) +
                 QStringLiteral(" characters, which is fine. For optimal results we suggest a tag sized "
                                "between 300 and 500 characters. ");
    } else if (n < 300) {
        advice =
            QStringLiteral("The keywords are ") + QString::number(n) +
            QStringLiteral(" characters, which is fine. ") +
            QStringLiteral("However, they are less than 35% of the permitted length of 1000 characters. ") +
            QStringLiteral("For optimal results we suggest a keyword tag sized between 300 and 500 "
                           "characters. Consider adding more keywords to this tag to make the most out of "
                           "it. ");
    } else {
        advice = QStringLiteral("The keywords are ") + QString::number(n) +
                 QStringLiteral(" characters, which is more than ") +
                 QStringLiteral("the permitted length. They should be no longer than 1000 characters. "
                                "Otherwise, ") +
                 QStringLiteral("search engines will simply use the words in the first 1000 characters.");
    }
    // Without a single comma the whole text reads as one keyword, so a note on separators is
    // appended to whichever paragraph was chosen.
    if (!k.isEmpty() && !k.contains(u','))
        advice +=
            QStringLiteral(" Note that the keywords should be separated with commas rather than spaces.");
    return advice;
}

// There are three cases by length, each returning at once with nothing appended: missing at 0,
// fine up to 200, too long from 201 on.
QString descriptionAdvice(const QString& d)
{
    const qint64 n = d.size();
    if (n == 0)
        return QStringLiteral("No <META> description tag was found in the  ") + kHead +
               QStringLiteral("> portion. ") +
               QStringLiteral("Please make sure to add one before submitting your web site. ") +
               QStringLiteral("This meta tag will be used by search engine to index your web site.");
    if (n <= 200)
        return QStringLiteral("The description tag is ") + QString::number(n) +
               QStringLiteral(" characters, which is fine. ") +
               QStringLiteral("Make sure it is attractive, and well describes your web site's purpose.");
    return QStringLiteral("The description is ") + QString::number(n) +
           QStringLiteral(" characters, which is more than ") +
           QStringLiteral("the permitted length. It should be no longer than 200 characters. Otherwise, ") +
           QStringLiteral("search engines will use the first 200 characters in your description.");
}

// Follows the same pattern as the keywords advice with limits 0 and 100: a 100-character title is
// fine, 101 is too long.
QString titleAdvice(const QString& t)
{
    const qint64 n = t.size();
    QString advice;
    if (n == 0) {
        advice = QStringLiteral("No title tag was found in the  ") + kHead + QStringLiteral(" portion. ") +
                 QStringLiteral("This meta tag will be used to display your web site title ") +
                 QStringLiteral("by search engine when index your web site. ") +
                 QStringLiteral("Do not submit your site before it has a title. ");
    } else if (n <= 100) {
        advice = QStringLiteral("The title tag is ") + QString::number(n) +
                 QStringLiteral(" characters, which is fine. ") +
                 QStringLiteral("For best results, make sure it is descriptive, attractive, containing your "
                                "important keywords and well describes your web site's purpose.");
    } else {
        advice = QStringLiteral("The title is ") + QString::number(n) +
                 QStringLiteral(" characters, which is more than ") +
                 QStringLiteral("the permitted length. It should be no longer than 100 characters. "
                                "Otherwise, ") +
                 QStringLiteral("search engines will use first 100 characters in the title.");
    }
    // Only the first character is tested; an empty title skips the note, since front() needs a
    // character.
    if (!t.isEmpty() && (t.front() == u' ' || t.front() == u'\r'))
        advice +=
            QStringLiteral(" Note that the title should not start or end with a space or carriage return.");
    return advice;
}

// w is the analysis's wordCount; the fixed paragraph always comes first, then a note chosen by w:
// below 300 too short, 300 to 1000 fine, above 1000 possibly too long.
QString contentsAdvice(qint64 w)
{
    QString advice =
        QStringLiteral(
            "Some search engines use the text near the top of a Web page to index your web site, ") +
        QStringLiteral("so make sure you place the most important stuff at the top. Search engines ") +
        QStringLiteral("that do not support <font COLOR=#ff0000>&lt;META&gt;</font> tags will use the first "
                       "200 (or 250) characters for the ") +
        QStringLiteral("site's description, so the first paragraph should describe/sell your service.") +
        QStringLiteral("<br><br>");
    if (w < 300) {
        advice += QStringLiteral("<font color=#FF0000>Note: </font>The contents of your web page is ") +
                  QString::number(w) + QStringLiteral(" words, which is too short. ") +
                  QStringLiteral("Search engines will not consider your web page important to be indexed. "
                                 "Please consider to add more text contents to your web page.");
    } else if (w <= 1000) {
        advice += QStringLiteral("Note: The contents of your web page is ") + QString::number(w) +
                  QStringLiteral(" words, which it is fine. ") +
                  QStringLiteral("For best results, make sure it is descriptive, attractive, containing your "
                                 "important keywords and well describes your web site's purpose.");
    } else {
        advice += QStringLiteral("<font color=#FF0000>Note: </font>The contents of your web page is ") +
                  QString::number(w) + QStringLiteral(" words, which may be too long. ") +
                  QStringLiteral("For best results, please consider to shorten your contents between 500 to "
                                 "800 words  and well describes your web site's purpose.");
    }
    return advice;
}

// Both bounds are inclusive for Ok: with targets {3, 5}, percents 3 and 5 are Ok, 2 is Minus and 6
// is Plus.
PageAnalysis::Mark markFor(int percent, const PageAnalysis::Targets& targets)
{
    if (percent < targets.minimum)
        return PageAnalysis::Mark::Minus;
    if (percent > targets.maximum)
        return PageAnalysis::Mark::Plus;
    return PageAnalysis::Mark::Ok;
}

// "##0.0" of length / 1000, halves rounded up.
QString pageSizeText(qsizetype length)
{
    // Adding 50 before dividing by 100 rounds to tenths of a thousand characters: 1234 gives 12,
    // shown as "1.2"; 1250 gives 13, shown as "1.3"; 0 gives "0.0".
    const qint64 tenths = (qint64(length) + 50) / 100;
    // The decimal separator follows the system locale, and the whole part is written without digit
    // grouping.
    return QString::number(tenths / 10) + QLocale::system().decimalPoint() + QString::number(tenths % 10);
}

} // namespace

// Each call loads the stored preferences afresh. The tutorial address comes from the dealer
// settings held at startup when they are present, otherwise from a DealerSettings loaded here.
OptimizerSettings OptimizerSettings::read()
{
    Preferences preferences;
    preferences.load();
    OptimizerSettings s;
    s.logoUrl = preferences.logoUrl();
    s.logoPosition = preferences.logoPosition();
    s.reporterName = preferences.reporterName();
    s.companyName = preferences.companyName();
    s.email = preferences.email();
    s.webSite = preferences.webSite();
    if (startup::dealerSettings) {
        s.tutorialUrl = startup::dealerSettings->tutorialUrl();
    } else {
        DealerSettings dealer;
        dealer.load();
        s.tutorialUrl = dealer.tutorialUrl();
    }
    return s;
}

// Three forms count as local: a drive path such as "C:\pages\a.htm" (any ":\" inside), a path
// starting with '/', and a "file:" address in any letter case.
bool PageAnalysis::isLocalPath(const QString& typed)
{
    return typed.contains(QLatin1String(":\\")) || typed.startsWith(u'/') ||
           typed.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

QString PageAnalysis::reportAddress(const QString& typed)
{
    if (isLocalPath(typed) || startsWithHttp(typed))
        return typed;
    return QStringLiteral("http://") + typed;
}

// Fewer words call for a higher density: 250 words gives {3, 5}, 300 to 1000 gives {2, 3}, and
// more gives {1, 3}.
PageAnalysis::Targets PageAnalysis::bodyTargets(qint64 wordCount)
{
    if (wordCount < 300)
        return {3, 5};
    if (wordCount <= 1000)
        return {2, 3};
    return {1, 3};
}

// The choice is by characters, not words: a 15-character description gets {20, 30}, 20 to 100 gets
// {10, 20}, and longer gets {5, 10}.
PageAnalysis::Targets PageAnalysis::descriptionTargets(qsizetype descriptionLength)
{
    if (descriptionLength < 20)
        return {20, 30};
    if (descriptionLength <= 100)
        return {10, 20};
    return {5, 10};
}

// 1 match in 40 words is 2.5%, and (200 + 40) / 80 = 3; 1 match in 50 words is exactly 2%, and
// (200 + 50) / 100 = 2.
int PageAnalysis::percent(qint64 matches, qint64 total)
{
    // A zero or negative total gives 0 instead of dividing by zero; this covers a description with
    // no words.
    if (total <= 0)
        return 0;
    // floor(100 * matches / total + 1/2), in whole numbers so that halves are exact.
    return int((200 * matches + total) / (2 * total));
}

qint64 PageAnalysis::countMatches(const QString& text, const QString& what)
{
    // Both sides are folded before counting, which is how letter case comes to be ignored.
    return countFolded(FoldedText::fold(text), FoldedText::fold(what));
}

qint64 PageAnalysis::countFolded(const QString& text, const QString& what)
{
    // An empty pattern would match at every position without advancing, so it counts as no match.
    if (what.isEmpty())
        return 0;
    const QStringMatcher matcher(what, Qt::CaseSensitive);
    qint64 count = 0;
    qsizetype from = 0;
    while ((from = matcher.indexIn(text, from)) >= 0) {
        ++count;
        // Skipping past the whole match keeps counts non-overlapping: "aa" counts 2 in "aaaa" and
        // 1 in "aaa".
        from += what.size();
    }
    return count;
}

QList<qint64> PageAnalysis::countEach(const QString& text, const QStringList& keywords)
{
    // With the largest qint64 as the limit no count is capped here, unlike in analyse, which caps
    // at 32767.
    return KeywordCounter(keywords).count(text, std::numeric_limits<qint64>::max());
}

PageAnalysis PageAnalysis::analyse(const QString& page, const QString& typedAddress, const QDate& today,
                                   const OptimizerSettings& settings, const std::function<bool()>& cancelled)
{
    // Captures cancelled by reference and treats an unset callback as never cancelled.
    const auto stopWhenCancelled = [&] {
        if (cancelled && cancelled())
            throw Cancelled();
    };
    PageAnalysis a;
    a.settings = settings;
    a.address = reportAddress(typedAddress);
    // Both flags may be true when the position names both top and bottom; neither is set when
    // there is no logo address.
    a.topLogo = !settings.logoUrl.isEmpty() &&
                settings.logoPosition.contains(QLatin1String("Top"), Qt::CaseInsensitive);
    a.bottomLogo = !settings.logoUrl.isEmpty() &&
                   settings.logoPosition.contains(QLatin1String("Bottom"), Qt::CaseInsensitive);
    a.site = startsWithHttp(settings.webSite) ? settings.webSite.mid(7) : settings.webSite;
    a.reportDate = platform::longDate(today);

    stopWhenCancelled();
    QString visible;
    // Fills keywords, description and title directly, and puts the visible text into a local that
    // the loop below consumes.
    HtmlText::readMetaTags(page, a.keywords, a.description, a.title, visible);
    stopWhenCancelled();
    // Each length is checked before anything is built on it; a 40000-character title throws
    // Overflow here.
    checked(a.keywords.size());
    checked(a.description.size());
    checked(a.title.size());

    // One pass over the text: each word and one blank, no list of words in between.
    a.body.reserve(visible.size() + 1);
    qint64 words = 0;
    const qsizetype length = visible.size();
    // Only U+0020 separates words, and runs of blanks collapse: "  a   b" becomes "a b " with
    // words at 2.
    for (qsizetype i = 0; i < length;) {
        while (i < length && visible[i] == u' ')
            ++i;
        const qsizetype start = i;
        while (i < length && visible[i] != u' ')
            ++i;
        if (i > start) {
            a.body += QStringView(visible).mid(start, i - start);
            a.body += u' ';
            ++words;
        }
    }
    // The visible text is released once body holds its words, before the rest of the analysis.
    visible = QString();
    // wordCount is one more than the words found: the two-word example gives 3 and an empty page
    // gives 1, so percent never sees a zero total for the body.
    a.wordCount = qint32(1 + words);
    // Counted as blanks plus one, so "fast cheap cars" gives 3; the result is checked against the
    // report limit.
    a.descriptionWordCount = a.description.isEmpty() ? 0 : int(checked(a.description.count(u' ') + 1));

    a.listingTitle = a.title.isEmpty() ? QStringLiteral("NO TITLE") : a.title;
    // Falls back to the body when there is no description; each preview keeps only its first 200
    // characters.
    a.firstListingText = (a.description.isEmpty() ? a.body : a.description).left(200);
    a.secondListingText = a.body.left(200);
    a.pageSize = pageSizeText(page.size());
    a.firstDate = platform::fixedDate(today, QStringLiteral("d mmm yyyy"));
    a.secondDate = platform::fixedDate(today, QStringLiteral("d-mmm-yyyy"));
    // A frameset tag anywhere in the page, in any letter case, sets the flag.
    a.frames = page.contains(QLatin1String("<frameset"), Qt::CaseInsensitive);

    a.keywordsAdvice = ::keywordsAdvice(a.keywords);
    a.descriptionAdvice = ::descriptionAdvice(a.description);
    a.titleAdvice = ::titleAdvice(a.title);
    a.contentsAdvice = ::contentsAdvice(a.wordCount);
    // The preview is the body with its white space cleaned and trimmed, cut to 250 characters.
    a.contentsPreview = TextRules::trimBlanks(HtmlText::cleanWhitespace(a.body)).left(250);

    a.bodyTarget = bodyTargets(a.wordCount);
    // Uses the description's character length, not its word count.
    a.descriptionTarget = descriptionTargets(a.description.size());

    if (!a.keywords.isEmpty()) {
        QStringList pieces;
        QStringList keywords;
        for (const QString& piece : a.keywords.split(u',')) {
            // Empty pieces, as between two adjacent commas, are skipped, so "a,,b" gives two rows.
            if (piece.isEmpty())
                continue;
            // pieces and keywords are appended together, so index i names the same keyword in both
            // lists and in both count lists.
            pieces.append(piece);
            // Tabs and line breaks count as blanks, so a piece of white space alone matches nothing.
            keywords.append(FoldedText::fold(TextRules::trimBlanks(HtmlText::cleanWhitespace(piece))));
        }
        // The texts are folded once; every keyword is then counted in one pass over each. The
        // count stops at the first one beyond the report's 16-bit limit.
        stopWhenCancelled();
        const KeywordCounter counter(keywords);
        const auto countIn = [&](const QString& text) {
            QList<qint64> counts = counter.count(FoldedText::fold(text), kMaxCount, cancelled);
            // A result shorter than the keyword list is treated as a cancellation of the count.
            if (counts.size() != keywords.size())
                throw Cancelled();
            return counts;
        };
        const QList<qint64> bodyMatches = countIn(a.body);
        const QList<qint64> descriptionMatches = countIn(a.description);
        stopWhenCancelled();
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            // checked throws Overflow when a count beyond 32767 reaches the row.
            Row body{pieces[i], int(checked(bodyMatches[i])), {}, Mark::Ok};
            // Body density divides by wordCount: 6 matches with a wordCount of 200 gives (1200 +
            // 200) / 400 = 3%, which is Ok against the {3, 5} target.
            const int bodyPercent = percent(body.matches, a.wordCount);
            body.density = QString::number(bodyPercent) + u'%';
            body.mark = markFor(bodyPercent, a.bodyTarget);
            a.bodyRows.append(body);

            Row description{pieces[i], int(checked(descriptionMatches[i])), {}, Mark::Ok};
            // Description density divides by the description's word count; with no description
            // that count is 0, so the percent is 0, which marks Minus against the {20, 30} target.
            const int descriptionPercent = percent(description.matches, a.descriptionWordCount);
            description.density = QString::number(descriptionPercent) + u'%';
            description.mark = markFor(descriptionPercent, a.descriptionTarget);
            a.descriptionRows.append(description);
        }
    }
    return a;
}
