#include "keywordwindow/KeywordImport.h"

#include "foundation/HtmlText.h"
#include "foundation/TextFiles.h"
#include "foundation/TextList.h"

namespace KeywordImport {

QString oneKeywordPerLine()
{
    return QStringLiteral("One keyword per line");
}

QStringList separators()
{
    return {oneKeywordPerLine(), QStringLiteral(","), QStringLiteral("."), QStringLiteral("|"),
            QStringLiteral(";"), QStringLiteral(":"), QStringLiteral("#")};
}

QString fileFilter()
{
    return QStringLiteral("Text files (*.txt)|*.txt|All Files (*.*)|*.*");
}

QStringList splitLines(const QString& text)
{
    // Text boxes and most files here end lines with LF alone; older files with CR LF or CR.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return TextList::splitUnique(lines, QStringLiteral("\n"));
}

QStringList splitText(const QString& text, const QString& separator)
{
    if (separator.compare(oneKeywordPerLine(), Qt::CaseInsensitive) == 0)
        return splitLines(text);
    return TextList::splitUnique(HtmlText::cleanWhitespace(text), separator);
}

QStringList readFile(const QString& fileName, const QString& separator)
{
    return splitText(TextFiles::read(fileName), separator);
}

QList<KeywordList::KeywordPtr> addTexts(KeywordList& list, const QStringList& texts)
{
    QList<KeywordList::KeywordPtr> added;
    for (const QString& text : texts) {
        if (list.add(text))
            added.append(list.find(text));
    }
    return added;
}

} // namespace KeywordImport
