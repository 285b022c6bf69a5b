/*
 * Starts one headless Chromium per page file, all at once, then collects each one's printed DOM or
 * an error, keyed by the file path as given. A hand-written tag scanner turns a serialized DOM
 * into its opening tags with their attributes, its text outside tags and its title text, decoding
 * a few named entities. `problems` checks one such page against fixed sets of allowed names,
 * allows only web link and source schemes, and requires every relative link to reach a file beside
 * the page. Callers pass `dumpDom`'s dom to `parse`, then pass that result, with the same page
 * path, to `problems`.
 */
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <vector>

// Renders pages in headless Chromium (Debian's "chromium") and returns the DOM it built,
// as --dump-dom prints it. Each start takes seconds, so the pages of one call are
// rendered side by side; each start is bounded in time.
namespace headless {

inline QString chromium()
{
    // Empty when no program of that name is on the search path.
    return QStandardPaths::findExecutable(QStringLiteral("chromium"));
}

struct Rendered
{
    QString dom;
    QString error; // "" when the page rendered
};

inline QHash<QString, Rendered> dumpDom(const QStringList& files, int timeoutMs = 90000)
{
    QHash<QString, Rendered> out;
    const QString program = chromium();
    QTemporaryDir profiles;
    std::vector<std::unique_ptr<QProcess>> processes;
    // Each process gets its own profile folder, numbered by its index, so the instances running
    // side by side never share one; all of them go when `profiles` is deleted on return.
    for (int i = 0; i < files.size(); ++i) {
        auto process = std::make_unique<QProcess>();
        process->setProgram(program);
        process->setArguments({QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                               QStringLiteral("--disable-gpu"),
                               QStringLiteral("--user-data-dir=") + profiles.filePath(QString::number(i)),
                               QStringLiteral("--dump-dom"),
                               QUrl::fromLocalFile(QFileInfo(files.at(i)).absoluteFilePath()).toString()});
        process->start();
        processes.push_back(std::move(process));
    }
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < files.size(); ++i) {
        QProcess& process = *processes[size_t(i)];
        Rendered rendered;
        // One deadline counts from after all starts, and each page waits only for what is left,
        // but never less than 1000 ms: with timeoutMs 90000 and 89500 ms gone, the wait is 1000,
        // not 500.
        const int left = std::max(1000, timeoutMs - int(clock.elapsed()));
        if (!process.waitForStarted(left) || !process.waitForFinished(left)) {
            rendered.error = QStringLiteral("chromium did not finish: ") + process.errorString();
            // Waiting after the kill lets the process end before its QProcess is destroyed.
            process.kill();
            process.waitForFinished(5000);
        } else {
            rendered.dom = QString::fromUtf8(process.readAllStandardOutput());
            // A zero exit that printed nothing is also a failure; the DOM read is kept even when
            // an error is set.
            if (process.exitCode() != 0 || rendered.dom.isEmpty())
                rendered.error = QStringLiteral("chromium failed (%1)").arg(process.exitCode());
        }
        // Results are keyed by the path as passed, so a path listed twice keeps only its last
        // result.
        out.insert(files.at(i), rendered);
    }
    return out;
}

// One element of a serialized DOM.
struct Element
{
    QString name; // lower case
    QHash<QString, QString> attributes;
};

// What a serialized DOM holds: its elements in order and its text (entities decoded).
struct Dom
{
    QList<Element> elements;
    QString text;
    QString title;
};

inline QString decodeEntities(const QString& s)
{
    QString out = s;
    out.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    out.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    out.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    out.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    out.replace(QStringLiteral("&nbsp;"), QString(QChar(0xA0)));
    // `&amp;` is decoded last, so "&amp;lt;" becomes "&lt;" rather than "<".
    out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return out;
}

