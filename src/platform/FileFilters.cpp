#include "platform/FileFilters.h"

#include <QRegularExpression>

namespace platform {

namespace {

// A description's own list of patterns at its end: "HTML Files (*.html;*.htm)".
QString withoutPatternList(const QString& description)
{
    static const QRegularExpression list(QStringLiteral("\\s*\\([^()]*[*?][^()]*\\)\\s*$"));
    return QString(description).remove(list);
}

} // namespace

QStringList nameFilters(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts.at(i + 1).split(u';', Qt::SkipEmptyParts)) {
            // "*.*" stands for every file; Qt's matching would leave out the names without a dot.
            const QString p = pattern.trimmed();
            if (!p.isEmpty())
                patterns.append(p == QLatin1String("*.*") ? QStringLiteral("*") : p);
        }
        const QString stem = withoutPatternList(parts.at(i));
        const QString list = u'(' + patterns.join(u' ') + u')';
        out.append(stem.isEmpty() ? list : stem + u' ' + list);
    }
    return out;
}

} // namespace platform
