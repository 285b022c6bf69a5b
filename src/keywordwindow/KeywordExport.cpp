/*
 * Builds the export text by ending each keyword with CR LF, and writes it through the whole-file
 * text saver.
 */
#include "keywordwindow/KeywordExport.h"

#include "foundation/TextFiles.h"

namespace KeywordExport {

QString text(const QStringList& keywords)
{
    QString out;
    for (const QString& keyword : keywords)
        out += keyword + QStringLiteral("\r\n");
    return out;
}

bool writeFile(const QString& fileName, const QStringList& keywords)
{
    return TextFiles::save(fileName, text(keywords));
}

} // namespace KeywordExport
