/*
 * These tests drive the keyword window's text path without any widgets. Import text is split by
 * the chosen separator, a file is read into texts, and those texts are appended to a KeywordList,
 * which turns away repeats and unusable texts. An exported file is checked byte by byte and must
 * read back unchanged. Meta keywords are split, and taken from a page's keywords tag. Each test
 * function gets a fresh TestEnv for its files and shown messages.
 */
#include "foundation/KeywordList.h"
#include "keywordwindow/KeywordExport.h"
#include "keywordwindow/KeywordFileReader.h"
#include "keywordwindow/KeywordImport.h"
#include "keywordwindow/KeywordTextSplitter.h"
#include "keywordwindow/MetaKeywords.h"
#include "support/TestEnv.h"

#include <QTest>

using testsupport::TestEnv;

namespace {

// Gives the texts in list order, so comparisons also check order.
QStringList texts(const KeywordList& list)
{
    QStringList out;
    for (const auto& keyword : list.keywords())
        out.append(keyword->text());
    return out;
}

QStringList texts(const QList<KeywordList::KeywordPtr>& keywords)
{
    QStringList out;
    for (const auto& keyword : keywords)
        out.append(keyword->text());
    return out;
}

// Each text added as the window adds typed and imported keywords; the keywords added.
QList<KeywordList::KeywordPtr> appendAll(KeywordList& list, const QStringList& texts)
{
    // Only non-null results are kept, so a text that append turns away leaves no gap in the list
    // returned.
    QList<KeywordList::KeywordPtr> added;
    for (const QString& text : texts) {
        if (KeywordList::KeywordPtr keyword = list.append(text))
            added.append(std::move(keyword));
    }
    return added;
}

// Any outcome other than Read gives one text, "failed: " followed by the reader's error text, so a
// failed comparison shows why no keywords came.
QStringList readImportFile(const QString& fileName, const QString& separator)
{
    KeywordFileReader reader(fileName, KeywordImport::isPerLine(separator), separator);
    if (reader.read() != KeywordFileReader::Outcome::Read)
        return {QStringLiteral("failed: ") + reader.errorText()};
    return reader.takeTexts();
}

} // namespace

class TestKeywordImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init before each test function and each data row, and cleanup after, so files
    // and messages never carry over.
    void init() { m_env = std::make_unique<TestEnv>(); }
    void cleanup() { m_env.reset(); }

    void separatorEntries();
    void splitText_data();
    void splitText();
    void importFileIntoList_data();
    void importFileIntoList();
    void appendJudgesEachText();
    void exportFile_data();
    void exportFile();
    void exportedFileReadsBackUnchanged();
    void metaKeywordParts_data();
    void metaKeywordParts();
    void metaKeywordsFromPage();

private:
    std::unique_ptr<TestEnv> m_env;
};

// The first entry is the per-line choice and the others are single separator characters. The
// filter string alternates description and pattern, split by '|'.
void TestKeywordImport::separatorEntries()
{
    QCOMPARE(KeywordImport::separators(),
             QStringList({"One keyword per line", ",", ".", "|", ";", ":", "#"}));
    QCOMPARE(KeywordImport::fileFilter(), QStringLiteral("Text files (*.txt)|*.txt|All Files (*.*)|*.*"));
}

// "a, B ,b" split at commas gives "a" and "B": parts are trimmed, and "b" is dropped as a repeat
// of "B" in another case. In "a,b\r\nc,d" the line break becomes a blank, so "b" and "c" join as
// "b c".
void TestKeywordImport::splitText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("expected");
    const QString perLine = QStringLiteral("One keyword per line");
    QTest::newRow("comma, repeat in other case") << "a, B ,b"
                                                 << "," << QStringList{"a", "B"};
    QTest::newRow("per line keeps commas")
        << "red shoes, cheap" << perLine << QStringList{"red shoes, cheap"};
    QTest::newRow("comma joins lines with a blank") << "a,b\r\nc,d"
                                                    << "," << QStringList{"a", "b c", "d"};
    QTest::newRow("LF lines") << "red\nblue \n\n green\n" << perLine << QStringList{"red", "blue", "green"};
    QTest::newRow("CR lines") << "red\rblue\rgreen" << perLine << QStringList{"red", "blue", "green"};
    QTest::newRow("CR LF lines") << "red\r\nblue\r\ngreen\r\n\r\n"
                                 << perLine << QStringList{"red", "blue", "green"};
    QTest::newRow("per line in other case") << "a\nb"
                                            << "ONE KEYWORD PER LINE" << QStringList{"a", "b"};
    QTest::newRow("tabs are blanks") << "a\tb|c"
                                     << "|" << QStringList{"a b", "c"};
    QTest::newRow("empty parts dropped") << ",,a,, ,b,"
                                         << "," << QStringList{"a", "b"};
    QTest::newRow("typed separator") << "a # b#c"
                                     << "#" << QStringList{"a", "b", "c"};
    QTest::newRow("empty text") << ""
                                << "," << QStringList{};
}

