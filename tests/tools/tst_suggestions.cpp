/*
 * Tests SuggestionRequest and SuggestionParser. It checks how a keyword becomes the suggest URL,
 * how reply pages become rows, and what happens on an empty reply, on stop and on closeFetcher.
 * init starts a FakeSearchEngine and writes a test engine file with its port, so engine names lead
 * to that server. Results are recorded by RecordingWindow in place of the builder dialog. run
 * starts one request and waits until the window is told of completion.
 */
#include "foundation/Startup.h"
#include "support/FakeSearchEngine.h"
#include "support/ResultPages.h"
#include "support/TestEngines.h"
#include "support/TestEnv.h"
#include "tools/SuggestionParser.h"
#include "tools/SuggestionRequest.h"

#include <QSet>
#include <QTest>

using testsupport::FakeReply;
using testsupport::FakeSearchEngine;
using testsupport::TestEnv;
namespace engines = testsupport::engines;

namespace {

// Logged once for each phrase the window refuses as a repeat; parsesReplies counts it to check
// duplicate handling.
const QString kDuplicateLog = QStringLiteral(
    "clsKeywordBuilder_GetResult: This key is already associated with an element of this collection");

// The window side of a request, as the builder dialog offers it: rows keyed by phrase
// without regard to letter case.
struct RecordingWindow : SuggestionRequest::Window
{
    void setProgress(int value) override { progress.append(value); }
    void setStatusText(const QString& text) override { status.append(text); }
    // Case-folding makes "Used Cars" a repeat of "used cars"; a false return is what leads to the
    // duplicate log entry.
    bool addSuggestion(const QString& phrase, const QString& count) override
    {
        if (keys.contains(phrase.toCaseFolded()))
            return false;
        keys.insert(phrase.toCaseFolded());
        // Rows are kept as phrase|count so whole rows compare as strings.
        rows.append(phrase + u'|' + count);
        return true;
    }
    // true after a parsed reply and false on a connection error; stop and closeFetcher add
    // nothing.
    void downloadCompleted(bool replied) override { completed.append(replied); }

    QList<int> progress;
    QStringList status;
    QStringList rows;
    QSet<QString> keys;
    QList<bool> completed;
};

// One table row whose count and phrase cells carry the class markers the Suggest engine's parser
// looks for.
QByteArray row(const QByteArray& count, const QByteArray& phrase)
{
    return "<tr class=\"suggestion\"><td class=\"count\">" + count + "</td><td class=\"phrase\">" + phrase +
           "</td></tr>\n";
}

QByteArray block(const QByteArray& rows)
{
    // Wraps rows between the section start and end comments; rows after the end comment are not
    // read.
    return "<html><body>\n<!--suggestions-->\n" + rows + "<!--/suggestions-->\n</body></html>";
}

} // namespace

class TestSuggestions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void suggestUrl_data();
    void suggestUrl();
    void parsesReplies_data();
    void parsesReplies();
    void seedKeywordReachesTheService();
    void emptyReplyIsAConnectionError();
    void stopEndsTheFetchWithoutCompletion();
    void closedRequestCallsNothing();
    void emptyMarkersEndTheParse();

private:
    // Runs one request for keyword on engine and waits for its end.
    void run(RecordingWindow& window, const QString& keyword, const QString& engine = engines::Suggest);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FakeSearchEngine> m_server;
};

void TestSuggestions::init()
{
    m_env = std::make_unique<TestEnv>();
    m_server = std::make_unique<FakeSearchEngine>();
    // The engine file needs the server's port, so the server is started first.
    testsupport::writeTestEngineFile(m_server->port());
}

void TestSuggestions::cleanup()
{
    m_server.reset();
    m_env.reset();
}

// Only returns after downloadCompleted has been called once, so the request is never destroyed
// mid-fetch.
void TestSuggestions::run(RecordingWindow& window, const QString& keyword, const QString& engine)
{
    SuggestionRequest request;
    request.setWindow(&window);
    request.setEngineName(engine);
    request.setKeyword(keyword);
    QVERIFY(request.start());
    QTRY_COMPARE(window.completed.size(), 1);
}

void TestSuggestions::suggestUrl_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("query");
    // Blanks around the keyword are trimmed and each inner blank becomes +, so two blanks give ++.
    // The keyword's own + becomes %2B, &, = and # are percent-encoded, and fmt=html is appended.
    QTest::newRow("blanks around, one inside") << "  used cars "
                                               << "q=used+cars&fmt=html";
    QTest::newRow("two blanks inside") << "used  cars"
                                       << "q=used++cars&fmt=html";
    QTest::newRow("plus signs are the keyword's own") << "c++"
                                                      << "q=c%2B%2B&fmt=html";
    QTest::newRow("ampersand starts no parameter") << "a&b"
                                                   << "q=a%26b&fmt=html";
    QTest::newRow("hash and equals") << "x=1#y"
                                     << "q=x%3D1%23y&fmt=html";
    // Non-ASCII text is percent-encoded as UTF-8: ü becomes %C3%BC.
    QTest::newRow("non-ASCII as UTF-8") << QString::fromUtf8("über") << "q=%C3%BCber&fmt=html";
}

