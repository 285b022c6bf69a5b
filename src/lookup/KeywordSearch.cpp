#include "lookup/KeywordSearch.h"

#include "foundation/ErrorLog.h"
#include "foundation/HtmlReferences.h"
#include "foundation/KeywordList.h"
#include "foundation/UrlParts.h"
#include "lookup/ErrorText.h"
#include "lookup/FoldedText.h"
#include "lookup/LazySection.h"
#include "lookup/PageMarkers.h"
#include "lookup/ResultFiles.h"
#include "lookup/TextSearch.h"
#include "platform/AppError.h"
#include "platform/HttpClient.h"
#include "platform/NumberRules.h"
#include "platform/SaveFailures.h"
#include "platform/TextCodec.h"
#include "platform/TextRules.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <utility>
#include <vector>

using platform::AppError;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool containsText(const QString& s, const QString& find)
{
    return s.contains(find, Qt::CaseInsensitive);
}

// The counters are 16-bit: going past 32767 is an overflow, as it always was.
int increment(int value)
{
    if (value >= 32767)
        throw AppError(platform::err::Overflow);
    return value + 1;
}

// Every text we insert into the fragment: page texts are plain text by then, keyword and
// engine names always were.
QString escaped(const QString& s)
{
    return HtmlReferences::escape(s);
}

// A text cut from the page as the page meant it: its references decoded, once, here.
QString decodedCut(const QString& cut)
{
    return cut.contains(u'&') ? HtmlReferences::decodeInLine(cut) : cut;
}