void TestKeywordImport::splitText()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QStringList, expected);
    // The per-line name is matched in any case, as the "ONE KEYWORD PER LINE" row shows.
    KeywordTextSplitter splitter(KeywordImport::isPerLine(separator), separator);
    splitter.feed(text);
    // The whole text goes in with one feed, and finish closes it before the texts are taken.
    splitter.finish();
    QCOMPARE(splitter.takeTexts(), expected);
}

void TestKeywordImport::importFileIntoList_data()
{
    // An empty array means no file is written, which gives the "missing file" row.
    QTest::addColumn<QByteArray>("file"); // "" for no file at all
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    const QString perLine = QStringLiteral("One keyword per line");
    QTest::newRow("comma file") << QByteArray("a, B ,b") << "," << QStringList{} << QStringList{"a", "B"};
    QTest::newRow("present in other case")
        << QByteArray("RED\ngreen\n") << perLine << QStringList{"red"} << QStringList{"red", "green"};
    QTest::newRow("LF file") << QByteArray("one\ntwo\nthree\n") << perLine << QStringList{}
                             << QStringList{"one", "two", "three"};
    QTest::newRow("CR file") << QByteArray("one\rtwo\rthree\r") << perLine << QStringList{}
                             << QStringList{"one", "two", "three"};
    QTest::newRow("CR LF file") << QByteArray("one\r\ntwo\r\nthree\r\n") << perLine << QStringList{}
                                << QStringList{"one", "two", "three"};
    // In per-line mode a line holding ';' is skipped, so "x;y" yields nothing and only "z" and "w"
    // are added.
    QTest::newRow("semicolon text skipped")
        << QByteArray("x;y\nz\nw") << perLine << QStringList{} << QStringList{"z", "w"};
    // "b" is already in the list, so only "a" and "c" are appended after it. The empty part
    // between ";;" is dropped.
    QTest::newRow("semicolon separator")
        << QByteArray("a;b;;c") << ";" << QStringList{"b"} << QStringList{"b", "a", "c"};
    // The single byte 0xE9 must come back as "é", so the file is decoded as windows-1252.
    QTest::newRow("windows-1252 file")
        << QByteArray("caf\xe9\r\n") << perLine << QStringList{} << QStringList{QStringLiteral("caf\u00e9")};
    QTest::newRow("missing file") << QByteArray() << perLine << QStringList{"kept"} << QStringList{"kept"};
}

void TestKeywordImport::importFileIntoList()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, separator);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    const QString fileName = m_env->path("import/keywords.txt");
    if (!file.isEmpty())
        TestEnv::writeFile(fileName, file);
    KeywordList list;
    for (const QString& text : before)
        QVERIFY(list.add(text));
    const auto added = appendAll(list, readImportFile(fileName, separator));
    // Keywords already present stay first. The added ones must equal what follows them in "after",
    // in file order.
    QCOMPARE(texts(list), after);
    QCOMPARE(texts(added), after.mid(before.size()));
    // No row, the missing file included, may show a message to the user.
    QVERIFY(m_env->messages().shown.isEmpty());
}

void TestKeywordImport::appendJudgesEachText()
{
    KeywordList list;
    QVERIFY(list.add(QStringLiteral("second")));
    // keywordAt counts from 1: keywordAt(1) is "second" here, and after the append keywordAt(2) is
    // "first".
    list.keywordAt(1)->setPosition(QStringLiteral("4"));
    // "SECOND" repeats "second" in another case, "  " is blank and one text holds a NUL character.
    // All three are turned away, while the texts around them still go in.
    const auto added =
        appendAll(list, {QStringLiteral("first"), QStringLiteral("SECOND"), QStringLiteral("third"),
                         QStringLiteral("  "), QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
                         QStringLiteral("fourth")});
    QCOMPARE(texts(added), QStringList({"first", "third", "fourth"}));
    QCOMPARE(texts(list), QStringList({"second", "first", "third", "fourth"}));
    // The keyword already there keeps its results; the new ones come ticked, without results.
    QCOMPARE(list.keywordAt(1)->position(), QStringLiteral("4"));
    QVERIFY(added.first()->isOptimized());
    QVERIFY(added.first()->position().isEmpty());
    // The same pointer, so the returned keywords are the list's own objects.
    QCOMPARE(added.first(), list.keywordAt(2));
}

