/*
 * Builds and parses listing lines: appendValue escapes each value, append joins address, title and
 * page with ";#" and ends with CR LF, and read reverses this by splitting at exactly two
 * separators and decoding references. readAll and readFile apply read to every line of a text or
 * file.
 */
#include "lookup/ListingLine.h"

#include "foundation/HtmlReferences.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kSeparator = QStringLiteral(";#");

// Escaping "#" means a value never holds ";#": "a;#b" becomes "a;&#35;b", whose only "#" follows
// "&".
void appendValue(QString& out, const QString& value)
{
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'#':
            out += QLatin1String("&#35;");
            break;
        case u'\r':
            out += QLatin1String("&#13;");
            break;
        case u'\n':
            out += QLatin1String("&#10;");
            break;
        default:
            out += c;
        }
    }
}

} // namespace

void ListingLine::append(QString& out, const QString& address, const QString& title, int page)
{
    appendValue(out, address);
    out += kSeparator;
    appendValue(out, title);
    out += kSeparator;
    out += QString::number(page);
    out += QLatin1String("\r\n");
}

QString ListingLine::text(const QString& address, const QString& title, int page)
{
    QString line;
    // The extra 16 covers the two separators, the page's digits and CR LF.
    line.reserve(address.size() + title.size() + 16);
    append(line, address, title, page);
    return line;
}

std::optional<ListingLine> ListingLine::read(QStringView line)
{
    // A "#" written by us is always part of a reference, right after its "&": a ";#" in the
    // line is a separator.
    const qsizetype first = line.indexOf(kSeparator);
    if (first < 0)
        return std::nullopt;
    // Searching from first + 2 keeps the separators from overlapping. A line with a third
    // separator is rejected. Example: "x;#y;#3" gives first 1, second 4, and page "3".
    const qsizetype second = line.indexOf(kSeparator, first + 2);
    if (second < 0 || line.indexOf(kSeparator, second + 2) >= 0)
        return std::nullopt;
    return ListingLine{HtmlReferences::decode(line.left(first)),
                       HtmlReferences::decode(line.mid(first + 2, second - first - 2)),
                       line.mid(second + 2).toString()};
}

QList<ListingLine> ListingLine::readAll(const QString& text)
{
    QList<ListingLine> lines;
    for (const QString& line : platform::splitLines(text)) {
        // Anything after the first empty line is ignored, even lines that would split.
        if (line.isEmpty())
            break;
        if (std::optional<ListingLine> read = ListingLine::read(line))
            lines.append(std::move(*read));
    }
    return lines;
}

QList<ListingLine> ListingLine::readFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readAll(platform::decodeText(file.readAll()));
}
