#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/DamagedFile.h"
#include "platform/DateFormat.h"
#include "platform/FileFilters.h"
#include "platform/IniFile.h"
#include "platform/LogText.h"
#include "platform/NumberRules.h"
#include "platform/PathName.h"
#include "platform/PlainFile.h"
#include "platform/RegistryStore.h"
#include "platform/SecretBox.h"
#include "platform/TextCodec.h"
#include "platform/TextRules.h"
#include "platform/UiServices.h"
#include "support/TestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

using testsupport::TestEnv;

class TestPlatform : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textPosition_data();
    void textPosition();
    void trimBlanks_data();
    void trimBlanks();
    void foldedView_data();
    void foldedView();
    void controlCharacters_data();
    void controlCharacters();
    void leadingNumber_data();
    void leadingNumber();
    void numberConversions();
    void textDecoding();
    void iniReadRules();
    void iniWriteInPlace();
    void iniWriteWholeSection();
    void iniRefusesInjection();
    void iniControlCharacterLines_data();
    void iniControlCharacterLines();
    void iniNoValueCut();
    void iniQuotedValuesReadBack_data();
    void iniQuotedValuesReadBack();
    void registryRules();
    void secretRoundTrip();
    void pathComponents_data();
    void pathComponents();
    void longAndOddNames_data();
    void longAndOddNames();
    void atomicWriteKeepsOldFileOnFailure();
    void damagedFileCopies();
    void atomicWriteKeepsPermissions();
    void plainFileWrites();
    void plainFileDescriptor();
    void removeFileIfPresent_data();
    void removeFileIfPresent();
    void iniEditMatchesSingleWrites_data();
    void iniEditMatchesSingleWrites();
    void addressesWithoutLogin_data();
    void addressesWithoutLogin();
    void webAddresses_data();
    void webAddresses();
    void fileDialogFilters_data();
    void fileDialogFilters();
    void projectFileDates();
};

void TestPlatform::textPosition_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("find");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<int>("expected");
    QTest::newRow("first") << 1 << "abcabc"
                           << "c" << false << 3;
    QTest::newRow("from start") << 4 << "abcabc"
                                << "c" << false << 6;
    QTest::newRow("case sensitive miss") << 1 << "ABC"
                                         << "b" << false << 0;
    QTest::newRow("case insensitive hit") << 1 << "ABC"
                                          << "b" << true << 2;
    QTest::newRow("empty find gives start") << 3 << "abc"
                                            << "" << false << 3;
    QTest::newRow("start past end") << 5 << "abc"
                                    << "a" << false << 0;
}

void TestPlatform::textPosition()
{
    QFETCH(int, start);
    QFETCH(QString, s);
    QFETCH(QString, find);
    QFETCH(bool, ignoreCase);
    QFETCH(int, expected);
    QCOMPARE(TextRules::position(start, s, find, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive),
             expected);
}

void TestPlatform::trimBlanks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char* name, const QString& text, const QString& expected) {
        QTest::newRow(name) << text << expected;
    };
    row("empty", "", "");
    row("blanks only", "   ", "");
    row("both ends", "  red shoes  ", "red shoes");
    row("leading only", " a", "a");
    row("trailing only", "a ", "a");
    row("inner blanks stay", "a  b", "a  b");
    row("tabs stay", "\ta\t", "\ta\t");
    row("line breaks stay", "\r\n a \r\n", "\r\n a \r\n");
    row("blanks outside the tabs go", " \t a \t ", "\t a \t");
    row("no-break space stays", QStringLiteral("\u00a0a\u00a0"), QStringLiteral("\u00a0a\u00a0"));
    row("ideographic space stays", QStringLiteral("\u3000a "), QStringLiteral("\u3000a"));
}

void TestPlatform::trimBlanks()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(TextRules::trimBlanks(text), expected);
}

void TestPlatform::foldedView_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("copied");
    QTest::newRow("plain ASCII is its own fold") << "red shoes 42"
                                                 << "red shoes 42" << false;
    QTest::newRow("capitals") << "Red SHOES"
                              << "red shoes" << true;
    QTest::newRow("accented capital")
        << QStringLiteral("\u00c9t\u00e9") << QStringLiteral("\u00e9t\u00e9") << true;
    // Simple folding, one character for one: the sharp s stays.
    QTest::newRow("non-ASCII without capitals")
        << QStringLiteral("stra\u00dfe") << QStringLiteral("stra\u00dfe") << true;
    QTest::newRow("empty") << ""
                           << "" << false;
}

void TestPlatform::foldedView()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(bool, copied);
    QString buffer;
    const QStringView folded = TextRules::foldedView(text, buffer);
    QCOMPARE(folded.toString(), expected);
    QCOMPARE(!buffer.isNull(), copied);
    QCOMPARE(folded.toString(), text.toCaseFolded());
}

void TestPlatform::controlCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("control");
    QTest::addColumn<bool>("c0"); // what a file's line is damaged by
    QTest::newRow("plain") << QStringLiteral("shoes;-1") << false << false;
    QTest::newRow("tab") << QStringLiteral("a\tb") << false << false;
    QTest::newRow("letters beyond ASCII") << QStringLiteral("Schuhe größe ½ – €") << false << false;
    QTest::newRow("no-break space") << QString(QChar(0xA0)) << false << false;
    QTest::newRow("NUL") << QString::fromUtf16(u"a\0b", 3) << true << true;
    QTest::newRow("line feed") << QStringLiteral("a\nb") << true << true;
    QTest::newRow("unit separator") << QStringLiteral("a\x1f") << true << true;
    QTest::newRow("DEL") << QStringLiteral("\x7f") << true << false;
    QTest::newRow("C1 code") << QString(QChar(0x9D)) << true << false;
    // Windows-1250 "Źródła" read through the Windows-1252 fallback.
    QTest::newRow("Windows-1250 read as 1252")
        << platform::decodeText(QByteArray("\x8Fr\xF3\x64\xB3\x61;0")) << true << false;
}

