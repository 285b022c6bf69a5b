#include "lookup/PageMarkers.h"

#include "foundation/ErrorLog.h"
#include "foundation/HtmlText.h"
#include "lookup/ErrorText.h"
#include "lookup/TextSearch.h"
#include "platform/TextRules.h"

#include <algorithm>
#include <optional>

namespace {

const QString kNbsp = QStringLiteral("&nbsp;");

} // namespace

namespace PageMarkers {

// Let p be where s starts in the section (an empty s starts at its start).
// - s missing: when e is there, the piece is the section up to and including e's first
//   character and the section then starts at e; otherwise the piece is the whole section,
//   which stays as it is.
// - s found: e is searched after s. When found, the piece is s and what follows up to e
//   (trimmed) and the section continues after e; otherwise the piece is s to the end
//   (trimmed) and the section becomes that same piece.
TextSpan cutSection(const FoldedText& page, TextSpan& section, MarkerFinder& s, MarkerFinder& e)
{
    if (section.isEmpty())
        return {section.begin, section.begin};
    const qsizetype p = s.find(section.begin, section.end);
    if (p < 0) {
        const qsizetype q = e.find(section.begin, section.end);
        if (q < 0)
            return section;
        const TextSpan piece{section.begin, q + 1};
        section.begin = q;
        return piece;
    }
    const qsizetype q = e.find(p + s.length(), section.end);
    if (q > p) {
        const TextSpan piece = trimBlanks(page.text(), {p, q});
        section.begin = q + e.length();
        return piece;
    }
    const TextSpan piece = trimBlanks(page.text(), {p, section.end});
    section = piece;
    return piece;
}

QString cutSection(QString& text, const QString& s, const QString& e)
{
    qsizetype begin = -1, end = -1;
    try {
        if (text.isEmpty())
            return {};
        const FoldedText page(text);
        MarkerFinder start(page, FoldedText::fold(s));
        MarkerFinder stop(page, FoldedText::fold(e));
        TextSpan section{0, page.size()};
        begin = start.find(0, section.end);
        const TextSpan piece = cutSection(page, section, start, stop);
        end = section.begin;
        const QString result = text.mid(piece.begin, piece.size());
        text = text.mid(section.begin, section.size());
        return result;
    } catch (const std::exception& ex) {
        ErrorLog::write(QStringLiteral("clsConnect_Findsection error:  ") + lookup::errorText(ex) +
                        QStringLiteral("lBeginPosition: ") + QString::number(begin + 1) +
                        QStringLiteral("\r\nlEndPosition: ") + QString::number(end + 1) +
                        QStringLiteral("\r\nLen of Results:") + QString::number(text.size()));
        return {};
    }
}

namespace {
// When b is found: what follows it up to the next e (or to the end). Otherwise: what comes
// before the first e (or everything). An empty e therefore ends the piece where it starts.
// find(marker, from, end) is the first position at or after from where marker starts and
// which it fits before end, or -1. With a stretch, e is searched only that far from the
// piece's start, and a piece longer than the stretch is none.
template <typename Find>
std::optional<TextSpan> cut(qsizetype size, QStringView b, QStringView e, Find find, qsizetype stretch = -1)
{
    const qsizetype pb = find(b, 0, size);
    const qsizetype start = pb >= 0 ? pb + b.size() : 0;
    const qsizetype limit = stretch < 0 ? size : std::min(size, start + stretch + e.size());
    const qsizetype pe = e.isEmpty() ? start : find(e, start, limit);
    if (pe >= 0)
        return TextSpan{start, pe};
    if (stretch >= 0 && size - start > stretch)
        return std::nullopt;
    return TextSpan{start, size};
}

QStringView cut(QStringView text, QStringView folded, QStringView b, QStringView e, qsizetype stretch = -1)
{
    const std::optional<TextSpan> span = cut(
        text.size(), b, e,
        [&](QStringView marker, qsizetype from, qsizetype end) {
            return TextSearch::indexOf(folded.left(end), marker, from);
        },
        stretch);
    return span ? text.mid(span->begin, span->size()) : QStringView();
}

// The count is what follows "of" in the piece, when it holds one.
QString countText(QStringView piece, QStringView foldedPiece)
{
    const qsizetype of = foldedPiece.indexOf(u"of");
    if (of >= 0)
        piece = piece.mid(of + 2);
    QString part = TextRules::trimBlanks(HtmlText::plainText(piece.toString()));
    part.remove(kNbsp, Qt::CaseInsensitive);
    part.remove(u'\r');
    part.remove(u'\n');
    return part;
}

// The first maxLength characters of s, without half of a surrogate pair at the end.
void truncate(QString& s, qsizetype maxLength)
{
    if (maxLength < 0 || s.size() <= maxLength)
        return;
    if (maxLength > 0 && s.at(maxLength - 1).isHighSurrogate())
        --maxLength;
    s.truncate(maxLength);
}
} // namespace

QString field(QStringView text, QStringView folded, QStringView b, QStringView e, qsizetype maxLength)
{
    if (b.isEmpty())
        return {};
    QStringView raw = cut(text, folded, b, e);
    if (maxLength >= 0)
        raw = raw.left(maxLength * FieldStretchFactor);
    QString part = raw.toString();
    if (part.contains(u'>') && part.contains(u'<'))
        part = HtmlText::plainText(part);
    part = TextRules::trimBlanks(HtmlText::cleanWhitespace(part));
    if (part.contains(u'&'))
        part.remove(kNbsp, Qt::CaseInsensitive);
    part.remove(u'"');
    part.remove(u'\'');
    truncate(part, maxLength);
    return part;
}

QString resultCount(QStringView text, QStringView folded, QStringView b, QStringView e)
{
    if (b.isEmpty())
        return {};
    const QStringView piece = cut(text, folded, b, e, MaxCountStretch);
    if (piece.isEmpty())
        return {};
    const qsizetype offset = piece.data() - text.data();
    return countText(piece, folded.mid(offset, piece.size()));
}

QString resultCount(const FoldedText& page, QStringView b, QStringView e)
{
    if (b.isEmpty())
        return {};
    const std::optional<TextSpan> span = cut(
        page.size(), b, e,
        [&](QStringView marker, qsizetype from, qsizetype end) { return page.indexOf(marker, from, end); },
        MaxCountStretch);
    if (!span)
        return {};
    return countText(QStringView(page.text()).mid(span->begin, span->size()),
                     page.foldedTo(span->end).mid(span->begin));
}

QString field(const QString& text, const QString& b, const QString& e)
{
    try {
        const QString folded = FoldedText::fold(text);
        return field(text, folded, FoldedText::fold(b), FoldedText::fold(e));
    } catch (const std::exception& ex) {
        ErrorLog::write(QStringLiteral("clsConnect_GetRankingElement error: ") + lookup::errorText(ex));
        return {};
    }
}

QString resultCount(const QString& text, const QString& b, const QString& e)
{
    try {
        const QString folded = FoldedText::fold(text);
        return resultCount(text, folded, FoldedText::fold(b), FoldedText::fold(e));
    } catch (const std::exception& ex) {
        ErrorLog::write(QStringLiteral("clsConnect_GetRankingElement error: ") + lookup::errorText(ex));
        return {};
    }
}

} // namespace PageMarkers
