/*
 * Builds the small pieces of report markup that carry outside values: web links, mail links and
 * file hrefs, each escaping its values and quoting its attribute.
 */
#include "reports/ReportHtml.h"

#include "foundation/HtmlReferences.h"
#include "platform/UiServices.h"

#include <QFileInfo>
#include <QUrl>

namespace ReportHtml {

using HtmlReferences::escape;

QString webAddress(const QString& address)
{
    return platform::normalizedWebAddress(address);
}

QString webLink(const QString& address, const QString& label, const QString& openTag)
{
    const QString target = webAddress(address);
    // A refused address keeps the label as plain escaped text, so the page shows the name without
    // a link.
    if (target.isEmpty())
        return escape(label);
    return openTag + u'"' + escape(target) + QStringLiteral("\">") + escape(label) + QStringLiteral("</a>");
}

QString mailLink(const QString& email)
{
    return QStringLiteral("<a href=\"mailto:") + escape(email) + QStringLiteral("\">") + escape(email) +
           QStringLiteral("</a>");
}

QString fileHref(const QString& filePath)
{
    // Only the file name is kept, so no folder part of filePath reaches the href; percent-encoding
    // makes spaces, '#' and '?' safe in a link.
    return escape(QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(filePath).fileName())));
}

} // namespace ReportHtml