void TestPlatform::controlCharacters()
{
    QFETCH(QString, text);
    QFETCH(bool, control);
    QFETCH(bool, c0);
    QCOMPARE(TextRules::hasControlCharacter(text), control);
    QCOMPARE(TextRules::hasC0Control(text), c0);
}

void TestPlatform::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("found");
    QTest::newRow("plain") << "42" << 42.0 << true;
    QTest::newRow("leading blanks") << "  7" << 7.0 << true;
    QTest::newRow("trailing text") << "12abc" << 12.0 << true;
    QTest::newRow("inner blanks skipped") << "1 2 3" << 123.0 << true;
    QTest::newRow("decimal") << "2.5" << 2.5 << true;
    QTest::newRow("negative") << "-3" << -3.0 << true;
    QTest::newRow("sign, blank, digit") << "+ 3" << 3.0 << true;
    QTest::newRow("zero") << "0" << 0.0 << true;
    QTest::newRow("text") << "abc" << 0.0 << false;
    QTest::newRow("empty") << "" << 0.0 << false;
    QTest::newRow("sign only") << "-" << 0.0 << false;
    QTest::newRow("dot only") << "." << 0.0 << false;
    QTest::newRow("other digits") << QString::fromUtf8("\xd9\xa3") << 0.0 << false;
    QTest::newRow("exponent") << "1e3x" << 1000.0 << true;
    QTest::newRow("comma ends") << "1,5" << 1.0 << true;
}

void TestPlatform::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QFETCH(bool, found);
    QCOMPARE(NumberRules::leadingNumber(text), expected);
    bool wasFound = !found;
    QCOMPARE(NumberRules::leadingNumber(text, &wasFound), expected);
    QCOMPARE(wasFound, found);
}

void TestPlatform::numberConversions()
{
    QVERIFY(NumberRules::toBool("TRUE"));
    QVERIFY(!NumberRules::toBool("false"));
    QVERIFY(NumberRules::toBool("-1"));
    QVERIFY(NumberRules::toBool("2"));
    QVERIFY(!NumberRules::toBool("0"));
    QVERIFY_THROWS_EXCEPTION(platform::AppError, NumberRules::toBool("maybe"));
    QVERIFY_THROWS_EXCEPTION(platform::AppError, NumberRules::toBool(""));

    QCOMPARE(NumberRules::roundHalfEven(2.5), 2.0);
    QCOMPARE(NumberRules::roundHalfEven(3.5), 4.0);
    QCOMPARE(NumberRules::roundHalfEven(-2.5), -2.0);
    QCOMPARE(NumberRules::toInt16(QStringLiteral(" 7")), 7);
    QCOMPARE(NumberRules::toInt16(QStringLiteral("2.5")), 2);
    QCOMPARE(NumberRules::toInt16(QStringLiteral("32767")), 32767);
    try {
        NumberRules::toInt16(QStringLiteral("70000"));
        QFAIL("70000 fits no 16-bit number");
    } catch (const platform::AppError& e) {
        QCOMPARE(e.number(), 6);
        QCOMPARE(e.description(), QStringLiteral("Overflow"));
    }
    try {
        NumberRules::toInt16(QStringLiteral("12abc"));
        QFAIL("12abc is no number");
    } catch (const platform::AppError& e) {
        QCOMPARE(e.description(), QStringLiteral("Type mismatch"));
    }
    QVERIFY(NumberRules::isNumeric(" 2.5 "));
    QVERIFY(NumberRules::isNumeric("-1e3"));
    QVERIFY(!NumberRules::isNumeric(""));
    QVERIFY(!NumberRules::isNumeric("12abc"));
    QCOMPARE(platform::errorDescription(53), QStringLiteral("File not found"));
}

void TestPlatform::textDecoding()
{
    QCOMPARE(platform::decodeText(QByteArray("caf\xc3\xa9")), QStringLiteral("caf\u00e9"));
    QCOMPARE(platform::decodeText(QByteArray("caf\xe9")), QStringLiteral("caf\u00e9"));
    QCOMPARE(platform::decodeText(QByteArray("\x80 \x93q\x94")), QStringLiteral("\u20ac \u201cq\u201d"));
    QCOMPARE(platform::decodeText(QByteArray("\xef\xbb\xbfx")), QStringLiteral("x"));
    // An overlong encoding is not valid UTF-8.
    QVERIFY(!platform::isValidUtf8(QByteArray("\xc0\xaf")));
    QCOMPARE(platform::splitLines("a\r\nb\nc\rd"), (QStringList{"a", "b", "c", "d"}));
    QCOMPARE(platform::decodeWithCharset(QByteArray("\xe9"), "ISO-8859-1"), QStringLiteral("\u00e9"));
    // The byte path that big pages take writes what the text path writes.
    for (const QByteArray& bytes :
         {QByteArray("plain"), QByteArray("caf\xc3\xa9 \xf0\x9f\x98\x80"), QByteArray("caf\xe9 \x80\x93"),
          QByteArray("\xef\xbb\xbfx"), QByteArray("\xc0\xaf"), QByteArray("a\0b", 3), QByteArray()})
        QCOMPARE(platform::toProgramText(bytes), platform::encodeText(platform::decodeText(bytes)));
}