void TestSuggestions::suggestUrl()
{
    QFETCH(QString, keyword);
    QFETCH(QString, query);
    SuggestionRequest request;
    request.setEngineName(engines::Suggest);
    request.setKeyword(keyword);
    QCOMPARE(request.suggestUrl(), m_server->url("/suggest?" + query));
}

void TestSuggestions::parsesReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("duplicates"); // log entries for repeated phrases

    const QByteArray usedCars = row("120", "used cars");
    const QByteArray cheapCars = row("80", "cheap cars");
    QTest::newRow("two suggestions in page order")
        << block(usedCars + cheapCars) << QStringList{"used cars|120", "cheap cars|80"} << 0;
    QTest::newRow("no outer marker: the whole reply is read")
        << QByteArray("<html>" + usedCars + cheapCars + "</html>")
        << QStringList{"used cars|120", "cheap cars|80"} << 0;
    QTest::newRow("sections after the end marker are not read")
        << QByteArray(block(usedCars) + cheapCars) << QStringList{"used cars|120"} << 0;
    QTest::newRow("a repeated phrase is skipped, the rest read")
        << block(usedCars + row("99", "used cars") + cheapCars)
        << QStringList{"used cars|120", "cheap cars|80"} << 1;
    QTest::newRow("a repeat differing in letter case is a repeat")
        << block(usedCars + row("7", "Used Cars") + cheapCars)
        << QStringList{"used cars|120", "cheap cars|80"} << 1;
    // A row whose count is found but whose phrase markers are missing ends the parse, so cheap
    // cars after it is lost.
    QTest::newRow("a count without phrase markers ends the parse")
        << block(usedCars + "<tr class=\"suggestion\"><td class=\"count\">5</td><td>x</td></tr>\n" +
                 cheapCars)
        << QStringList{"used cars|120"} << 0;
    // A phrase placed before its count yields nothing at all, not even the well-formed row after
    // it.
    QTest::newRow("a phrase before its count is not found")
        << block("<tr class=\"suggestion\"><td class=\"phrase\">x</td><td class=\"count\">3</td></tr>\n" +
                 cheapCars)
        << QStringList{} << 0;
    // Tags and non-breaking space entities are removed, and line breaks and tabs vanish without
    // leaving a blank: red and cars join as redcars. An empty count cell stays empty.
    QTest::newRow("HTML, entities of blanks, line breaks and tabs are cleaned")
        << block(row("<b>1,200</b>&nbsp;", "<i>red</i>\r\n\tcars&nbsp;") +
                 row("<span></span>", "&nbsp;blue "))
        << QStringList{"redcars|1,200", "blue|"} << 0;
    // Both phrases clean to empty; the first becomes a row with an empty phrase and the second
    // counts as one repeat.
    QTest::newRow("an empty phrase is a row; a second one is a repeat")
        << block(row("5", "<b></b>") + row("6", "&nbsp;") + cheapCars) << QStringList{"|5", "cheap cars|80"}
        << 1;
    // References are decoded once: &amp;lt; becomes &lt; and not <, and &#x41;&#66; becomes AB.
    // &amp without its semicolon and an unknown &bogus; stay as written, and &#0; becomes the
    // replacement character. In counts a non-breaking space is dropped, so 1&#160;200 becomes
    // 1200.
    QTest::newRow("character references are read once")
        << block(row("1&#160;200", "caf\xc3\xa9 &amp; cr\xc3\xa8me") + row("2", "&lt;script&gt;x") +
                 row("3", "&amp;lt;b&amp;gt; &#x41;&#66;") + row("4", "tom &amp jerry &bogus; &#0;"))
        << QStringList{QString::fromUtf8("caf\xc3\xa9 & cr\xc3\xa8me|1200"), "<script>x|2", "&lt;b&gt; AB|3",
                       QString::fromUtf8("tom &amp jerry &bogus; \xef\xbf\xbd|4")}
        << 0;
    // Two words stay two: the keyword the row becomes is the one its page shows.
    QTest::newRow("a non-breaking space between words is a blank")
        << block(row("1&nbsp;200", "a&nbsp;b") + row("2", "used&#160;&#xA0;cars&nbsp;") +
                 row("3\xc2\xa0", "red\xc2\xa0shoes") + row("4", "&nbsp;\xc2\xa0x &amp;&nbsp;y\xc2\xa0"))
        << QStringList{"a b|1200", "used  cars|2", "red shoes|3", "x & y|4"} << 0;
    // All three clean to "a & b", so the second and third are two repeats.
    QTest::newRow("a reference and its character are one phrase")
        << block(row("1", "a &amp; b") + row("2", "a & b") + row("3", "a&#32;&amp;&#x20;b"))
        << QStringList{"a & b|1"} << 2;
    QTest::newRow("a reply without markers gives no rows")
        << QByteArray("<html><body>Service unavailable</body></html>") << QStringList{} << 0;
}

