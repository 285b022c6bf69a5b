// "Load Keywords from web site": a page's meta keywords split into keywords and added to a
// keyword list. Every part is trimmed and on one line; the list takes each new text once,
// and what it holds saves and loads back the same.
#include "FuzzEnv.h"
#include "foundation/KeywordList.h"
#include "keywordwindow/MetaKeywords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzEnv();
    const QString page = QString::fromUtf8(fuzzBytes(data, size));
    const QStringList parts = MetaKeywords::split(MetaKeywords::fromPage(page));
    for (const QString& part : parts) {
        FUZZ_CHECK(part == part.trimmed());
        FUZZ_CHECK(!part.contains(u'\n') && !part.contains(u'\r') && !part.contains(u'\t'));
    }
    KeywordList list;
    list.setProjectName(QStringLiteral("Fuzz"));
    list.setEngine(QStringLiteral("Engine (UK)"));
    QList<KeywordList::KeywordPtr> added;
    for (const QString& part : parts) {
        if (KeywordList::KeywordPtr keyword = list.append(part))
            added.append(std::move(keyword));
    }
    FUZZ_CHECK(added.size() == list.count());
    FUZZ_CHECK(added.size() <= parts.size());
    for (const auto& keyword : added)
        FUZZ_CHECK(keyword && !keyword->text().trimmed().isEmpty());
    FUZZ_CHECK(list.save());
    KeywordList back;
    back.setProjectName(QStringLiteral("Fuzz"));
    back.setEngine(QStringLiteral("Engine (UK)"));
    back.load();
    FUZZ_CHECK(back.count() == list.count());
    for (int i = 1; i <= list.count(); ++i)
        FUZZ_CHECK(back.keywordAt(i)->text() == list.keywordAt(i)->text());
    return 0;
}
