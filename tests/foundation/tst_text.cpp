/*
 * Table-driven tests for the HTML text helpers. HtmlText::plainText turns markup into
 * CRLF-separated text, and HtmlText::field picks one delimited field. UrlParts splits an address
 * into a path and a folder. HtmlText::readMetaTags fills keywords, description, title and body
 * text through its out-parameters, and HtmlReferences decodes and escapes character references.
 * Each _data slot lists inputs with the exact expected string, and its partner slot makes one call
 * per row and compares. A timing test guards readMetaTags against slow handling of script openers
 * that never close.
 */
#include "foundation/HtmlReferences.h"
#include "foundation/HtmlText.h"
#include "foundation/UrlParts.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <limits>

using testsupport::TestEnv;

class TestText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plainText_data();
    void plainText();
    void field_data();
    void field();
    void addressParts_data();
    void addressParts();
    void metaTags_data();
    void metaTags();
    void bodyText_data();
    void bodyText();
    void unclosedScriptsReadLikePlainTags();
    void references_data();
    void references();
    void escapeThenDecodeGivesTheText_data();
    void escapeThenDecodeGivesTheText();
};

void TestText::plainText_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    // What an hr tag becomes: fifty dashes on a line of their own.
    const QString rule = "\r\n" + QString(50, '-') + "\r\n";
    // With more than one line, each line is trimmed and every line end becomes CRLF. The trailing
    // lone "\r" leaves no empty last line.
    QTest::newRow("no tags, line breaks normalised") << "a\r\n  b\n c  \r"
                                                     << "a\r\nb\r\nc";
    // A single line is returned untrimmed.
    QTest::newRow("one line keeps its blanks") << "  x  "
                                               << "  x  ";
    // A "<" with no ">" after it is dropped, but the text after it is kept.
    QTest::newRow("unclosed tag keeps the rest") << "a <b c"
                                                 << "a b c";
    QTest::newRow("br lower case") << "one<br>two"
                                   << "one\r\ntwo";
    QTest::newRow("BR with attribute") << "one<BR class=x>two"
                                       << "one\r\ntwo";
    // Only br with nothing or an attribute after the name counts as a break. "<br/>" is removed
    // like any other tag.
    QTest::newRow("br with slash gives nothing") << "one<br/>two"
                                                 << "onetwo";
    QTest::newRow("paragraphs") << "<p>one</p><p>two</p>"
                                << "\r\n\r\none\r\n\r\ntwo";
    // Only the closing heading tag gives the blank line; the opening one gives nothing.
    QTest::newRow("closing heading only") << "<h2>Head</h2>text"
                                          << "Head\r\n\r\ntext";
    QTest::newRow("rule") << "a<hr size=1>b"
                          << "a" + rule + "b";
    // plainText leaves script content and entities as written.
    QTest::newRow("script text and entities stay") << "<script>x&amp;y</script>"
                                                   << "x&amp;y";
    // Leading blanks are kept on the first line only.
    QTest::newRow("first line keeps leading blanks") << "  a<br>   b"
                                                     << "  a\r\nb";
    // Blanks before a break stay, but the trailing blanks of the last line go.
    QTest::newRow("blanks before a break stay") << "a  <br>b  "
                                                << "a  \r\nb";
    QTest::newRow("letter case kept") << "<B>Bold</b> Text"
                                      << "Bold Text";
}

void TestText::plainText()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(HtmlText::plainText(html), text);
}

void TestText::field_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("delim");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("field");
    // n counts from 1. A field past the last one gives an empty string.
    QTest::newRow("first") << "a,b,c"
                           << "," << 1 << "a";
    QTest::newRow("middle") << "a,b,c"
                            << "," << 2 << "b";
    QTest::newRow("last") << "a,b,c"
                          << "," << 3 << "c";
    QTest::newRow("missing") << "a,b,c"
                             << "," << 4 << "";
    // Delimiters match in either letter case: "X" and "x" both split here.
    QTest::newRow("letter case ignored") << "aXbxc"
                                         << "x" << 3 << "c";
    // With a two-character delimiter, the expected second field keeps one of its colons.
    QTest::newRow("long delimiter drops its first character only") << "a::b::c"
                                                                   << "::" << 2 << ":b";
}