bool isWebAddress(const QString& address)
{
    return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace

void KeywordSearch::setKeywordList(std::shared_ptr<KeywordList> list)
{
    // The engine names the files: those open belong to the old one.
    closeFiles();
    m_keywords = std::move(list);
    m_engineName = m_keywords ? m_keywords->engine() : QString();
}

void KeywordSearch::setKeyword(const QString& v)
{
    closeFiles();
    m_keyword = v;
}

void KeywordSearch::setProjectName(const QString& v)
{
    closeFiles();
    m_projectName = v;
}

void KeywordSearch::setFolders(const ResultFiles::Folders& folders)
{
    closeFiles();
    m_folders = folders;
}

void KeywordSearch::closeFiles()
{
    m_listingFile.close();
    m_fragmentFile.close();
}

void KeywordSearch::parsePage(const QString& html, const QByteArray& rawPage)
{
    parsePage(FoldedText(html), rawPage);
}

void KeywordSearch::parsePage(const FoldedText& text, const QByteArray& rawPage)
{
    int page = 0;
    try {
        page = increment(m_pages);
    } catch (const std::exception& e) {
        logError(lookup::errorText(e));
        return;
    }
    // A new lookup of the keyword starts both files afresh.
    if (page == 1) {
        closeFiles();
        m_listingFailed = false;
        m_fragmentFailed = false;
    }
    if (m_folders.isEmpty())
        m_folders = ResultFiles::Folders::current();

    // The files are records of the page: the page is parsed and counted whatever becomes of
    // them, and each one that cannot be written is logged and kept for the run's message.
    const QString pagePath = ResultFiles::pageFile(m_folders, m_projectName, m_engineName, m_keyword, page);
    int code = 0;
    if (pagePath.isEmpty())
        fileFailed(m_folders.reports, platform::errorDescription(platform::err::BadFileName));
    else if (!ResultFiles::writePage(pagePath,
                                     rawPage.isEmpty() ? platform::encodeText(text.text()) : rawPage, &code))
        fileFailed(pagePath, platform::systemErrorText(code));
    openResultFile(m_listingFile, m_listingPath, m_listingFailed, page == 1,
                   ResultFiles::listingFile(m_folders, m_engineName, m_keyword), m_folders.results);
    openResultFile(m_fragmentFile, m_fragmentPath, m_fragmentFailed, page == 1,
                   ResultFiles::fragmentFile(m_folders, m_projectName, m_engineName, m_keyword),
                   m_folders.reports);

    QString listing;
    QString fragment;
    QString error;
    try {
        parsePageText(text, listing, fragment);
    } catch (const std::exception& e) {
        error = lookup::errorText(e);
    }
    // What was parsed before an error is kept, as lines written so far always were.
    appendToFile(m_listingFile, m_listingPath, m_listingFailed, listing);
    appendToFile(m_fragmentFile, m_fragmentPath, m_fragmentFailed, fragment);
    if (!error.isEmpty())
        logError(error);
}

void KeywordSearch::openResultFile(platform::PlainFile& file, QString& openPath, bool& failed, bool firstPage,
                                   const QString& path, const QString& folder)
{
    // A file left open by an earlier page goes on; one that failed stays out for the rest of
    // the keyword's pages, which would otherwise follow a gap or an older run's lines.
    if (file.isOpen() || failed)
        return;
    if (path.isEmpty()) {
        failed = true;
        fileFailed(folder, platform::errorDescription(platform::err::BadFileName));
        return;
    }
    int code = 0;
    // Both files describe this run only.
    if (firstPage && !platform::removeFileIfPresent(path, &code)) {
        failed = true;
        fileFailed(path, platform::systemErrorText(code));
        return;
    }
    if (!ResultFiles::openForAppend(file, path)) {
        failed = true;
        fileFailed(path, platform::systemErrorText(file.error()));
        return;
    }
    openPath = path;
}

void KeywordSearch::appendToFile(platform::PlainFile& file, const QString& path, bool& failed,
                                 const QString& text)
{
    if (!file.isOpen() || text.isEmpty())
        return;
    if (file.write({platform::encodeText(text)}))
        return;
    // A file cut short takes no later page: its lines would not follow on.
    failed = true;
    fileFailed(path, platform::systemErrorText(file.error()));
    file.close();
}

void KeywordSearch::fileFailed(const QString& path, const QString& reason)
{
    m_fileFailures.append(platform::FileFailure{path, reason});
    logError(platform::fileErrorText(path, reason));
}

void KeywordSearch::logError(const QString& description) const
{
    ErrorLog::write(QStringLiteral("clsRanking_GetResult: Engine Name = ") + m_engineName +
                    QStringLiteral("Error= ") + description);
}

QList<platform::FileFailure> KeywordSearch::takeFileFailures()
{
    return std::exchange(m_fileFailures, {});
}

void KeywordSearch::parsePageText(const QString& html, QString& listing, QString& fragment)
{
    parsePageText(FoldedText(html), listing, fragment);
}

void KeywordSearch::parsePageText(const FoldedText& text, QString& listing, QString& fragment)
{
    m_pages = increment(m_pages);
    const int page = m_pages;
    const QString pageText = QString::number(page);

    if (page == 1) {
        fragment += QStringLiteral("<table  border =0 width = 100% cellspacing=0 cellpadding=0>"
                                   "<tr bgcolor=#c12457><td><b><font color=#FFFFFF  face=arial size=2>"
                                   "<a name=\"") +
                    escaped(m_engineName) + QStringLiteral("\">") + escaped(m_engineName) +
                    QStringLiteral("</a> ->: ") + escaped(m_keyword) +
                    QStringLiteral("</font></b></td></tr><tr><td><font face=arial size=2>");
        const QString count = PageMarkers::matchCount(text, FoldedText::fold(m_engine.beginMatches),
                                                      FoldedText::fold(m_engine.endMatches));
        if (m_keywords) {
            // Only a number in the user's format is a count ("about 1,200,000" is not).
            if (NumberRules::isNumeric(count))
                m_keywords->updateResult(m_keyword, QStringLiteral("Count"), count);
            m_keywords->updateResult(m_keyword, QStringLiteral("LastPos"), QString());
            m_keywords->updateResult(m_keyword, QStringLiteral("CurPos"), QString());
        }
    }

    // The heading links the page file by its name, relative to the fragment's folder.
    const QString pageFile = ResultFiles::pageFileName(m_engineName, m_keyword, page);
    fragment += QStringLiteral("<br><b>Page ") + pageText + QStringLiteral(": </b><a href=\"") +
                escaped(QString::fromLatin1(QUrl::toPercentEncoding(pageFile))) +
                QStringLiteral("\">View full search results for this page</a><br><br>") + kCrLf +
                QStringLiteral("<ol>") + kCrLf;

    MarkerFinder resultStart(text, FoldedText::fold(m_engine.resultStartString));
    MarkerFinder resultEnd(text, FoldedText::fold(m_engine.resultEndString));

    if (m_engine.sectionStart.isEmpty() && m_engine.sectionEnd.isEmpty())
        return;
    LazySection section(text, resultStart, resultEnd);

    const bool sprinks = containsText(m_engineName, QStringLiteral("Sprinks"));
    const bool espotting = m_engineName.compare(QLatin1String("Espotting"), Qt::CaseInsensitive) == 0;
    const bool lookSmart = containsText(m_engineName, QStringLiteral("LookSmart"));
    const QString beginTitle = FoldedText::fold(m_engine.beginTitle);
    const QString endTitle = FoldedText::fold(m_engine.endTitle);
    const QString beginUrl = FoldedText::fold(m_engine.beginUrl);
    const QString endUrl = FoldedText::fold(m_engine.endUrl);
    const QString engineKey = FoldedText::fold(m_engine.key);
    QStringList tracked;
    QStringList trackedFolded;
    for (const TrackedAddress& url : m_trackedAddresses) {
        const QString address = url.url();
        if (address.isEmpty())
            continue;
        tracked << address;
        trackedFolded << FoldedText::fold(address);
    }

    MarkerFinder itemStart(text, FoldedText::fold(m_engine.sectionStart));
    MarkerFinder itemEnd(text, FoldedText::fold(m_engine.sectionEnd));
    QString ownedItem;
    QString ownedFolded;
    for (;;) {
        if (section.isEmpty() || section.find(itemStart, section.begin()) < 0 ||
            section.find(itemEnd, section.begin()) < 0)
            break;
        bool changed = false;
        const TextSpan piece = section.cut(itemStart, itemEnd, changed);
        // A cut that leaves the section as it was would give the same item for ever.
        if (!changed)
            break;
        QStringView item = QStringView(text.text()).mid(piece.begin, piece.size());
        QStringView itemFolded = text.foldedTo(piece.end).mid(piece.begin);
        if (sprinks) {
            ownedItem = item.toString() + m_engine.sectionEnd;
            ownedFolded = FoldedText::fold(ownedItem);
            item = ownedItem;
            itemFolded = ownedFolded;
        }
        if (item.isEmpty())
            break;

        QString title = decodedCut(PageMarkers::element(item, itemFolded, beginTitle, endTitle,
                                                        PageMarkers::MaxTitleLength));
        if (title.isEmpty())
            continue;
        QString address = decodedCut(PageMarkers::element(item, itemFolded, beginUrl, endUrl,
                                                          PageMarkers::MaxAddressLength));
        // The engine's own links are no results. An engine without such a mark has none.
        if (!engineKey.isEmpty() && FoldedText::fold(address).contains(engineKey))
            continue;
        if (espotting) {
            qsizetype cut = 0;
            while (cut < title.size() &&
                   (title[cut] == u'.' || title[cut] == u' ' || (title[cut] >= u'0' && title[cut] <= u'9')))
                ++cut;
            title.remove(0, cut);
        }
        if (!address.isEmpty() && !containsText(address, QStringLiteral("http")))
            address.prepend(QStringLiteral("http://"));
        address = decodeAddress(address);
        if (lookSmart && containsText(address, QStringLiteral("&url=")))
            address = PageMarkers::element(address, QStringLiteral("&url="), QStringLiteral("&"));

        listing += ResultFiles::listingLine(address, title, page);

        QString notes;
        if (!address.isEmpty()) {
            m_linksCount = increment(m_linksCount);
            const QString foldedAddress = FoldedText::fold(address);
            for (qsizetype i = 0; i < tracked.size(); ++i) {
                QString matched;
                if (TextSearch::contains(foldedAddress, trackedFolded[i]) ||
                    TextSearch::contains(trackedFolded[i], foldedAddress))
                    matched = address;
                else if (TextSearch::contains(itemFolded, trackedFolded[i]))
                    matched = tracked[i];
                else
                    continue;
                const QString key =
                    m_matchCount == 0 ? m_keyword : m_keyword + u'(' + QString::number(m_matchCount) + u')';
                if (m_keywords) {
                    m_keywords->updateResult(key, QStringLiteral("CurPos"), QString::number(m_linksCount));
                    m_keywords->updateResult(key, QStringLiteral("URL"), matched);
                    m_keywords->updateResult(key, QStringLiteral("Page"), pageText);
                }
                m_matchCount = increment(m_matchCount);
                notes += QStringLiteral("<br><font color=#c12457><b>Position: ") +
                         QString::number(m_linksCount) + QStringLiteral(" Page: ") + pageText +
                         QStringLiteral("<br>Matched URL: ") + escaped(matched) +
                         QStringLiteral("</b></font><br><br>") + kCrLf;
            }
        }

        fragment += notes;
        if (isWebAddress(address))
            fragment += QStringLiteral("<li><a href=\"") + escaped(address) + QStringLiteral("\">") +
                        escaped(title) + QStringLiteral("</b></a> <font color=#999999>(") + escaped(address) +
                        QStringLiteral(")</font><br>") + kCrLf;
        else
            fragment += QStringLiteral("<li>") + escaped(title) + QStringLiteral(" <font color=#999999>(") +
                        escaped(address) + QStringLiteral(")</font><br>") + kCrLf;
    }
    fragment += QStringLiteral("</ol><br>") + kCrLf;
}

namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The bytes of a run of %XX codes: each well-formed UTF-8 sequence becomes its character,
// every other byte the character of the same number (as the page's own Latin-1 would).
void appendDecodedBytes(QString& out, const std::vector<quint8>& bytes)
{
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const quint8 lead = bytes[i];
        int length = 0;
        char32_t code = 0;
        char32_t least = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            least = 0x10000;
        }
        bool valid = length > 0 && i + size_t(length) <= n;
        for (int k = 1; valid && k < length; ++k) {
            const quint8 next = bytes[i + size_t(k)];
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                code = code << 6 | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points past Unicode are no UTF-8.
        if (valid && (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF))
            valid = false;
        if (valid) {
            if (code >= 0x10000) {
                out += QChar::highSurrogate(code);
                out += QChar::lowSurrogate(code);
            } else {
                out += QChar(char16_t(code));
            }
            i += size_t(length);
        } else {
            out += QChar(char16_t(lead));
            ++i;
        }
    }
}

} // namespace