void TestPlatform::iniReadRules()
{
    TestEnv env;
    const QString file = env.path("rules.ini");
    TestEnv::writeFile(file, "; comment\r\n"
                             "[Main]\r\n"
                             "Name = Value with blanks   \r\n"
                             "name=second one loses\r\n"
                             "Quoted=\"in quotes\"\r\n"
                             "Single='single'\r\n"
                             "Half=\"open\r\n"
                             "Semi=a;b ; c\r\n"
                             "Empty=\r\n"
                             "[main]\r\n"
                             "Later=not seen\r\n"
                             "[Other]\n"
                             "Lf=unix lines\n");
    using platform::IniFile::read;
    QCOMPARE(read(file, "MAIN", "NAME").value(), QStringLiteral("Value with blanks"));
    QCOMPARE(read(file, "main", "quoted").value(), QStringLiteral("in quotes"));
    QCOMPARE(read(file, "main", "single").value(), QStringLiteral("single"));
    QCOMPARE(read(file, "main", "half").value(), QStringLiteral("\"open"));
    QCOMPARE(read(file, "main", "semi").value(), QStringLiteral("a;b ; c"));
    QCOMPARE(read(file, "main", "empty").value(), QString());
    QVERIFY(!read(file, "main", "later").has_value());
    QCOMPARE(read(file, "other", "lf").value(), QStringLiteral("unix lines"));
    QVERIFY(!read(file, "missing", "lf").has_value());
    QVERIFY(!read(env.path("none.ini"), "a", "b").has_value());
    QCOMPARE(platform::IniFile::keys(file, "MAIN"),
             (QStringList{"Name", "Quoted", "Single", "Half", "Semi", "Empty"}));
}

void TestPlatform::iniWriteInPlace()
{
    TestEnv env;
    const QString file = env.path("write.ini");
    TestEnv::writeFile(file, "[A]\r\nx=1\r\n; keep me\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
    QVERIFY(platform::IniFile::write(file, "a", "X", "changed"));
    QVERIFY(platform::IniFile::write(file, "A", "new", "appended"));
    QVERIFY(platform::IniFile::write(file, "C", "k", "v"));
    QCOMPARE(TestEnv::readFile(file),
             QByteArray(
                 "[A]\r\nX=changed\r\n; keep me\r\ny=2\r\nnew=appended\r\n\r\n[B]\r\nz=3\r\n[C]\r\nk=v\r\n"));
    // A missing file and folder are created.
    const QString fresh = env.path("sub/dir/fresh.ini");
    QVERIFY(platform::IniFile::write(fresh, "S", "k", "v"));
    QCOMPARE(platform::IniFile::read(fresh, "s", "K").value(), QStringLiteral("v"));
    // Rewriting the same file right away is seen by the next read.
    QVERIFY(platform::IniFile::write(fresh, "S", "k", "w"));
    QCOMPARE(platform::IniFile::read(fresh, "s", "K").value(), QStringLiteral("w"));
    TestEnv::writeFile(fresh, "[S]\r\nk=x\r\n"); // same size, changed behind our back
    QCOMPARE(platform::IniFile::read(fresh, "s", "K").value(), QStringLiteral("x"));
    QVERIFY(platform::IniFile::removeSection(file, "b"));
    QVERIFY(!platform::IniFile::read(file, "B", "z").has_value());
    QCOMPARE(platform::IniFile::read(file, "C", "k").value(), QStringLiteral("v"));
}

void TestPlatform::iniWriteWholeSection()
{
    TestEnv env;
    const QString file = env.path("section.ini");
    TestEnv::writeFile(file, "; head\r\n[A]\r\n1=old\r\n2=two\r\n3=three\r\n\r\n[B]\r\nz=3\r\n");
    const QList<QPair<QString, QString>> shorter{{"1", "new"}, {"2", "\"q\""}};
    QVERIFY(platform::IniFile::writeSection(file, "a", shorter));
    // Keys beyond the list are gone; other sections, the comment and the gap stay.
    QCOMPARE(TestEnv::readFile(file),
             QByteArray("; head\r\n[A]\r\n1=new\r\n2=\"\"q\"\"\r\n\r\n[B]\r\nz=3\r\n"));
    QCOMPARE(platform::IniFile::read(file, "A", "2").value(), QStringLiteral("\"q\""));
    QVERIFY(!platform::IniFile::read(file, "A", "3").has_value());
    // A missing section is added at the end; a value cannot break out of its line.
    QVERIFY(platform::IniFile::writeSection(file, "C", {{"1", "x\r\n[Evil]"}}));
    QCOMPARE(platform::IniFile::keys(file, "C"), QStringList{"1"});
    QVERIFY(!platform::IniFile::sections(file).contains("Evil"));
    // An unsafe key name refuses the whole write.
    QVERIFY(!platform::IniFile::writeSection(file, "B", {{"ok", "1"}, {"a=b", "2"}}));
    QCOMPARE(platform::IniFile::read(file, "B", "z").value(), QStringLiteral("3"));
}

void TestPlatform::iniRefusesInjection()
{
    TestEnv env;
    const QString file = env.path("inject.ini");
    QVERIFY(platform::IniFile::write(file, "S", "k", "line1\r\n[Evil]\r\nx=1"));
    QCOMPARE(platform::IniFile::read(file, "S", "k").value(), QStringLiteral("line1  [Evil]  x=1"));
    QVERIFY(!platform::IniFile::read(file, "Evil", "x").has_value());
    // Other C0 control characters are blanked too, as the program never writes one; a tab
    // stays, and so do DEL and the C1 codes, which a legacy code page's letters read as.
    QVERIFY(platform::IniFile::write(file, "S", "c",
                                     QStringLiteral("a") + QChar(0x01) + u'b' + QChar(0x7f) + QChar(0x85) +
                                         QStringLiteral("c\td")));
    QCOMPARE(platform::IniFile::read(file, "S", "c").value(),
             QStringLiteral("a b") + QChar(0x7f) + QChar(0x85) + QStringLiteral("c\td"));
    for (const QString& bad : {QStringLiteral("a\nb"), QStringLiteral("a=b"), QStringLiteral("a]b"),
                               QStringLiteral("[x"), QStringLiteral(""), QString::fromUtf16(u"a\0b", 3)}) {
        QVERIFY2(!platform::IniFile::write(file, bad, "k", "v"), qPrintable(bad));
        QVERIFY2(!platform::IniFile::write(file, "S", bad, "v"), qPrintable(bad));
    }
    QCOMPARE(platform::IniFile::sections(file), QStringList{"S"});
}

// A literal's bytes, NULs included.
template <qsizetype N> static QByteArray raw(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

// Reads of one file as "section|key|value", every key of every section in file order.
static QStringList iniReads(const QString& file)
{
    QStringList reads;
    for (const QString& section : platform::IniFile::sections(file)) {
        for (const QString& key : platform::IniFile::keys(file, section))
            reads.append(section + u'|' + key + u'|' + platform::IniFile::read(file, section, key).value());
    }
    return reads;
}

void TestPlatform::iniControlCharacterLines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("reads");
    QTest::addColumn<QList<int>>("cleaned"); // lines read with their control characters removed
    QTest::addColumn<QList<int>>("leftOut");
    QTest::newRow("no control characters") << QByteArray(";note\r\n[S]\r\na= x \r\nno equals\r\n")
                                           << QStringList{"S|a|x"} << QList<int>() << QList<int>();
    QTest::newRow("in values") << raw("[S]\r\na=x\x01y\0z\r\nb=\x1f 1\r\nc=\"q\0\"\r\n")
                               << QStringList{"S|a|xyz", "S|b|1", "S|c|q"} << QList<int>{2, 3, 4}
                               << QList<int>();
    QTest::newRow("in a key name") << raw("[S]\r\na\0=1\r\n\vb=2\r\nc=3\r\n") << QStringList{"S|c|3"}
                                   << QList<int>() << QList<int>{2, 3};
    QTest::newRow("in a section header: its lines join the section before")
        << QByteArray("[S]\r\na=1\r\n[T\x01]\r\nb=2\r\n[U]\x01\r\nc=3\r\n[V]\r\nd=4\r\n")
        << QStringList{"S|a|1", "S|b|2", "S|c|3", "V|d|4"} << QList<int>() << QList<int>{3, 5};
    QTest::newRow("before any section, in a comment, without =")
        << QByteArray("x=\x01\r\n[S]\r\n;c=\x01\r\n\x02\x03\r\na=1\r\n") << QStringList{"S|a|1"}
        << QList<int>() << QList<int>{1, 3, 4};
}

// A line holding control characters is read one way: a key's value without them, any other
// line not at all, as if it were not there. A write goes where a read finds it, and a file
// written anew from what was read reads the same and holds no control character.
void TestPlatform::iniControlCharacterLines()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, reads);
    QFETCH(QList<int>, cleaned);
    QFETCH(QList<int>, leftOut);
    TestEnv env;
    const QString path = env.path("control.ini");
    TestEnv::writeFile(path, file);
    platform::IniFile::clearCache();
    QCOMPARE(iniReads(path), reads);
    const platform::IniFile::ControlLines control = platform::IniFile::controlLines(path);
    QCOMPARE(control.cleaned, cleaned);
    QCOMPARE(control.leftOut, leftOut);

    // A save of one value keeps every other line as it is.
    QVERIFY(platform::IniFile::write(path, "U", "new", "value"));
    reads.append("U|new|value");
    QCOMPARE(iniReads(path), reads);
    const QByteArray saved = TestEnv::readFile(path);
    QCOMPARE(saved, file + "[U]\r\nnew=value\r\n");

    platform::IniFile::Edit anew(path);
    anew.dropUnreadable();
    QVERIFY(anew.commit());
    QCOMPARE(iniReads(path), reads);
    QVERIFY(!TextRules::hasC0Control(QString::fromUtf8(TestEnv::readFile(path)).remove("\r\n")));
    const platform::IniFile::ControlLines none = platform::IniFile::controlLines(path);
    QVERIFY(none.cleaned.isEmpty() && none.leftOut.isEmpty());
    if (cleaned.isEmpty() && leftOut.isEmpty())
        QCOMPARE(TestEnv::readFile(path), saved);
}