void TestText::field()
{
    QFETCH(QString, s);
    QFETCH(QString, delim);
    QFETCH(int, n);
    QFETCH(QString, field);
    QCOMPARE(HtmlText::field(s, delim, n), field);
}

void TestText::addressParts_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    // path is everything after the host's slash. folder is the host plus the directories, with no
    // trailing slash.
    QTest::newRow("file in folders") << "http://h.example/a/b/page.html"
                                     << "a/b/page.html"
                                     << "h.example/a/b";
    QTest::newRow("folder with slash") << "http://h.example/a/b/"
                                       << "a/b/"
                                       << "h.example/a/b";
    // A last segment "b" with no slash still counts as a folder, unlike "page.html" or
    // "search?q=1".
    QTest::newRow("folder without slash") << "https://h.example/a/b"
                                          << "a/b"
                                          << "h.example/a/b";
    QTest::newRow("query on a folder-like name") << "http://h.example/search?q=1"
                                                 << "search?q=1"
                                                 << "h.example";
    // Slashes inside the query do not add folders: the folder stops before "list".
    QTest::newRow("query with slashes") << "http://h.example/a/list?u=/x/y"
                                        << "a/list?u=/x/y"
                                        << "h.example/a";
    QTest::newRow("host only") << "http://h.example"
                               << ""
                               << "h.example";
    QTest::newRow("host and slash") << "http://h.example/"
                                    << ""
                                    << "h.example";
    QTest::newRow("no scheme") << "h.example/dir/x.htm"
                               << "dir/x.htm"
                               << "h.example/dir";
}

void TestText::addressParts()
{
    QFETCH(QString, url);
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QCOMPARE(UrlParts::path(url), path);
    QCOMPARE(UrlParts::folder(url), folder);
}

void TestText::metaTags_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("title");
    // Keywords come from a name="keywords" meta tag. The content is trimmed of its surrounding
    // blanks.
    QTest::newRow("name then content") << "<head><meta name=\"keywords\" content=\" a, b \"></head>"
                                       << "a, b"
                                       << ""
                                       << "";
    QTest::newRow("content then name") << "<meta content=\"a, b\" name=\"keywords\">"
                                       << "a, b"
                                       << ""
                                       << "";
    // Attribute names and values match in any letter case, and single quotes let a double quote
    // stand in the content.
    QTest::newRow("single quotes, capitals") << "<META NAME='Description' CONTENT='It\"s nice'/>"
                                             << ""
                                             << "It\"s nice"
                                             << "";
    QTest::newRow("unquoted") << "<meta name=keywords content=shoes>"
                              << "shoes"
                              << ""
                              << "";
    QTest::newRow("both") << "<meta name=description content=\"d\"><meta name=keywords content=\"k\">"
                          << "k"
                          << "d"
                          << "";
    // Only the name attribute selects the field; the word in the content does not.
    QTest::newRow("content mentioning keywords is no keywords tag")
        << "<meta name=\"author\" content=\"keywords expert\">"
        << ""
        << ""
        << "";
    // A later meta tag without content leaves the fields as they were, so keywords stays empty and
    // description keeps "d".
    QTest::newRow("meta without content changes nothing")
        << "<meta name=description content=d><meta name=keywords>"
        << ""
        << "d"
        << "";
    // The tag matches in capitals, but the title text keeps its own case.
    QTest::newRow("title in capitals keeps page case") << "<TITLE>My Page</TITLE>"
                                                       << ""
                                                       << ""
                                                       << "My Page";
    // Only a bare "<title>" opener starts a title, so a title tag with attributes gives nothing.
    QTest::newRow("title with attributes is no title") << "<title lang=en>X</title>"
                                                       << ""
                                                       << ""
                                                       << "";
    // The title's end is sought after the bare opener, so the earlier graphic's end tag does not
    // cut it.
    QTest::newRow("graphic's end of title before the title")
        << "<body><svg><title id=a>Logo</title></svg><title>Real</title>"
        << ""
        << ""
        << "Real";
    QTest::newRow("no end of title") << "<title>Open"
                                     << ""
                                     << ""
                                     << "";
    // References are decoded in all three fields, for named, decimal and hex forms alike.
    QTest::newRow("references read as characters")
        << "<title>Caf&eacute; &ndash; Tom &amp; Jerry</title>"
           "<meta name=\"description\" content=\"Mots cl&#233;s gr&#xE2;ce &#224; vous\">"
           "<meta name=\"keywords\" content=\"caf&eacute;, &lt;b&gt;\">"
        << QString::fromUtf8("caf\u00e9, <b>") << QString::fromUtf8("Mots cl\u00e9s gr\u00e2ce \u00e0 vous")
        << QString::fromUtf8("Caf\u00e9 \u2013 Tom & Jerry");
}

