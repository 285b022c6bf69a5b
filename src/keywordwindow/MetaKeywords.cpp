#include "keywordwindow/MetaKeywords.h"

#include "foundation/HtmlText.h"

namespace MetaKeywords {

QStringList split(const QString& metaKeywords)
{
    // Pages break long keyword lists over several lines; those breaks separate like blanks.
    const QString text = HtmlText::cleanWhitespace(metaKeywords);
    if (text.isEmpty())
        return {};
    const QChar separator = text.contains(u',') ? u',' : u' ';
    QStringList parts;
    for (const QString& part : text.split(separator))
        parts.append(part.trimmed());
    return parts;
}

QString fromPage(const QString& html)
{
    QString keywords;
    QString description;
    QString title;
    QString body;
    HtmlText::readMetaTags(html, keywords, description, title, body);
    return keywords;
}

} // namespace MetaKeywords