void TestPlatform::iniNoValueCut()
{
    TestEnv env;
    const QString file = env.path("long.ini");
    const QString value(2000, u'x');
    QVERIFY(platform::IniFile::write(file, "S", "k", value));
    QCOMPARE(platform::IniFile::read(file, "S", "k").value(), value);
}

void TestPlatform::iniQuotedValuesReadBack_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("double quotes around") << "\"Main\"";
    QTest::newRow("single quotes around") << "'Acme'";
    QTest::newRow("two quoted words") << "\"a\" and \"b\"";
    QTest::newRow("only two quotes") << "\"\"";
    QTest::newRow("one quote") << "\"";
    QTest::newRow("quote at one end") << "\"open";
}

void TestPlatform::iniQuotedValuesReadBack()
{
    // A project name or mail subject that happens to start and end with a quote must read
    // back as written: a project found under another name has lost its data.
    QFETCH(QString, value);
    TestEnv env;
    const QString file = env.path("quoted.ini");
    QVERIFY(platform::IniFile::write(file, "S", "k", value));
    QVERIFY(platform::IniFile::write(file, "S", "plain", "as is"));
    QCOMPARE(platform::IniFile::read(file, "S", "k").value(), value);
    QVERIFY(TestEnv::readFile(file).contains("\r\nplain=as is\r\n"));
}

