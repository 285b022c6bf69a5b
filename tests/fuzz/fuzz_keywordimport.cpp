// The keyword import: a file split with each offered separator (the first byte chooses it,
// and the size of the pieces the file is read in). Every keyword is trimmed and non-empty,
// none repeats another (letter case ignored), and reading the file in pieces gives what
// decoding its whole text and splitting it at once gives.
#include "FuzzEnv.h"
#include "foundation/HtmlText.h"
#include "foundation/TextList.h"
#include "keywordwindow/KeywordFileReader.h"
#include "keywordwindow/KeywordImport.h"
#include "keywordwindow/KeywordTextSplitter.h"
#include "platform/TextCodec.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QStringList separators = KeywordImport::separators();
    const QString separator = separators.at(data[0] % separators.size());
    const qint64 piece = 1 + (data[0] / separators.size()) % 9;
    const QByteArray bytes = fuzzBytes(data + 1, size - 1);
    const QString file = fuzzEnv().path(QStringLiteral("import.txt"));
    testsupport::TestEnv::writeFile(file, bytes);

    const bool perLine = KeywordImport::isPerLine(separator);
    KeywordFileReader reader(file, perLine, separator, piece);
    FUZZ_CHECK(reader.read() == KeywordFileReader::Outcome::Read);
    const QStringList keywords = reader.takeTexts();
    QSet<QString> seen;
    for (const QString& k : keywords) {
        FUZZ_CHECK(!k.isEmpty() && k == k.trimmed());
        FUZZ_CHECK(!k.contains(u'\n') && !k.contains(u'\r'));
        const QString folded = k.toCaseFolded();
        FUZZ_CHECK(!seen.contains(folded));
        seen.insert(folded);
    }
    const QString text = platform::decodeText(bytes);
    QString whole = text;
    if (perLine)
        whole.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QStringList expected = perLine ? TextList::splitUnique(whole, QStringLiteral("\n"))
                                         : TextList::splitUnique(HtmlText::cleanWhitespace(text), separator);
    FUZZ_CHECK(keywords == expected);
    // Read in pieces of the size the window uses, and split as one text.
    KeywordFileReader bigPieces(file, perLine, separator);
    FUZZ_CHECK(bigPieces.read() == KeywordFileReader::Outcome::Read);
    FUZZ_CHECK(bigPieces.takeTexts() == expected);
    KeywordTextSplitter splitter(perLine, separator);
    splitter.feed(text);
    splitter.finish();
    FUZZ_CHECK(splitter.takeTexts() == expected);
    return 0;
}