inline Dom parse(const QString& html)
{
    Dom dom;
    qsizetype i = 0;
    const qsizetype n = html.size();
    QString text;
    bool inTitle = false;
    // Characters outside tags go to the text, and also to the title while inside one. An
    // unterminated comment or tag consumes the rest of the input.
    while (i < n) {
        const QChar c = html.at(i);
        if (c != u'<') {
            text += c;
            if (inTitle)
                dom.title += c;
            ++i;
            continue;
        }
        if (html.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
            i = end < 0 ? n : end + 3;
            continue;
        }
        // Closing tags add no element; only one whose first five name letters are "title", in any
        // case, ends the title capture.
        if (i + 1 < n && html.at(i + 1) == u'/') {
            const qsizetype end = html.indexOf(u'>', i);
            if (html.mid(i + 2, 5).compare(QLatin1String("title"), Qt::CaseInsensitive) == 0)
                inTitle = false;
            i = end < 0 ? n : end + 1;
            continue;
        }
        ++i;
        Element element;
        while (i < n && (html.at(i).isLetterOrNumber()))
            element.name += html.at(i++).toLower();
        // Attributes: name, optionally = and a quoted or bare value.
        while (i < n && html.at(i) != u'>') {
            // Spaces and slashes between attributes are skipped, so "<br/>" yields a plain br
            // element.
            if (html.at(i).isSpace() || html.at(i) == u'/') {
                ++i;
                continue;
            }
            QString attribute;
            while (i < n && !html.at(i).isSpace() && html.at(i) != u'=' && html.at(i) != u'>')
                attribute += html.at(i++).toLower();
            QString value;
            if (i < n && html.at(i) == u'=') {
                ++i;
                // A quoted value runs to the matching quote and may hold spaces or '>'; a bare
                // value stops at a space or '>'.
                if (i < n && (html.at(i) == u'"' || html.at(i) == u'\'')) {
                    const QChar quote = html.at(i++);
                    const qsizetype end = html.indexOf(quote, i);
                    value = html.mid(i, (end < 0 ? n : end) - i);
                    i = end < 0 ? n : end + 1;
                } else {
                    while (i < n && !html.at(i).isSpace() && html.at(i) != u'>')
                        value += html.at(i++);
                }
            }
            // An attribute without '=' gets an empty value; a repeated attribute keeps its last
            // value.
            element.attributes.insert(attribute, decodeEntities(value));
        }
        // Steps past the '>'; at the end of input this leaves i past n, which ends the loop.
        ++i;
        // Title characters are collected from here until the closing tag, while still going into
        // the text as well.
        if (element.name == QLatin1String("title"))
            inTitle = true;
        dom.elements.append(element);
    }
    dom.text = decodeEntities(text);
    dom.title = decodeEntities(dom.title);
    return dom;
}

// Problems of a rendered report page: elements or attributes the reports never write, and
// relative links that do not lead to a file beside the page.
inline QStringList problems(const Dom& dom, const QString& pageFile)
{
    static const QSet<QString> elements = {"html", "head", "body", "title",  "meta", "table", "tbody", "tr",
                                           "td",   "th",   "font", "center", "h2",   "b",     "a",     "br",
                                           "img",  "p",    "hr",   "ol",     "li",   "i"};
    static const QSet<QString> attributes = {"bgcolor", "border", "cellpadding", "cellspacing", "width",
                                             "widht",   "face",   "size",        "color",       "align",
                                             "valign",  "href",   "src",         "name",        "charset"};
    QStringList found;
    // Relative links are resolved against the folder holding the page.
    const QDir folder = QFileInfo(pageFile).dir();
    for (const Element& e : dom.elements) {
        if (!elements.contains(e.name))
            found.append(QStringLiteral("element <%1>").arg(e.name));
        for (auto it = e.attributes.cbegin(); it != e.attributes.cend(); ++it) {
            if (!attributes.contains(it.key()))
                found.append(QStringLiteral("attribute %1 on <%2>").arg(it.key(), e.name));
        }
        if (e.attributes.contains(QStringLiteral("src"))) {
            // A relative src has no scheme and passes.
            const QString scheme = QUrl(e.attributes.value(QStringLiteral("src"))).scheme().toLower();
            if (!scheme.isEmpty() && scheme != QLatin1String("http") && scheme != QLatin1String("https"))
                found.append(QStringLiteral("src with scheme %1").arg(scheme));
        }
        if (e.name == QLatin1String("a") && e.attributes.contains(QStringLiteral("href"))) {
            const QString href = e.attributes.value(QStringLiteral("href"));
            const QString scheme = QUrl(href).scheme().toLower();
            // A link with a scheme is never checked as a file.
            if (!scheme.isEmpty()) {
                if (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                    scheme != QLatin1String("mailto"))
                    found.append(QStringLiteral("link with scheme %1").arg(scheme));
                continue;
            }
            // Empty and fragment-only links point into the page itself.
            if (href.isEmpty() || href.startsWith(u'#'))
                continue;
            // The fragment is dropped and percent escapes decoded: "a%20b.html#x" is looked for as
            // "a b.html". A folder of that name does not count, since it is not a file.
            const QString target = QUrl::fromPercentEncoding(href.section(u'#', 0, 0).toUtf8());
            if (!QFileInfo(folder.filePath(target)).isFile())
                found.append(QStringLiteral("link %1 leads nowhere").arg(href));
        }
    }
    return found;
}

} // namespace headless