void TestPlatform::registryRules()
{
    TestEnv env;
    using namespace platform::RegistryStore;
    const QString key = "Software\\Maker\\App\\Preference";
    QVERIFY(!setValue(key, "Port", "1")); // writing needs an existing key
    QVERIFY(!value(key, "Port").has_value());
    QVERIFY(!createKey(key));
    QVERIFY(createKey("software\\maker\\APP\\preference")); // existed, other letter case
    QVERIFY(keyExists("Software\\Maker"));                  // parents come into being too
    QVERIFY(setValue(key, "Port", "8080"));
    QVERIFY(setValue(key, "PORT", "9090")); // same value, other spelling
    QCOMPARE(value("SOFTWARE\\MAKER\\APP\\PREFERENCE", "port").value(), QStringLiteral("9090"));
    const QString longText(5000, u'y');
    QVERIFY(setValue(key, "Long", longText));
    QCOMPARE(value(key, "Long").value(), longText);
    QCOMPARE(QFileInfo(storePath()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
}

void TestPlatform::secretRoundTrip()
{
    TestEnv env;
    const QString stored = platform::SecretBox::protect("s3cret p\u00e4ss");
    QVERIFY(!stored.contains("s3cret"));
    QCOMPARE(platform::SecretBox::unprotect(stored).value(), QStringLiteral("s3cret p\u00e4ss"));
    QVERIFY(platform::SecretBox::protect("same") != platform::SecretBox::protect("same")); // fresh nonce
    QVERIFY(!platform::SecretBox::unprotect("plain text").has_value());
    QCOMPARE(platform::SecretBox::reveal("plain text"), QStringLiteral("plain text"));
    QString tampered = stored;
    tampered[10] = tampered[10] == u'A' ? u'B' : u'A';
    QVERIFY(!platform::SecretBox::unprotect(tampered).has_value());
    QCOMPARE(QFileInfo(env.configDir() + "user.key").permissions() &
                 (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
}

void TestPlatform::pathComponents_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "seo tools"
                           << "seo tools";
    QTest::newRow("parent dirs") << "../../x"
                                 << "%2E.%2F..%2Fx";
    QTest::newRow("slash") << "a/b"
                           << "a%2Fb";
    QTest::newRow("question") << "how to?"
                              << "how to%3F";
    QTest::newRow("percent") << "100%"
                             << "100%25";
    QTest::newRow("reserved") << "a\\b:c*d\"e<f>g|h"
                              << "a%5Cb%3Ac%2Ad%22e%3Cf%3Eg%7Ch";
    QTest::newRow("control") << QString("a\tb") << "a%09b";
    QTest::newRow("trailing dot") << "name."
                                  << "name%2E";
    QTest::newRow("unicode kept") << "caf\u00e9"
                                  << "caf\u00e9";
}

void TestPlatform::pathComponents()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(platform::safeName(name), expected);
    TestEnv env;
    const QString child = platform::childPath(env.dataRoot() + "/Results", name, ".dat");
    QCOMPARE(QFileInfo(child).absolutePath(), QDir::cleanPath(env.dataRoot() + "/Results"));
}

namespace {

// The cut of long names as earlier versions made it (one character at a time), for names
// without lone surrogates: files stored under those names must still be found.
QString earlierLongName(const QString& name, const QString& encoded)
{
    if (encoded.toUtf8().size() <= 240)
        return encoded;
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
    QString cut = encoded;
    while (cut.toUtf8().size() > 240 - 13)
        cut.chop(1);
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut + u'~' + hash;
}

} // namespace

void TestPlatform::longAndOddNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("encodedWhole"); // the name encoded, before any cut; "" when odd
    const QString cjk = QString(300, QChar(0x4E2D));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(70);
    QTest::newRow("ascii 300") << QString(300, u'k') << QString(300, u'k');
    QTest::newRow("cjk 300") << cjk << cjk;
    QTest::newRow("emoji pairs") << emoji << emoji;
    QTest::newRow("one short of a pair") << QString(226, u'a') + emoji << QString(226, u'a') + emoji;
    QTest::newRow("escapes at the cut") << QString(100, u'/') << QString("%2F").repeated(100);
    QTest::newRow("cjk 10000") << QString(10000, QChar(0x4E2D)) << QString(10000, QChar(0x4E2D));
    QTest::newRow("exactly 240") << QString(80, QChar(0x4E2D)) << QString(80, QChar(0x4E2D));
    QTest::newRow("241 bytes") << QString(80, QChar(0x4E2D)) + u'x' << QString(80, QChar(0x4E2D)) + u'x';
    QString lone(200, QChar(0xD800));
    QTest::newRow("lone high surrogates") << lone << QString();
    QTest::newRow("lone low surrogates") << QString(90, QChar(0xDC00)) << QString();
    QTest::newRow("one lone surrogate") << QString("a") + QChar(0xDC00) + "b" << QString();
    QTest::newRow("high at the end") << QString(100, u'x') + QChar(0xD83D) << QString();
    QTest::newRow("dot") << "."
                         << "%2E";
    QTest::newRow("dot dot") << ".."
                             << "%2E%2E";
    QTest::newRow("dots and blanks") << QString(". . ").repeated(100) << QString();
}

void TestPlatform::longAndOddNames()
{
    QFETCH(QString, name);
    QFETCH(QString, encodedWhole);
    const QString safe = platform::safeName(name);
    QVERIFY(!safe.isEmpty());
    QVERIFY(!safe.contains(u'/'));
    QVERIFY(safe != "." && safe != "..");
    // The budget holds for the bytes the file system gets.
    QVERIFY2(QFile::encodeName(safe).size() <= 240,
             qPrintable(QString::number(QFile::encodeName(safe).size())));
    // No lone surrogate is left to be written differently than it was counted.
    QCOMPARE(QString::fromUtf8(safe.toUtf8()), safe);
    if (!encodedWhole.isEmpty())
        QCOMPARE(safe, earlierLongName(name, encodedWhole));
    TestEnv env;
    QDir().mkpath(env.dataRoot());
    const QString path = platform::childPath(env.dataRoot(), name, ".html");
    QVERIFY(!path.isEmpty());
    QCOMPARE(QFileInfo(path).absolutePath(), QDir::cleanPath(env.dataRoot()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    file.close();
    QCOMPARE(QDir(env.dataRoot()).entryList(QDir::Files).size(), 1);
}

void TestPlatform::atomicWriteKeepsOldFileOnFailure()
{
    TestEnv env;
    const QString file = env.path("keep/file.txt");
    QVERIFY(platform::writeFileAtomically(file, "old"));
    {
        // A file-size limit makes the write fail part-way, whatever our rights.
        testsupport::FileSizeLimit limit(16);
        QString error;
        QVERIFY(!platform::writeFileAtomically(file, QByteArray(4096, 'n'), &error));
        QVERIFY(!error.isEmpty());
    }
    QCOMPARE(TestEnv::readFile(file), QByteArray("old"));
    QCOMPARE(QDir(env.path("keep")).entryList(QDir::Files), QStringList{"file.txt"}); // no temporary left
    QVERIFY(platform::childPath(env.dataRoot(), "").isEmpty());
    QVERIFY(platform::safeName(QString(300, u'k')).toUtf8().size() <= 240);
    QVERIFY(platform::safeName(QString(300, u'k')) != platform::safeName(QString(301, u'k')));
}

void TestPlatform::plainFileWrites()
{
    TestEnv env;
    using Mode = platform::PlainFile::Mode;
    const QString path = env.path("plain/file.txt");
    platform::PlainFile file;
    // No folder is made here: the caller sees why the open failed and makes it.
    QVERIFY(!file.open(path, Mode::Replace));
    QCOMPARE(file.error(), ENOENT);
    QVERIFY(QDir().mkpath(env.path("plain")));
    TestEnv::writeFile(path, QByteArray(100, 'o'));

    // Replacing leaves nothing of a longer older file; the parts follow each other, the
    // empty ones adding nothing, a large one whole.
    const QByteArray large(3 * 1024 * 1024 + 7, 'L');
    QVERIFY(file.open(path, Mode::Replace));
    QVERIFY(file.write({"head ", "", large, "\r\n"}));
    QVERIFY(file.close());
    QCOMPARE(TestEnv::readFile(path), "head " + large + "\r\n");

    QVERIFY(file.open(path, Mode::Append));
    QVERIFY(file.write({"one"}));
    QVERIFY(file.write({"two", "three"}));
    platform::PlainFile moved = std::move(file);
    QVERIFY(!file.isOpen());
    QVERIFY(moved.write({"four"}));
    QVERIFY(moved.close());
    QCOMPARE(TestEnv::readFile(path), "head " + large + "\r\nonetwothreefour");

    // A write the system stops part-way is a failure, never an endless retry.
    {
        testsupport::FileSizeLimit limit(4096);
        QVERIFY(file.open(path, Mode::Replace));
        QVERIFY(!file.write({QByteArray(3000, 'a'), QByteArray(3000, 'b')}));
        QCOMPARE(file.error(), EFBIG);
    }
    QVERIFY(file.close());
    QCOMPARE(TestEnv::readFile(path), QByteArray(3000, 'a') + QByteArray(1096, 'b'));
    QVERIFY(!file.write({"closed"}));
    QVERIFY(!file.close());

    // A new file gets the rights any file the program makes gets.
    const mode_t mask = testsupport::processUmask();
    QVERIFY(file.open(env.path("plain/new.txt"), Mode::Append));
    QVERIFY(file.close());
    struct stat info
    {
    };
    QCOMPARE(::stat(QFile::encodeName(env.path("plain/new.txt")).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), int(0666 & ~mask));
}

// While open, the file has one descriptor, which a started program does not inherit; closing
// or destroying the object leaves none.
void TestPlatform::plainFileDescriptor()
{
    TestEnv env;
    const QString path = QFileInfo(env.dataRoot()).canonicalFilePath() + "/open.txt";
    const auto descriptors = [&path] {
        QStringList out;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (QFile::symLinkTarget(fds.filePath(fd)) == path)
                out << fd;
        }
        return out;
    };
    {
        platform::PlainFile file;
        QVERIFY(file.open(path, platform::PlainFile::Mode::Replace));
        const QStringList open = descriptors();
        QCOMPARE(open.size(), 1);
        const QByteArray info = TestEnv::readFile("/proc/self/fdinfo/" + open.first());
        const qsizetype at = info.indexOf("flags:");
        QVERIFY(at >= 0);
        const int flags = info.mid(at + 6, info.indexOf('\n', at) - at - 6).trimmed().toInt(nullptr, 8);
        QVERIFY(flags & O_CLOEXEC);
        // Opening again does not keep the first descriptor.
        QVERIFY(file.open(path, platform::PlainFile::Mode::Append));
        QCOMPARE(descriptors().size(), 1);
    }
    QCOMPARE(descriptors(), QStringList());
}

void TestPlatform::removeFileIfPresent_data()
{
    QTest::addColumn<QString>("setUp"); // what stands at "gone/file.txt"
    QTest::addColumn<bool>("removed");
    QTest::newRow("a file") << "file" << true;
    QTest::newRow("nothing") << "nothing" << true;
    QTest::newRow("no folder") << "no folder" << true;
    QTest::newRow("a file where the folder belongs") << "file as folder" << true;
    QTest::newRow("a folder") << "folder" << false;
}

void TestPlatform::removeFileIfPresent()
{
    QFETCH(QString, setUp);
    QFETCH(bool, removed);
    TestEnv env;
    const QString path = env.path("gone/file.txt");
    if (setUp == QLatin1String("file"))
        TestEnv::writeFile(path, "old");
    else if (setUp == QLatin1String("nothing"))
        QVERIFY(QDir().mkpath(env.path("gone")));
    else if (setUp == QLatin1String("file as folder"))
        TestEnv::writeFile(env.path("gone"), "a file");
    else if (setUp == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    QCOMPARE(platform::removeFileIfPresent(path), removed);
    QCOMPARE(QFileInfo(path).isFile(), false);
    QCOMPARE(QFileInfo(path).isDir(), setUp == QLatin1String("folder"));
}

// A damaged file still in use is copied beside itself, once per content; the file stays.
void TestPlatform::damagedFileCopies()
{
    TestEnv env;
    const auto at = [](int minute, int second) {
        platform::Clock::setNowForTest(QDateTime(QDate(2026, 12, 14), QTime(9, minute, second)));
    };
    at(30, 5);
    const QString folder = env.path("Projects/Shop");
    const QString file = folder + "/Keywords.dat";
    const QByteArray damaged("a;-1\r\n\0\0b;-1\r\n", 14);
    TestEnv::writeFile(file, damaged);
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString copy = folder + "/Keywords-damaged-2026-12-14-093005.dat";
    QCOMPARE(platform::copyDamagedFileAside(file), copy);
    QCOMPARE(TestEnv::readFile(copy), damaged);
    QCOMPARE(TestEnv::readFile(file), damaged);
    QCOMPARE(QFile::permissions(copy), QFile::permissions(file));

    // The same bytes again, later: the copy there is the answer.
    at(45, 0);
    QCOMPARE(platform::copyDamagedFileAside(file), copy);
    QCOMPARE(QDir(folder).entryList(QDir::Files),
             QStringList({"Keywords-damaged-2026-12-14-093005.dat", "Keywords.dat"}));

    // Other bytes get a copy of their own, numbered when its name is taken. A file that only
    // looks like a copy, or a copy of another file, is no copy of this one.
    const QByteArray changed = damaged + "c;-1\r\n";
    TestEnv::writeFile(file, changed);
    TestEnv::writeFile(folder + "/Keywords-damaged-notes.dat", changed);
    TestEnv::writeFile(folder + "/Other-damaged-2026-12-14-093005.dat", changed);
    at(30, 5);
    const QString second = folder + "/Keywords-damaged-2026-12-14-093005-2.dat";
    QCOMPARE(platform::copyDamagedFileAside(file), second);
    QCOMPARE(TestEnv::readFile(second), changed);
    QCOMPARE(TestEnv::readFile(copy), damaged);
    QCOMPARE(platform::copyDamagedFileAside(file), second);

    QCOMPARE(platform::copyDamagedFileAside(folder + "/missing.dat"), QString());
    QVERIFY(platform::isDamagedFileName("Local GET-damaged-2026-12-14-093005-2.dat"));
    QVERIFY(!platform::isDamagedFileName("Keywords-damaged-notes.dat"));
}

void TestPlatform::atomicWriteKeepsPermissions()
{
    TestEnv env;
    const QString file = env.path("modes/file.txt");
    QVERIFY(platform::writeFileAtomically(file, "one", nullptr,
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(platform::writeFileAtomically(file, "two"));
    QCOMPARE(QFile::permissions(file) & 0x0FFF, QFileDevice::ReadUser | QFileDevice::WriteUser);
    QCOMPARE(TestEnv::readFile(file), QByteArray("two"));
    // A link is followed: the file it names is replaced and the link stays.
    QVERIFY(QFile::link(file, env.path("modes/link.txt")));
    QVERIFY(platform::writeFileAtomically(env.path("modes/link.txt"), "three"));
    QVERIFY(QFileInfo(env.path("modes/link.txt")).isSymLink());
    QCOMPARE(TestEnv::readFile(file), QByteArray("three"));
}

void TestPlatform::iniEditMatchesSingleWrites_data()
{
    // Steps: "w section key value", "k section key" (remove key), "s section" (remove section).
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("new file") << QByteArray()
                              << QStringList{"w A k1 one", "w A k2 two", "w B x y", "w a K1 uno"};
    QTest::newRow("in place, comments kept")
        << QByteArray("; top\r\n[Sec]\r\nkey=old\r\n;key=comment\r\nother=1\r\n\r\n[Next]\r\nz=9\r\n")
        << QStringList{"w sec KEY new", "w Sec added 2", "w Next z 10", "w New n 1"};
    QTest::newRow("duplicates: first wins") << QByteArray("[S]\r\na=1\r\na=2\r\n[S]\r\nb=3\r\n")
                                            << QStringList{"w S a x", "w S b y", "k S a", "w S a z"};
    QTest::newRow("removals") << QByteArray("[S]\r\na=1\r\nb=2\r\n[T]\r\nc=3\r\n[S]\r\nd=4\r\n")
                              << QStringList{"k S b", "s S", "w S d 5", "k T missing", "s Missing"};
    QTest::newRow("blank lines before next section")
        << QByteArray("[S]\r\na=1\r\n\r\n\r\n[T]\r\n") << QStringList{"w S b 2", "w S c 3", "w T d 4"};
    QTest::newRow("lines before any section")
        << QByteArray("loose=1\r\n\r\n") << QStringList{"w S a 1", "w S b 2"};
}

void TestPlatform::iniEditMatchesSingleWrites()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, steps);
    TestEnv env;
    const QString one = env.path("one.ini");
    const QString batch = env.path("batch.ini");
    if (!before.isEmpty()) {
        TestEnv::writeFile(one, before);
        TestEnv::writeFile(batch, before);
    }
    platform::IniFile::clearCache();
    platform::IniFile::Edit edit(batch);
    for (const QString& step : steps) {
        const QStringList f = step.split(u' ');
        if (f[0] == "w") {
            QVERIFY(platform::IniFile::write(one, f[1], f[2], f[3]));
            QVERIFY(edit.write(f[1], f[2], f[3]));
        } else if (f[0] == "k") {
            QVERIFY(platform::IniFile::removeKey(one, f[1], f[2]));
            edit.removeKey(f[1], f[2]);
        } else {
            QVERIFY(platform::IniFile::removeSection(one, f[1]));
            edit.removeSection(f[1]);
        }
    }
    // Nothing reaches the file before the commit.
    QCOMPARE(QFileInfo::exists(batch) ? TestEnv::readFile(batch) : QByteArray(), before);
    QVERIFY(edit.commit());
    QCOMPARE(TestEnv::readFile(batch), TestEnv::readFile(one));
}

void TestPlatform::addressesWithoutLogin_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("logged");
    QTest::newRow("user and password") << "http://joe:secret@host/x?q=1"
                                       << "http://host/x?q=1";
    QTest::newRow("user only") << "https://joe@host:8080/"
                               << "https://host:8080/";
    QTest::newRow("at sign in the password") << "http://joe:p@ss@host/x?q=1"
                                             << "http://host/x?q=1";
    QTest::newRow("slash in the password") << "http://u:pa/ss@h/"
                                           << "http://h/";
    QTest::newRow("slash and at sign") << "http://u:p/a@s@h/x"
                                       << "http://h/x";
    QTest::newRow("no scheme") << "u:P@h/x"
                               << "h/x";
    QTest::newRow("two slashes, no scheme") << "//u:P@h/x"
                                            << "//h/x";
    QTest::newRow("one slash after the scheme") << "http:/u:P@h/x"
                                                << "http:/h/x";
    QTest::newRow("no slash after the scheme") << "http:u:P@h/x"
                                               << "h/x";
    QTest::newRow("blanks before") << "  http://u:P@h/"
                                   << "  http://h/";
    QTest::newRow("upper-case scheme") << "HTTPS://u:P@h"
                                       << "HTTPS://h";
    QTest::newRow("user before a path with at sign") << "http://u@h/p@q"
                                                     << "http://h/p@q";
    QTest::newRow("at sign in the query stays") << "http://host/x?mail=a@b"
                                                << "http://host/x?mail=a@b";
    QTest::newRow("at sign in the path stays") << "https://host/@name/post"
                                               << "https://host/@name/post";
    QTest::newRow("port then at sign in the path") << "http://host:8080/@name"
                                                   << "http://host:8080/@name";
    QTest::newRow("at sign in the fragment stays") << "http://host/#a@b"
                                                   << "http://host/#a@b";
    QTest::newRow("plain") << "http://host/"
                           << "http://host/";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("only an at sign") << "@"
                                     << "";
}

void TestPlatform::addressesWithoutLogin()
{
    QFETCH(QString, address);
    QFETCH(QString, logged);
    QCOMPARE(platform::withoutLogin(address), logged);
}

void TestPlatform::webAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no scheme") << "www.example.com/page"
                               << "http://www.example.com/page";
    QTest::newRow("https") << "https://example.com/a?b=c"
                           << "https://example.com/a?b=c";
    QTest::newRow("host and port") << "example.com:8080/x"
                                   << "http://example.com:8080/x";
    QTest::newRow("javascript refused") << "javascript:alert(1)"
                                        << "";
    QTest::newRow("file refused") << "file:///etc/passwd"
                                  << "";
    QTest::newRow("ftp refused") << "ftp://example.com/"
                                 << "";
    QTest::newRow("empty") << "  "
                           << "";
}

void TestPlatform::webAddresses()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(platform::normalizedWebAddress(address), expected);
    TestEnv env;
    QCOMPARE(platform::openWebAddress(address), !expected.isEmpty());
    QCOMPARE(env.desktop().urls, expected.isEmpty() ? QStringList() : QStringList{expected});
}

