#include "keywordwindow/KeywordImport.h"

#include "keywordwindow/KeywordFileReader.h"
#include "keywordwindow/KeywordTextSplitter.h"
#include "platform/UiServices.h"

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

QStringList splitText(const QString& text, const QString& separator)
{
    KeywordTextSplitter splitter(isPerLine(separator), separator);
    splitter.feed(text);
    splitter.finish();
    return splitter.takeTexts();
}

QStringList readFile(const QString& fileName, const QString& separator)
{
    KeywordFileReader reader(fileName, isPerLine(separator), separator);
    if (reader.read() == KeywordFileReader::Outcome::Failed) {
        platform::showMessage(reader.errorText(), platform::mb::Exclamation, QStringLiteral("Open File"));
        return {};
    }
    return reader.takeTexts();
}

QList<KeywordList::KeywordPtr> addTexts(KeywordList& list, const QStringList& texts)
{
    QList<KeywordList::KeywordPtr> added;
    for (const QString& text : texts) {
        if (KeywordList::KeywordPtr keyword = list.append(text))
            added.append(std::move(keyword));
    }
    return added;
}

} // namespace KeywordImport
