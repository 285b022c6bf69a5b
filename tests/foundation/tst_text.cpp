#include "foundation/HtmlText.h"
#include "foundation/UrlParts.h"
#include "support/TestEnv.h"

#include <QTest>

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
};

void TestText::plainText_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    const QString rule = "\r\n" + QString(50, '-') + "\r\n";
    QTest::newRow("no tags, line breaks normalised") << "a\r\n  b\n c  \r"
                                                     << "a\r\nb\r\nc";
    QTest::newRow("one line keeps its blanks") << "  x  "
                                               << "  x  ";
    QTest::newRow("unclosed tag keeps the rest") << "a <b c"
                                                 << "a b c";
    QTest::newRow("br lower case") << "one<br>two"
                                   << "one\r\ntwo";
    QTest::newRow("BR with attribute") << "one<BR class=x>two"
                                       << "one\r\ntwo";
    QTest::newRow("br with slash gives nothing") << "one<br/>two"
                                                 << "onetwo";
    QTest::newRow("paragraphs") << "<p>one</p><p>two</p>"
                                << "\r\n\r\none\r\n\r\ntwo";
    QTest::newRow("closing heading only") << "<h2>Head</h2>text"
                                          << "Head\r\n\r\ntext";
    QTest::newRow("rule") << "a<hr size=1>b"
                          << "a" + rule + "b";
    QTest::newRow("script text and entities stay") << "<script>x&amp;y</script>"
                                                   << "x&amp;y";
    QTest::newRow("first line keeps leading blanks") << "  a<br>   b"
                                                     << "  a\r\nb";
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
    QTest::newRow("first") << "a,b,c"
                           << "," << 1 << "a";
    QTest::newRow("middle") << "a,b,c"
                            << "," << 2 << "b";
    QTest::newRow("last") << "a,b,c"
                          << "," << 3 << "c";
    QTest::newRow("missing") << "a,b,c"
                             << "," << 4 << "";
    QTest::newRow("letter case ignored") << "aXbxc"
                                         << "x" << 3 << "c";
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
    QTest::newRow("file in folders") << "http://h.example/a/b/page.html"
                                     << "a/b/page.html"
                                     << "h.example/a/b";
    QTest::newRow("folder with slash") << "http://h.example/a/b/"
                                       << "a/b/"
                                       << "h.example/a/b";
    QTest::newRow("folder without slash") << "https://h.example/a/b"
                                          << "a/b"
                                          << "h.example/a/b";
    QTest::newRow("query on a folder-like name") << "http://h.example/search?q=1"
                                                 << "search?q=1"
                                                 << "h.example";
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
    QTest::newRow("name then content") << "<head><meta name=\"keywords\" content=\" a, b \"></head>"
                                       << "a, b"
                                       << ""
                                       << "";
    QTest::newRow("content then name") << "<meta content=\"a, b\" name=\"keywords\">"
                                       << "a, b"
                                       << ""
                                       << "";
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
    QTest::newRow("content mentioning keywords is no keywords tag")
        << "<meta name=\"author\" content=\"keywords expert\">"
        << ""
        << ""
        << "";
    QTest::newRow("meta without content changes nothing")
        << "<meta name=description content=d><meta name=keywords>"
        << ""
        << "d"
        << "";
    QTest::newRow("title in capitals keeps page case") << "<TITLE>My Page</TITLE>"
                                                       << ""
                                                       << ""
                                                       << "My Page";
    QTest::newRow("title with attributes is no title") << "<title lang=en>X</title>"
                                                       << ""
                                                       << ""
                                                       << "";
    QTest::newRow("graphic's end of title before the title")
        << "<body><svg><title id=a>Logo</title></svg><title>Real</title>"
        << ""
        << ""
        << "Real";
    QTest::newRow("no end of title") << "<title>Open"
                                     << ""
                                     << ""
                                     << "";
}

void TestText::metaTags()
{
    QFETCH(QString, html);
    QFETCH(QString, keywords);
    QFETCH(QString, description);
    QFETCH(QString, title);
    TestEnv env;
    QString k, d, t, b = "stale";
    HtmlText::readMetaTags(html, k, d, t, b);
    QCOMPARE(k, keywords);
    QCOMPARE(d, description);
    QCOMPARE(t, title);
    QVERIFY(env.messages().shown.isEmpty());
}

void TestText::bodyText_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("body");
    QTest::newRow("between tags only") << "pre<b>x</b>post"
                                       << "x";
    QTest::newRow("script and the text after it never count")
        << "<p>Hello <b>big</b> world<script>var s=\"<b>no</b>\";</script>after<i>end</i>"
        << "Hello big worldend";
    QTest::newRow("unclosed script skips only its opener") << "<p>a<script type=x>b<i>c</i>"
                                                           << "ac";
    QTest::newRow("title and option texts left out") << "<title>T</title><p>x<option>o</option>y<br>"
                                                     << "x";
    QTest::newRow("whitespace cleaned") << "<p>\r\n a\r\n\tb </p><br>"
                                        << "a  b";
}

void TestText::bodyText()
{
    QFETCH(QString, html);
    QFETCH(QString, body);
    QString k, d, t, b = "stale";
    HtmlText::readMetaTags(html, k, d, t, b);
    QCOMPARE(b, body);
}

QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