void TestText::metaTags()
{
    QFETCH(QString, html);
    QFETCH(QString, keywords);
    QFETCH(QString, description);
    QFETCH(QString, title);
    TestEnv env;
    // b starts out non-empty. bodyText checks that it is replaced rather than appended to.
    QString k, d, t, b = "stale";
    HtmlText::readMetaTags(html, k, d, t, b);
    QCOMPARE(k, keywords);
    QCOMPARE(d, description);
    QCOMPARE(t, title);
    // Parsing meta tags must never show a message box.
    QVERIFY(env.messages().shown.isEmpty());
}

void TestText::bodyText_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("body");
    // Only text lying between two tags counts, so "pre" and "post" are left out.
    QTest::newRow("between tags only") << "pre<b>x</b>post"
                                       << "x";
    // Script content is skipped, and so is the text run right after the closing script tag.
    QTest::newRow("script and the text after it never count")
        << "<p>Hello <b>big</b> world<script>var s=\"<b>no</b>\";</script>after<i>end</i>"
        << "Hello big worldend";
    // An unclosed opener skips only the text up to the next tag, so "b" is lost but "c" is kept.
    QTest::newRow("unclosed script skips only its opener") << "<p>a<script type=x>b<i>c</i>"
                                                           << "ac";
    QTest::newRow("closed script, then unclosed ones")
        << "<p>a<script>x</script>b<script c>d<script>e<i>f</i>"
        << "af";
    // Title and option text are left out, as is "y" right after the option's end tag.
    QTest::newRow("title and option texts left out") << "<title>T</title><p>x<option>o</option>y<br>"
                                                     << "x";
    // The CRLF pair becomes one blank and the tab another. The ends are trimmed, which gives the
    // two blanks in "a  b".
    QTest::newRow("whitespace cleaned") << "<p>\r\n a\r\n\tb </p><br>"
                                        << "a  b";
    // Decoded once: a page that shows "&lt;" as text gives "&lt;", and "&nbsp;" stays a blank.
    QTest::newRow("references decoded once")
        << "<p>&lt;b&gt; &amp;lt; caf&eacute;&nbsp;cr&egrave;me&#10;end</p>"
        << QString::fromUtf8("<b> &lt; caf\u00e9\u00a0cr\u00e8me end");
}

void TestText::bodyText()
{
    QFETCH(QString, html);
    QFETCH(QString, body);
    QString k, d, t, b = "stale";
    HtmlText::readMetaTags(html, k, d, t, b);
    QCOMPARE(b, body);
}

// Each "<script" opener without an end must not cost a search of the rest of the page: such a
// page is read in the time of a page of plain tags of the same size (it was thousands of times
// slower).
void TestText::unclosedScriptsReadLikePlainTags()
{
    // About 256K characters, so a search of the rest of the page for each opener would show
    // clearly.
    constexpr qsizetype size = 256 * 1024;
    const auto pageOf = [](const QString& unit) {
        QString page;
        while (page.size() < size)
            page += unit;
        return page;
    };
    // The fastest of several runs keeps scheduler noise from skewing the ratio.
    const auto fastestRead = [](const QString& html, int runs) {
        qint64 best = std::numeric_limits<qint64>::max();
        for (int i = 0; i < runs; ++i) {
            QString k, d, t, b;
            QElapsedTimer timer;
            timer.start();
            HtmlText::readMetaTags(html, k, d, t, b);
            best = std::min(best, timer.nsecsElapsed());
        }
        return best;
    };
    const qint64 plain = fastestRead(pageOf(QStringLiteral("<b>word</b> ")), 5);
    const qint64 scripts = fastestRead(pageOf(QStringLiteral("<script ")), 3);
    // Allows the script page up to twenty times the plain time. max() with 1 keeps the bound above
    // zero if the plain page measures 0 ns.
    QVERIFY2(scripts < 20 * std::max<qint64>(plain, 1),
             qPrintable(QStringLiteral("plain tags %1 us, unclosed scripts %2 us")
                            .arg(plain / 1000)
                            .arg(scripts / 1000)));
}

