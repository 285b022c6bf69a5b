/*
 * Splits text into trimmed items that are unique without regard to letter case, and loads such
 * lists from files. loadFile reads through TextFiles::read and turns every line break into LF. It
 * then applies splitUnique with "\n", so typed text and list files follow the same rules.
 */
#include "foundation/TextList.h"

#include "foundation/TextFiles.h"

#include <QSet>

namespace TextList {

QStringList splitUnique(const QString& text, const QString& delimiter)
{
    QStringList out;
    if (text.isEmpty())
        return out;
    // An empty delimiter makes the whole text a single part.
    const QStringList parts = delimiter.isEmpty()
                                  ? QStringList{text}
                                  : text.split(delimiter, Qt::KeepEmptyParts, Qt::CaseInsensitive);
    QSet<QString> seen;
    for (const QString& part : parts) {
        const QString trimmed = part.trimmed();
        // A part of blanks only is no item.
        if (trimmed.isEmpty())
            continue;
        // The case-folded form is the key, but the first spelling is kept: "Foo,foo" split at ","
        // gives just "Foo".
        const QString key = trimmed.toCaseFolded();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.append(trimmed);
    }
    return out;
}

bool containsTrimmed(const QStringList& list, const QString& item)
{
    for (const QString& entry : list) {
        // Only the list entries are trimmed, so the item "abc " never matches an entry "abc".
        if (entry.trimmed().compare(item, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

std::optional<QStringList> loadFile(const QString& fileName)
{
    const QString text = TextFiles::read(fileName);
    // TextFiles::read gives "" for a missing file too, so both cases end here.
    if (text.isEmpty())
        return std::nullopt;
    QString normalized = text;
    // CR LF is replaced before a lone CR, so each Windows line break becomes one LF.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return splitUnique(normalized, QStringLiteral("\n"));
}

} // namespace TextList
