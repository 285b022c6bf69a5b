#include "keywordwindow/UnsavedKeywordFiles.h"

#include "foundation/KeywordList.h"

#include <QStringList>

namespace {

// A list without a project writes nothing; one whose file could not be read refuses to.
bool counts(const KeywordList& list, bool saved)
{
    return !saved && !list.projectName().isEmpty() && !list.isListUnreadable();
}

} // namespace

void UnsavedKeywordFiles::noteListSave(const KeywordList& list, bool saved)
{
    m_list = counts(list, saved);
}

void UnsavedKeywordFiles::noteResultsSave(const KeywordList& list, bool saved)
{
    m_results = counts(list, saved);
}

void UnsavedKeywordFiles::clear()
{
    m_list = false;
    m_results = false;
}

bool UnsavedKeywordFiles::saveAgain(KeywordList& list, bool results)
{
    // The results file first, as every save of the list writes them.
    if (m_results && results)
        noteResultsSave(list, list.saveResults());
    if (m_list)
        noteListSave(list, list.save());
    return !m_list && (!m_results || !results);
}

QString UnsavedKeywordFiles::question(const QString& projectName,
                                      const QList<platform::FileFailure>& failures)
{
    QStringList lines;
    for (const platform::FileFailure& failure : failures)
        lines.append(platform::fileErrorText(failure.path, failure.reason));
    QString text = QStringLiteral("The keyword lists of project \"") + projectName +
                   QStringLiteral("\" could not be saved");
    text += lines.isEmpty() ? QStringLiteral(".") : QStringLiteral(":\n") + lines.join(u'\n');
    return text + QStringLiteral("\n\nTry again? No closes without saving them.");
}
