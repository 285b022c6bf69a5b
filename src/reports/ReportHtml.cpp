#include "reports/ReportHtml.h"

#include "platform/UiServices.h"

#include <QFileInfo>
#include <QUrl>

namespace ReportHtml {

QString escape(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString webAddress(const QString& address)
{
    return platform::normalizedWebAddress(address);
}

QString webLink(const QString& address, const QString& label, const QString& openTag)
{
    const QString target = webAddress(address);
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
    return escape(QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(filePath).fileName())));
}

} // namespace ReportHtml
