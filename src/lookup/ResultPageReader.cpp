#include "lookup/ResultPageReader.h"

#include "foundation/ErrorLog.h"
#include "foundation/HtmlReferences.h"
#include "foundation/UrlParts.h"
#include "lookup/Engine.h"
#include "lookup/ErrorText.h"
#include "lookup/PageMarkers.h"
#include "lookup/TextSearch.h"
#include "platform/AppError.h"
#include "platform/HttpClient.h"

#include <QRegularExpression>
#include <vector>

namespace {

bool containsText(const QString& s, const QString& find)
{
    return s.contains(find, Qt::CaseInsensitive);
}

// A text cut from the page as the page meant it: its references decoded, once, here.
QString decodedCut(const QString& cut)
{
    return cut.contains(u'&') ? HtmlReferences::decodeInLine(cut) : cut;
}

// "1. 2 Cheap shoes" is "Cheap shoes".
void dropNumbering(QString& title)
{
    qsizetype cut = 0;
    while (cut < title.size() &&
           (title[cut] == u'.' || title[cut] == u' ' || (title[cut] >= u'0' && title[cut] <= u'9')))
        ++cut;
    title.remove(0, cut);
}

} // namespace

ResultPageReader::ResultPageReader(const FoldedText& page, const Engine& engine, const EngineQuirks& quirks)
    : m_page(page), m_engine(engine), m_quirks(quirks),
      m_resultStart(page, FoldedText::fold(engine.resultStartString)),
      m_resultEnd(page, FoldedText::fold(engine.resultEndString)),
      m_itemStart(page, FoldedText::fold(engine.sectionStart)),
      m_itemEnd(page, FoldedText::fold(engine.sectionEnd)), m_beginTitle(FoldedText::fold(engine.beginTitle)),
      m_endTitle(FoldedText::fold(engine.endTitle)), m_beginUrl(FoldedText::fold(engine.beginUrl)),
      m_endUrl(FoldedText::fold(engine.endUrl)), m_engineKey(FoldedText::fold(engine.key))
{
}

QString ResultPageReader::resultCount() const
{
    return PageMarkers::resultCount(m_page, FoldedText::fold(m_engine.beginMatches),
                                    FoldedText::fold(m_engine.endMatches));
}

bool ResultPageReader::hasItemMarkers() const
{
    return !m_engine.sectionStart.isEmpty() || !m_engine.sectionEnd.isEmpty();
}

std::optional<ResultItem> ResultPageReader::next()
{
    if (m_done || !hasItemMarkers())
        return std::nullopt;
    if (!m_section)
        m_section.emplace(m_page, m_resultStart, m_resultEnd);
    LazySection& section = *m_section;
    for (;;) {
        if (section.isEmpty() || section.find(m_itemStart, section.begin()) < 0 ||
            section.find(m_itemEnd, section.begin()) < 0)
            break;
        bool changed = false;
        const TextSpan piece = section.cut(m_itemStart, m_itemEnd, changed);
        // A cut that leaves the section as it was would give the same item for ever.
        if (!changed)
            break;
        QStringView item = QStringView(m_page.text()).mid(piece.begin, piece.size());
        QStringView itemFolded = m_page.foldedTo(piece.end).mid(piece.begin);
        if (m_quirks.itemEndInItem) {
            m_ownItem = item.toString() + m_engine.sectionEnd;
            m_ownFolded = FoldedText::fold(m_ownItem);
            item = m_ownItem;
            itemFolded = m_ownFolded;
        }
        if (item.isEmpty())
            break;

        QString title = decodedCut(
            PageMarkers::field(item, itemFolded, m_beginTitle, m_endTitle, PageMarkers::MaxTitleLength));
        if (title.isEmpty())
            continue;
        QString address = decodedCut(
            PageMarkers::field(item, itemFolded, m_beginUrl, m_endUrl, PageMarkers::MaxAddressLength));
        // The engine's own links are no results. An engine without such a mark has none.
        if (!m_engineKey.isEmpty() && FoldedText::fold(address).contains(m_engineKey))
            continue;
        if (m_quirks.numberedTitles)
            dropNumbering(title);
        if (!address.isEmpty() && !containsText(address, QStringLiteral("http")))
            address.prepend(QStringLiteral("http://"));
        address = decodeAddress(address);
        if (m_quirks.wrappedAddresses && containsText(address, QStringLiteral("&url=")))
            address = PageMarkers::field(address, QStringLiteral("&url="), QStringLiteral("&"));
        return ResultItem{std::move(title), std::move(address), itemFolded};
    }
    m_done = true;
    return std::nullopt;
}

QString ResultPageReader::nextPageLink(const FoldedText& page, const Engine& engine, const QString& pageUrl,
                                       const EngineQuirks& quirks)
{
    // "EndOfSetting" never occurs in a page: the text runs from the result start to the end.
    MarkerFinder resultStart(page, FoldedText::fold(engine.resultStartString));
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
    if (engine.nextPage1.isEmpty())
        throw platform::AppError(platform::err::InvalidCall);
    qsizetype p = position(engine.nextPage1.size() - 1, engine.nextPage1);
    if (p == 0 && !engine.nextPage2.isEmpty())
        p = position(0, engine.nextPage2);
    if (p == 0 && !engine.nextPage3.isEmpty())
        p = position(0, engine.nextPage3);
    const QString linkMarker =
        FoldedText::fold(engine.nextPage4.isEmpty() ? QStringLiteral("href=") : engine.nextPage4);

    QString link;
    if (p > 0) {
        const QStringView before = folded.left(p - 1);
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
        const QString pageScheme = pageUrl.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
                                       ? QStringLiteral("https")
                                       : QStringLiteral("http");
        if (link.startsWith(QLatin1String("//")))
            link = pageScheme + u':' + link;
        else if (link.startsWith(u'/'))
            link = pageScheme + QStringLiteral("://") + UrlParts::host(pageUrl) + link;
        else
            link = pageScheme + QStringLiteral("://") + UrlParts::folder(pageUrl) + u'/' + link;
    }

    link.replace(QStringLiteral("&amp;"), QStringLiteral("&"), Qt::CaseInsensitive);
    link.remove(QStringLiteral("\r\n"));
    link.remove(u'\r');
    link.remove(u'\n');
    link.remove(QChar(8));
    link.remove(QChar(9));
    link.remove(u'"');
    link.remove(u'\'');

    if (quirks.nextPageAfterStar) {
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

QString ResultPageReader::decodeAddress(const QString& text)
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
