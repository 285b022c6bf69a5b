// The keyword files: the input up to its first NUL byte is the keyword list file, the
// rest the engine's results file. Loading, filling, saving and loading again reaches a
// list that every further save and load keeps as it is.
#include "FuzzEnv.h"
#include "foundation/KeywordList.h"

namespace {

QStringList snapshot(const KeywordList& list)
{
    QStringList rows;
    for (int i = 1; i <= list.count(); ++i) {
        const auto k = list.keywordAt(i);
        rows << QStringList{k->text(), k->resultCount(),  k->position(),
                            k->page(), k->lastPosition(), k->change(),
                            k->url(),  k->status(),       k->isOptimized() ? "1" : "0"}
                    .join(u'\x1f');
    }
    return rows;
}

QStringList loadSaveLoad()
{
    KeywordList list;
    list.setProjectName(QStringLiteral("Fuzz"));
    list.setEngine(QStringLiteral("Engine (UK)"));
    list.load();
    list.loadResults();
    list.save();
    list.saveResults();
    return snapshot(list);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    testsupport::TestEnv& env = fuzzEnv();
    const QByteArray bytes = fuzzBytes(data, size);
    const qsizetype nul = bytes.indexOf('\0');
    testsupport::TestEnv::writeFile(env.path("Projects/Fuzz/Keywords.dat"),
                                    nul < 0 ? bytes : bytes.left(nul));
    testsupport::TestEnv::writeFile(env.path("Projects/Fuzz/Engine UK.dat"),
                                    nul < 0 ? QByteArray() : bytes.mid(nul + 1));
    forgetDamagedFiles(env.path("Projects/Fuzz"));
    loadSaveLoad();
    const QStringList saved = loadSaveLoad();
    FUZZ_CHECK(loadSaveLoad() == saved);
    return 0;
}