QString KeywordSearch::decodeAddress(const QString& text)
{
    try {
        if (!text.contains(u'%'))
            return text;
        // One pass: what a code gives is never looked at again, so "%252F" gives "%2F".
        const qsizetype n = text.size();
        QString out;
        out.reserve(n);
        std::vector<quint8> run;
        auto flush = [&] {
            appendDecodedBytes(out, run);
            run.clear();
        };
        for (qsizetype i = 0; i < n;) {
            if (text[i] == u'%' && i + 2 < n) {
                const int high = hexValue(text[i + 1]);
                const int low = hexValue(text[i + 2]);
                // Control characters stay encoded: a line break in an address would split
                // the listing line it is written to.
                if (high >= 0 && low >= 0 && !(high < 2 || (high == 7 && low == 15))) {
                    run.push_back(quint8(high << 4 | low));
                    i += 3;
                    continue;
                }
            }
            flush();
            out += text[i];
            ++i;
        }
        flush();
        return out;
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("clsSearchKeyword_DecodeHTMLString error: ") + lookup::errorText(e));
        return {};
    }
}

QString KeywordSearch::nextPageUrl(const QString& html)
{
    return nextPageUrl(FoldedText(html));
}

QString KeywordSearch::nextPageUrl(const FoldedText& page)
{
    try {
        // "EndOfSetting" never occurs in a page: the text runs from the result start to the end.
        MarkerFinder resultStart(page, FoldedText::fold(m_engine.resultStartString));
        MarkerFinder endOfSetting(page, QStringLiteral("endofsetting"));
        TextSpan whole{0, page.size()};
        const TextSpan text = PageMarkers::cutSection(page, whole, resultStart, endOfSetting);
        const QStringView folded = QStringView(page.folded()).mid(text.begin, text.size());

        // 1-based positions in text, 0 when absent, as the rules count.
        const auto position = [&](qsizetype from, const QString& marker) -> qsizetype {
            if (from > folded.size())
                return 0;
            if (marker.isEmpty())
                return from + 1;
            const qsizetype at = TextSearch::indexOf(folded, FoldedText::fold(marker), from);
            return at < 0 ? 0 : at + 1;
        };
        // NextPage1 is searched from the position of its own length; an empty one has no
        // valid start.
        if (m_engine.nextPage1.isEmpty())
            throw AppError(platform::err::InvalidCall);
        qsizetype p = position(m_engine.nextPage1.size() - 1, m_engine.nextPage1);
        if (p == 0 && !m_engine.nextPage2.isEmpty())
            p = position(0, m_engine.nextPage2);
        if (p == 0 && !m_engine.nextPage3.isEmpty())
            p = position(0, m_engine.nextPage3);
        if (m_engine.nextPage4.isEmpty())
            m_engine.nextPage4 = QStringLiteral("href=");

        QString link;
        if (p > 0) {
            const QStringView before = folded.left(p - 1);
            const QString linkMarker = FoldedText::fold(m_engine.nextPage4);
            const qsizetype q = before.lastIndexOf(linkMarker);
            if (q >= 0) {
                const qsizetype from = text.begin + q + linkMarker.size();
                const QStringView rest =
                    QStringView(page.text()).mid(from, before.size() - q - linkMarker.size()).trimmed();
                // The link ends at its first blank or ">"; one longer than an address may be
                // is no link (and is never copied whole).
                qsizetype end = 0;
                while (end < rest.size() && end <= PageMarkers::MaxAddressLength && rest[end] != u' ' &&
                       rest[end] != u'>')
                    ++end;
                if (end > PageMarkers::MaxAddressLength)
                    return {};
                link = rest.left(end).toString();
                if (link.startsWith(u'"') || link.startsWith(u'\'')) {
                    link.remove(0, 1);
                    if (link.endsWith(u'"') || link.endsWith(u'\''))
                        link.chop(1);
                }
            }
        }
        if (link.isEmpty())
            return {};

        // An address with a scheme is absolute; anything else is relative to the page it
        // was found on and takes that page's scheme.
        static const QRegularExpression schemeRe(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
        const auto scheme = schemeRe.match(link);
        if (scheme.hasMatch()) {
            const QString name = scheme.captured(1).toLower();
            if (name != QLatin1String("http") && name != QLatin1String("https"))
                return {};
        } else {
            const QString pageScheme = m_url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
                                           ? QStringLiteral("https")
                                           : QStringLiteral("http");
            if (link.startsWith(QLatin1String("//")))
                link = pageScheme + u':' + link;
            else if (link.startsWith(u'/'))
                link = pageScheme + QStringLiteral("://") + UrlParts::host(m_url) + link;
            else
                link = pageScheme + QStringLiteral("://") + UrlParts::folder(m_url) + u'/' + link;
        }

        link.replace(QStringLiteral("&amp;"), QStringLiteral("&"), Qt::CaseInsensitive);
        link.remove(QStringLiteral("\r\n"));
        link.remove(u'\r');
        link.remove(u'\n');
        link.remove(QChar(8));
        link.remove(QChar(9));
        link.remove(u'"');
        link.remove(u'\'');

        if (containsText(m_engineName, QStringLiteral("Yahoo"))) {
            if (const qsizetype star = link.indexOf(u'*'); star >= 0)
                link = link.mid(star + 1);
        }

        // ":80" is the default port of http only; any other port stays as written.
        if (link.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
            qsizetype end = link.size();
            for (const QChar c : {u'/', u'?', u'#'}) {
                const qsizetype at = link.indexOf(c, 7);
                if (at >= 0 && at < end)
                    end = at;
            }
            if (link.mid(7, end - 7).endsWith(QLatin1String(":80")))
                link.remove(end - 3, 3);
        }
        // An address without a host would only cost a request that cannot start.
        if (!platform::HttpClient::isWebAddress(link))
            return {};
        return link;
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("getNextURL_Error:") + lookup::errorText(e));
        return {};
    }
}
