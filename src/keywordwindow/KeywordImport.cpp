#include "keywordwindow/KeywordImport.h"

#include "keywordwindow/KeywordTextSplitter.h"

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

bool isPerLine(const QString& separator)
{
    return separator.compare(oneKeywordPerLine(), Qt::CaseInsensitive) == 0;
}

QString fileFilter()
{
    return QStringLiteral("Text files (*.txt)|*.txt|All Files (*.*)|*.*");
}

QStringList splitLines(const QString& text)
{
    // Text boxes and most files here end lines with LF alone; older files with CR LF or CR.
    KeywordTextSplitter splitter(true, QString());
    splitter.feed(text);
    splitter.finish();
    return splitter.takeTexts();
}

} // namespace KeywordImport