void TestPlatform::fileDialogFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // The program's own filters: keyword import and export, the page optimizer.
    QTest::newRow("keywords") << "Text files (*.txt)|*.txt|All Files (*.*)|*.*"
                              << QStringList{"Text files (*.txt)", "All Files (*)"};
    QTest::newRow("optimizer")
        << "HTML Files (*.html;*.htm)|*.htm;*.html|Text Files (*.txt)|*.txt|All Files (*.*)|*.*"
        << QStringList{"HTML Files (*.htm *.html)", "Text Files (*.txt)", "All Files (*)"};
    // The pattern part decides; the description's own list never shows beside it.
    QTest::newRow("description lists others") << "Text (*.txt)|*.log" << QStringList{"Text (*.log)"};
    QTest::newRow("description without a list") << "Text|*.txt;*.log" << QStringList{"Text (*.txt *.log)"};
    QTest::newRow("brackets that list no pattern")
        << "Reports (old)|*.htm" << QStringList{"Reports (old) (*.htm)"};
    QTest::newRow("blanks and empty patterns")
        << "Logs ( *.log ; *.txt )|*.log; ;*.txt" << QStringList{"Logs (*.log *.txt)"};
    QTest::newRow("description only") << "|*.txt" << QStringList{"(*.txt)"};
    QTest::newRow("last description without patterns") << "Text|*.txt|Other" << QStringList{"Text (*.txt)"};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestPlatform::fileDialogFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    const QStringList filters = platform::nameFilters(filter);
    QCOMPARE(filters, expected);
    // Each pair becomes one filter, so a chosen filter's number stays that of its pair.
    QCOMPARE(filters.size(), filter.split(u'|').size() / 2);
}

void TestPlatform::projectFileDates()
{
    QCOMPARE(platform::projectFileDate(QDate(2003, 3, 5)), QStringLiteral("March,05 2003"));
    QCOMPARE(platform::parseProjectFileDate("March,05 2003"), QDate(2003, 3, 5));
    QCOMPARE(platform::parseProjectFileDate("december,31 1999"), QDate(1999, 12, 31));
    QVERIFY(!platform::parseProjectFileDate("Marchy,05 2003").isValid());
    QVERIFY(!platform::parseProjectFileDate("").isValid());
    QCOMPARE(platform::fixedDate(QDate(2003, 3, 5), "mm/dd/yyyy"), QStringLiteral("03/05/2003"));
    QCOMPARE(platform::fixedDate(QDate(2003, 3, 5), "d mmm yyyy"), QStringLiteral("5 Mar 2003"));
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
