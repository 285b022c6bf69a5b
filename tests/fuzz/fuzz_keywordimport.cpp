// The keyword import: a file split with each offered separator (the first byte chooses
// it). Every keyword is trimmed and non-empty, none repeats another (letter case ignored),
// and reading the file gives what splitting its text gives.
#include "FuzzEnv.h"
#include "keywordwindow/KeywordImport.h"
#include "platform/TextCodec.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QStringList separators = KeywordImport::separators();
    const QString separator = separators.at(data[0] % separators.size());
    const QByteArray bytes = fuzzBytes(data + 1, size - 1);
    const QString file = fuzzEnv().path(QStringLiteral("import.txt"));
    testsupport::TestEnv::writeFile(file, bytes);

    const QStringList keywords = KeywordImport::readFile(file, separator);
    QSet<QString> seen;
    for (const QString& k : keywords) {
        FUZZ_CHECK(!k.isEmpty() && k == k.trimmed());
        FUZZ_CHECK(!k.contains(u'\n') && !k.contains(u'\r'));
        const QString folded = k.toCaseFolded();
        FUZZ_CHECK(!seen.contains(folded));
        seen.insert(folded);
    }
    FUZZ_CHECK(keywords == KeywordImport::splitText(platform::decodeText(bytes), separator));
    return 0;
}