// Each keyword is followed by "\r\n", and one more "\r\n" ends the file, so an empty list writes
// just "\r\n". Text is written as UTF-8, so "é" becomes the bytes C3 A9.
void TestKeywordImport::exportFile_data()
{
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("two") << QStringList{"red shoes", "sale"} << QByteArray("red shoes\r\nsale\r\n\r\n");
    QTest::newRow("none") << QStringList{} << QByteArray("\r\n");
    QTest::newRow("utf-8") << QStringList{QStringLiteral("caf\u00e9")} << QByteArray("caf\xc3\xa9\r\n\r\n");
}

void TestKeywordImport::exportFile()
{
    QFETCH(QStringList, keywords);
    QFETCH(QByteArray, bytes);
    const QString fileName = m_env->path("export.txt");
    // The older file is longer than any expected output, so any leftover bytes would show up in
    // the comparison.
    TestEnv::writeFile(fileName, "an older, longer file that the export replaces\r\n");
    QVERIFY(KeywordExport::writeFile(fileName, keywords));
    QCOMPARE(TestEnv::readFile(fileName), bytes);
}

void TestKeywordImport::exportedFileReadsBackUnchanged()
{
    // "cheap, red shoes" holds a comma, and it must come back whole when the file is read one
    // keyword per line.
    const QStringList keywords{"red shoes", "cheap, red shoes", "Sale"};
    const QString fileName = m_env->path("export.txt");
    QVERIFY(KeywordExport::writeFile(fileName, keywords));

    KeywordList same;
    appendAll(same, keywords);
    const QStringList readBack = readImportFile(fileName, KeywordImport::oneKeywordPerLine());
    QCOMPARE(readBack, keywords);
    // Appending the read-back texts to a list that already holds them adds nothing and leaves the
    // order unchanged.
    QVERIFY(appendAll(same, readBack).isEmpty());
    QCOMPARE(texts(same), keywords);
}

// Unlike the import splitter, this split keeps empty parts and repeats. When there is no comma it
// splits at blanks. Line breaks and tabs become blanks, so "red\r\nshoes," gives "red shoes".
// Parts are trimmed, so "\n\tsale\rnow" gives "sale now".
void TestKeywordImport::metaKeywordParts_data()
{
    QTest::addColumn<QString>("meta");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("commas") << "red shoes, cheap shoes,sale"
                            << QStringList{"red shoes", "cheap shoes", "sale"};
    QTest::newRow("blanks") << "red shoes sale" << QStringList{"red", "shoes", "sale"};
    QTest::newRow("empty part kept") << "red shoes,,sale" << QStringList{"red shoes", "", "sale"};
    QTest::newRow("repeat kept") << "a, a" << QStringList{"a", "a"};
    QTest::newRow("line breaks and tabs as blanks")
        << "red\r\nshoes,\n\tsale\rnow" << QStringList{"red shoes", "sale now"};
    QTest::newRow("line breaks without comma") << "red\nshoes" << QStringList{"red", "shoes"};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestKeywordImport::metaKeywordParts()
{
    QFETCH(QString, meta);
    QFETCH(QStringList, parts);
    QCOMPARE(MetaKeywords::split(meta), parts);
}

void TestKeywordImport::metaKeywordsFromPage()
{
    // Only the keywords tag's content is returned. The description tag after it is left alone.
    QCOMPARE(
        MetaKeywords::fromPage(QStringLiteral("<html><head><title>T</title>"
                                              "<meta name=\"keywords\" content=\"a, b\">"
                                              "<meta name=\"description\" content=\"d\"></head></html>")),
        QStringLiteral("a, b"));
    QCOMPARE(MetaKeywords::fromPage(QStringLiteral("<html><body>no tags</body></html>")), QString());
}

// No widget is built here, so no GUI application object is needed.
QTEST_GUILESS_MAIN(TestKeywordImport)
#include "tst_keywordimport.moc"
