#include "foundation/UrlParts.h"

#include <QStringList>

namespace UrlParts {

namespace {
// The text after the first "//" (the whole text when there is none).
QString afterSlashes(const QString& url)
{
    const qsizetype slashes = url.indexOf(QStringLiteral("//"));
    return slashes >= 0 ? url.mid(slashes + 2) : url;
}
} // namespace

QString host(const QString& url)
{
    const QString rest = afterSlashes(url);
    const qsizetype slash = rest.indexOf(u'/');
    return slash >= 0 ? rest.left(slash) : rest;
}

QString path(const QString& url)
{
    const QString rest = afterSlashes(url);
    const qsizetype slash = rest.indexOf(u'/');
    return slash < 0 ? QString() : rest.mid(slash + 1);
}

QString folder(const QString& url)
{
    QString rest = url;
    const qsizetype query = rest.indexOf(u'?');
    if (query >= 0)
        rest = rest.left(query) + u'.'; // a last segment with a query is a file name
    rest = afterSlashes(rest);
    if (!rest.contains(u'/'))
        return rest;
    const QStringList segments = rest.split(u'/');
    QString out;
    for (qsizetype i = 0; i + 1 < segments.size(); ++i)
        out += segments.at(i) + u'/';
    if (!segments.last().contains(u'.'))
        out += segments.last();
    if (out.endsWith(u'/'))
        out.chop(1);
    return out;
}

} // namespace UrlParts