void TestSuggestions::parsesReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, rows);
    QFETCH(int, duplicates);
    m_server->route("/suggest", FakeReply::page(reply));

    RecordingWindow window;
    run(window, "cars");
    QCOMPARE(window.rows, rows);
    // Progress is reported as 1, 2, 3 and the status is set once, to RetrievingText.
    QCOMPARE(window.progress, (QList<int>{1, 2, 3}));
    QCOMPARE(window.status, QStringList{SuggestionRequest::RetrievingText});
    QCOMPARE(window.completed, QList<bool>{true});
    QCOMPARE(m_env->messages().shown.size(), 1);
    QCOMPARE(m_env->messages().shown[0].text, "Retrieving data completed.");
    // A successful parse ends with an information message box titled Keyword Builder.
    QCOMPARE(m_env->messages().shown[0].style, platform::mb::Information);
    QCOMPARE(m_env->messages().shown[0].title, "Keyword Builder");
    QCOMPARE(m_env->log().count(kDuplicateLog), duplicates);
}

void TestSuggestions::seedKeywordReachesTheService()
{
    m_server->route("/get/suggest", FakeReply::page(testsupport::suggestionPage({{"3", "c++ tutorial"}})));
    RecordingWindow window;
    run(window, " c++ & more ", engines::Get);
    QCOMPARE(m_server->lastRequest().path(), "/get/suggest");
    // The Get engine sends the keyword trimmed but with its + and & intact once the target is
    // decoded.
    QCOMPARE(testsupport::requestedKeyword(m_server->lastRequest().target, {}), "c++ & more");
    QCOMPARE(window.rows, QStringList{"c++ tutorial|3"});
}

void TestSuggestions::emptyReplyIsAConnectionError()
{
    m_server->route("/suggest", FakeReply::empty());
    RecordingWindow window;
    run(window, "cars");
    QCOMPARE(window.completed, QList<bool>{false});
    QVERIFY(window.rows.isEmpty());
    // An empty reply stops after the first progress step, reports false and shows a critical
    // message.
    QCOMPARE(window.progress, QList<int>{1});
    QCOMPARE(m_env->messages().shown.size(), 1);
    QCOMPARE(m_env->messages().shown[0].text, "Connection error. Please try again");
    QCOMPARE(m_env->messages().shown[0].style, platform::mb::Critical);
    QCOMPARE(m_env->messages().shown[0].title, "Keyword Builder");
}

void TestSuggestions::stopEndsTheFetchWithoutCompletion()
{
    m_server->route("/suggest", FakeReply::hang());
    RecordingWindow window;
    SuggestionRequest request;
    request.setWindow(&window);
    request.setEngineName(engines::Suggest);
    request.setKeyword("cars");
    QVERIFY(request.start());
    // The request must be held at the server before stop, so stop ends a fetch in flight.
    QTRY_COMPARE(m_server->hangingCount(), 1);
    QVERIFY(request.isRunning());
    QVERIFY(!request.disconnected());
    request.stop();
    QTRY_VERIFY(request.disconnected());
    QVERIFY(!request.isRunning());
    // 50 ms lets any late signal arrive before checking that none came.
    QTest::qWait(50);
    QVERIFY(window.completed.isEmpty());
    QVERIFY(m_env->messages().shown.isEmpty());
}

void TestSuggestions::closedRequestCallsNothing()
{
    m_server->route("/suggest", FakeReply::page(testsupport::suggestionPage({{"1", "cars"}})));
    // The 100 ms latency lets closeFetcher run before the reply, and the 200 ms wait lets the
    // reply arrive; nothing may reach the window.
    m_server->setLatency(100);
    RecordingWindow window;
    SuggestionRequest request;
    request.setWindow(&window);
    request.setEngineName(engines::Suggest);
    request.setKeyword("cars");
    QVERIFY(request.start());
    QTRY_COMPARE(m_server->requestCount(), 1);
    request.closeFetcher();
    QTest::qWait(200);
    QVERIFY(window.completed.isEmpty());
    QVERIFY(window.rows.isEmpty());
}

void TestSuggestions::emptyMarkersEndTheParse()
{
    // A hand-edited engine with no section end would find the same suggestion for ever.
    SuggestionMarkers markers;
    markers.sectionStart = "<tr>";
    markers.beginCount = "<c>";
    markers.endCount = "</c>";
    markers.beginPhrase = "<p>";
    markers.endPhrase = "</p>";
    // No section end is set here, and the parse returns no rows at all, not even the first.
    const QList<Suggestion> rows =
        SuggestionParser::parse(markers, "<tr><c>1</c><p>a</p><tr><c>2</c><p>b</p>");
    QVERIFY(rows.isEmpty());
}

// No widgets are needed, so a core application runs the tests.
QTEST_GUILESS_MAIN(TestSuggestions)
#include "tst_suggestions.moc"