void TestText::references_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");
    QTest::addColumn<QString>("inLine"); // decodeInLine's result where it differs

    // Builds from UTF-16 literals so that characters outside the basic plane, such as the emoji,
    // survive.
    const auto u = [](const char16_t* s) { return QString::fromUtf16(s); };
    QTest::newRow("named") << "cl&eacute;s &laquo;x&raquo; a&nbsp;b &hellip;&rsquo;&apos;"
                           << u(u"cl\u00e9s \u00abx\u00bb a\u00a0b \u2026\u2019'") << "";
    QTest::newRow("markup names") << "&lt;b&gt; &quot;q&quot; &amp;"
                                  << "<b> \"q\" &"
                                  << "";
    QTest::newRow("names from every group")
        << "&Omega;&omega;&sigmaf;&ndash;&mdash;&euro;&trade;&spades;&yuml;"
        << u(u"\u03a9\u03c9\u03c2\u2013\u2014\u20ac\u2122\u2660\u00ff") << "";
    // Entity names are case-sensitive, and a name matching in no case is left as written.
    QTest::newRow("letter case counts") << "&Eacute;&eacute;&EACUTE;" << u(u"\u00c9\u00e9&EACUTE;") << "";
    QTest::newRow("decimal and hex") << "cl&#233;s gr&#xE2;ce &#X00e0; &#128512;"
                                     << u(u"cl\u00e9s gr\u00e2ce \u00e0 \U0001F600") << "";
    // A numeric reference ends at the first non-digit, with no semicolon needed.
    QTest::newRow("numeric without ;") << "&#233x &#xe9-" << u(u"\u00e9x \u00e9-") << "";
    // Code points 128 to 159 map through the Windows-1252 table. 0x81, which that table leaves
    // undefined, stays as it is.
    QTest::newRow("128 to 159 as Windows-1252")
        << "&#150;&#x93;&#x81;&#128;" << u(u"\u2013\u201c\u0081\u20ac") << "";
    // Zero, a surrogate, a value past U+10FFFF, and a number too large for any integer each give
    // U+FFFD.
    QTest::newRow("no character") << "&#0;&#xD800;&#x110000;&#99999999999999999999;"
                                  << u(u"\ufffd\ufffd\ufffd\ufffd") << "";
    // Named references need their semicolon. Anything unknown or incomplete is copied unchanged.
    QTest::newRow("unknown or unfinished left as written") << "&foo; &amp &# &#x; & x &eacute &;"
                                                           << "&foo; &amp &# &#x; & x &eacute &;"
                                                           << "";
    // Decoding is a single pass, and its output is not scanned again.
    QTest::newRow("once, never twice") << "&amp;lt; &amp;#233; &#38;amp;"
                                       << "&lt; &#233; &amp;"
                                       << "";
    // decodeInLine turns decoded line breaks and tabs into blanks, but a literal "\n" in the input
    // stays.
    QTest::newRow("white space from references") << "a&#10;b&#x0D;c&#9;d\ne"
                                                 << "a\nb\rc\td\ne"
                                                 << "a b c d\ne";
}

void TestText::references()
{
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QFETCH(QString, inLine);
    QCOMPARE(HtmlReferences::decode(text), decoded);
    QCOMPARE(HtmlReferences::decodeInLine(text), inLine.isEmpty() ? decoded : inLine);
}

void TestText::escapeThenDecodeGivesTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    // Escaping covers <, >, ", & and the apostrophe, which becomes "&#39;".
    QTest::newRow("markup") << "<a href=\"x\">R&D's</a>"
                            << "&lt;a href=&quot;x&quot;&gt;R&amp;D&#39;s&lt;/a&gt;";
    QTest::newRow("a reference as text") << "&#233; &amp;"
                                         << "&amp;#233; &amp;amp;";
    // Other characters pass through escape unchanged.
    QTest::newRow("characters stay") << QString::fromUtf8("cl\u00e9s \u2013")
                                     << QString::fromUtf8("cl\u00e9s \u2013");
}

void TestText::escapeThenDecodeGivesTheText()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(HtmlReferences::escape(text), escaped);
    // Decoding the escaped text must give back the original exactly.
    QCOMPARE(HtmlReferences::decode(escaped), text);
}

QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
