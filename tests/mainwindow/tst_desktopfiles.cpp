/*
 * Checks the program's desktop integration: the desktop entry, checked both by
 * desktop-file-validate and by parsing its main group, the PNG and SVG icons in the source data
 * folder, the icon built into the program, the files a CMake install puts under a prefix, the
 * installed program finding its data after its prefix is moved, and the help page's structure and
 * coverage of menu commands. Every source data path is built on kData. Two tests start external
 * processes: cmake --install on ZO_BINARY_DIR, and then the installed program itself. Those tests
 * depend on that build folder holding an installable build.
 */
#include "mainwindow/AppIcon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// The source tree's data folder, fixed at compile time; each path below appends a part that starts
// with a slash.
const QString kData = QStringLiteral(ZO_SOURCE_DATA_DIR);

// Gives an empty array when the file cannot be opened, so a missing file fails later on its
// content checks, not here.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The "Key=value" lines of the desktop entry's main group.
QMap<QString, QString> desktopEntry()
{
    QMap<QString, QString> values;
    // Splits on '\n' only, so a trailing '\r' would stay in a value. The key is the text before
    // the first '=' and the value is everything after it: "Exec=a=b" gives "Exec" and "a=b". A
    // repeated key replaces the earlier one.
    const QStringList lines =
        QString::fromUtf8(readAll(kData + QStringLiteral("/zenthal-orvanta.desktop"))).split(u'\n');
    bool inMain = false;
    for (const QString& line : lines) {
        // Any group header switches the flag, so keys under other groups such as actions are
        // ignored.
        if (line.startsWith(u'['))
            inMain = line == QLatin1String("[Desktop Entry]");
        else if (inMain && line.contains(u'='))
            values.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    }
    return values;
}

// The help page's text with its markup removed.
QString helpPageText()
{
    // Joins the character data. Each start or end tag adds a space so that
    // "<b>Copy</b><i>Paste</i>" does not fuse into "CopyPaste". simplified() then folds whitespace
    // runs, so "Lookup\n   Selected" becomes "Lookup Selected" and still matches a caption. The
    // loop also ends at a parse error, returning the text read so far.
    QXmlStreamReader xml(readAll(kData + QStringLiteral("/zor40.html")));
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters())
            text += xml.text();
        else if (xml.isStartElement() || xml.isEndElement())
            text += u' ';
    }
    return text.simplified();
}

} // namespace

class TestDesktopFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void desktopEntryValidates();
    void desktopEntryStartsTheProgramWithItsIcon();
    void iconPictures_data();
    void iconPictures();
    void scalableIcon();
    void builtInIcon();
    void installPutsFilesWhereDesktopsLook();
    void installedCopyReadsItsOwnData();
    void helpPageIsWellFormedAndItsLinksLand();
    void helpPageDescribesEveryCommand_data();
    void helpPageDescribesEveryCommand();
};

void TestDesktopFiles::desktopEntryValidates()
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // A missing tool fails the test instead of skipping it.
    QVERIFY2(!validator.isEmpty(), "desktop-file-validate is missing: scripts/deps.sh installs it");
    QProcess process;
    process.start(validator, {kData + QStringLiteral("/zenthal-orvanta.desktop")});
    QVERIFY(process.waitForFinished(30000));
    // The validator's findings may go to either stream, so both are joined and the result doubles
    // as the failure message.
    const QByteArray output = process.readAllStandardOutput() + process.readAllStandardError();
    QVERIFY2(process.exitCode() == 0, output.constData());
    // Hints and warnings count too: the entry is meant to be clean.
    QVERIFY2(output.trimmed().isEmpty(), output.constData());
}

void TestDesktopFiles::desktopEntryStartsTheProgramWithItsIcon()
{
    const QMap<QString, QString> entry = desktopEntry();
    QCOMPARE(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    QCOMPARE(entry.value(QStringLiteral("Name")), QStringLiteral("Zenthal Orvanta"));
    QCOMPARE(entry.value(QStringLiteral("Exec")), QStringLiteral("zenthal-orvanta"));
    // The theme name of the icons installed under share/icons/hicolor.
    QCOMPARE(entry.value(QStringLiteral("Icon")), QStringLiteral("zenthal-orvanta"));
    // The icon name must also match the scalable picture in the source data.
    QVERIFY(QFileInfo::exists(kData + QStringLiteral("/icons/zenthal-orvanta.svg")));
}

void TestDesktopFiles::iconPictures_data()
{
    // One row per raster size; these are the two sizes installed under hicolor.
    QTest::addColumn<int>("size");
    QTest::newRow("48") << 48;
    QTest::newRow("256") << 256;
}

void TestDesktopFiles::iconPictures()
{
    QFETCH(int, size);
    // Both placeholders take the same argument: 48 gives "/icons/48x48/zenthal-orvanta.png".
    const QImage image(kData + QStringLiteral("/icons/%1x%1/zenthal-orvanta.png").arg(size));
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());
    // Transparent corners, a drawn middle.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    // The centre pixel, (24, 24) for size 48, must be fully opaque.
    QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
}

void TestDesktopFiles::scalableIcon()
{
    // Records only the first start element, the root. Reading on to the end lets hasError report
    // on the whole document's well-formedness.
    QXmlStreamReader xml(readAll(kData + QStringLiteral("/icons/zenthal-orvanta.svg")));
    QString rootName;
    QString viewBox;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && rootName.isEmpty()) {
            rootName = xml.name().toString();
            viewBox = xml.attributes().value(QStringLiteral("viewBox")).toString();
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(rootName, QStringLiteral("svg"));
    QCOMPARE(viewBox, QStringLiteral("0 0 256 256"));
}

void TestDesktopFiles::builtInIcon()
{
    // The icon is a resource of a static library: it must survive the link.
    const QIcon icon = appicon::icon();
    // The icon must offer both raster sizes, not just one scaled.
    QVERIFY(!icon.isNull());
    QVERIFY(icon.availableSizes().contains(QSize(48, 48)));
    QVERIFY(icon.availableSizes().contains(QSize(256, 256)));
    // The drawn 48 pixel picture must equal the installed 48x48 PNG pixel for pixel. Converting
    // both to ARGB32 compares pixels rather than the storage format each one was loaded in.
    const QImage drawn = appicon::pixmap(48).toImage();
    QCOMPARE(drawn.size(), QSize(48, 48));
    QCOMPARE(drawn.convertToFormat(QImage::Format_ARGB32),
             QImage(kData + QStringLiteral("/icons/48x48/zenthal-orvanta.png"))
                 .convertToFormat(QImage::Format_ARGB32));
}

void TestDesktopFiles::installPutsFilesWhereDesktopsLook()
{
    // The prefix is deleted when the test ends.
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    QProcess process;
    // ZO_CMAKE_COMMAND and ZO_BINARY_DIR are compile-time strings; the install gets two minutes.
    process.start(QStringLiteral(ZO_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(ZO_BINARY_DIR), QStringLiteral("--prefix"),
                   prefix.path()});
    QVERIFY(process.waitForFinished(120000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());

    const QDir root(prefix.path());
    // Paths are relative to the prefix; a failure names the missing one.
    for (const char* path :
         {"bin/zenthal-orvanta", "share/applications/zenthal-orvanta.desktop",
          "share/icons/hicolor/48x48/apps/zenthal-orvanta.png",
          "share/icons/hicolor/256x256/apps/zenthal-orvanta.png",
          "share/icons/hicolor/scalable/apps/zenthal-orvanta.svg", "share/zenthal-orvanta/zor40.html",
          "share/zenthal-orvanta/zoreng4.dat", "share/zenthal-orvanta/icons/keyword-found.png",
          "share/zenthal-orvanta/icons/keyword-not-found.png"})
        QVERIFY2(QFileInfo::exists(root.filePath(QString::fromLatin1(path))), path);
    // The program's icon not a second time among its own data files.
    QCOMPARE(QDir(root.filePath(QStringLiteral("share/zenthal-orvanta/icons")))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{"keyword-found.png", "keyword-not-found.png"}));
    // The desktop entry belongs only under share/applications.
    QVERIFY(
        !QFileInfo::exists(root.filePath(QStringLiteral("share/zenthal-orvanta/zenthal-orvanta.desktop"))));
}

// The installed copy, moved after the install and (where the system lets a test hide a
// folder) with the source tree's data hidden, reads its engine file, help page, templates
// and grid pictures from its own prefix.
void TestDesktopFiles::installedCopyReadsItsOwnData()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // The program is installed into "staged" and then renamed to "moved". The run therefore shows
    // the program finding its data from where it now sits, not from the prefix it was installed
    // with.
    const QString staged = root.filePath(QStringLiteral("staged"));
    QProcess install;
    install.start(
        QStringLiteral(ZO_CMAKE_COMMAND),
        {QStringLiteral("--install"), QStringLiteral(ZO_BINARY_DIR), QStringLiteral("--prefix"), staged});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
    const QString prefix = root.filePath(QStringLiteral("moved"));
    QVERIFY(QDir().rename(staged, prefix));
    const QString program = prefix + QStringLiteral("/bin/zenthal-orvanta");
    // An empty folder, bind-mounted over the source data folder below so the program cannot fall
    // back on it.
    const QString empty = root.filePath(QStringLiteral("empty"));
    QVERIFY(QDir().mkpath(empty));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed so the environment cannot point the program at a data folder. ZO_PRINT_DATA_FILES
    // makes it print the "key\tpath" lines parsed below. The offscreen platform needs no display.
    // The XDG folders keep its first-start copies inside the temporary root.
    env.remove(QStringLiteral("ZO_DATA_DIR"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ZO_PRINT_DATA_FILES"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("home/data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("home/config")));

    QString command = program;
    QStringList arguments;
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    // Probe: if "unshare -r -m true" exits 0, an unprivileged user and mount namespace can be made
    // here. -r maps the user to root inside, which allows the bind mount.
    if (!unshare.isEmpty() && QProcess::execute(unshare, {QStringLiteral("-r"), QStringLiteral("-m"),
                                                          QStringLiteral("true")}) == 0) {
        command = unshare;
        // In the sh script $0 is the empty folder, $1 the source data folder and $2 the program.
        // The script binds the empty folder over the data folder and checks that the data folder
        // now lists nothing before exec replaces the shell with the program. If either step fails,
        // the shell exits non-zero and the exit-code check below fails.
        arguments = {
            QStringLiteral("-r"),
            QStringLiteral("-m"),
            QStringLiteral("sh"),
            QStringLiteral("-c"),
            QStringLiteral("mount --bind \"$0\" \"$1\" && test -z \"$(ls -A \"$1\")\" && exec \"$2\""),
            empty,
            kData,
            program};
    } else {
        // Without a namespace the program runs directly, and only the printed paths show where it
        // read from.
        qWarning("no mount namespace here: the source tree's data stays visible, the paths are checked");
    }
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(command, arguments);
    QVERIFY(run.waitForFinished(120000));
    const QByteArray errors = run.readAllStandardError();
    // A crash or a non-zero exit fails the test, with stderr as the message.
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, errors.constData());

    QMap<QString, QString> files;
    // Key before the first tab, path after it; empty lines are skipped.
    for (const QString& line :
         QString::fromLocal8Bit(run.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        files.insert(line.section(u'\t', 0, 0), line.section(u'\t', 1));
    const QString data = prefix + QStringLiteral("/share/zenthal-orvanta/");
    const QMap<QString, QString> expected = {{"engines", "zoreng4.dat"},
                                             {"help", "zor40.html"},
                                             {"menutemplate", "menutemplate.html"},
                                             {"spreadsheettemplate", "report-template.json"},
                                             {"icon-found", "icons/keyword-found.png"},
                                             {"icon-not-found", "icons/keyword-not-found.png"}};
    // Keys compare as sorted lists, so an extra or a missing key fails.
    QCOMPARE(files.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // cleanPath folds a path built from the binary's folder, for example
        // ".../moved/bin/../share/zenthal-orvanta/zor40.html", into
        // ".../moved/share/zenthal-orvanta/zor40.html".
        QCOMPARE(QDir::cleanPath(files.value(it.key())), data + it.value());
        QVERIFY2(QFileInfo(data + it.value()).isFile(), qPrintable(it.value()));
    }
    // The reported icon paths must load as pictures, not just exist.
    QVERIFY(!QImage(files.value("icon-found")).isNull());
    QVERIFY(!QImage(files.value("icon-not-found")).isNull());
    // The first start copied the prefix's engine definitions into the config folder.
    const QByteArray copied =
        readAll(root.filePath(QStringLiteral("home/config/zenthal-orvanta/zoreng4.dat")));
    // Without this check two unreadable files would compare equal, since both read as empty.
    QVERIFY(!copied.isEmpty());
    QCOMPARE(copied, readAll(data + QStringLiteral("zoreng4.dat")));
}

void TestDesktopFiles::helpPageIsWellFormedAndItsLinksLand()
{
    // Ids are gathered from every element and in-page targets from each href that starts with '#';
    // links to other pages are not checked. readElementText reads the title through its end tag.
    QXmlStreamReader xml(readAll(kData + QStringLiteral("/zor40.html")));
    QSet<QString> ids;
    QStringList targets;
    QString title;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (attributes.hasAttribute(QStringLiteral("id")))
            ids.insert(attributes.value(QStringLiteral("id")).toString());
        const QString href = attributes.value(QStringLiteral("href")).toString();
        if (href.startsWith(u'#'))
            targets << href.mid(1);
        if (xml.name() == QLatin1String("title"))
            title = xml.readElementText();
    }
    // The message carries the line where parsing stopped.
    QVERIFY2(!xml.hasError(),
             qPrintable(QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString())));
    QCOMPARE(title, QStringLiteral("Zenthal Orvanta Help"));
    // Requires more than 10 in-page links, so a page that lost its anchors cannot pass the loop
    // below vacuously.
    QVERIFY(targets.size() > 10);
    for (const QString& target : targets)
        QVERIFY2(ids.contains(target), qPrintable(target));
}

void TestDesktopFiles::helpPageDescribesEveryCommand_data()
{
    // One row per caption, named by the caption itself.
    QTest::addColumn<QString>("caption");
    // Every command of the menus, the pop-up menus and the toolbar, as the program names it
    // (accelerator marks left out).
    const QStringList captions = {"New Project",
                                  "Edit Project",
                                  "Delete Project",
                                  "Update Engine Data File",
                                  "Configuration...",
                                  "Exit",
                                  "Add Keywords",
                                  "Delete Keywords",
                                  "Copy",
                                  "Paste",
                                  "Keyword Builder",
                                  "Export Keywords",
                                  "Show All Keywords",
                                  "Show Optimized Keywords",
                                  "Lookup Selected Keywords",
                                  "Lookup All Keywords",
                                  "Lookup All Keyword for All Engine",
                                  "Stop",
                                  "HTML Format",
                                  "Text Format",
                                  "Excel Format",
                                  "Send Report",
                                  "Optimizer",
                                  "Contents",
                                  "Support",
                                  "Zenthal Software on the Web",
                                  "About Zenthal Orvanta",
                                  "Show Position",
                                  "Go to Competitor Web Site",
                                  "Go to Engine",
                                  "Add KW",
                                  "Stats",
                                  "Tracking URLs",
                                  "Open"};
    for (const QString& caption : captions)
        QTest::newRow(qPrintable(caption)) << caption;
}

void TestDesktopFiles::helpPageDescribesEveryCommand()
{
    QFETCH(QString, caption);
    // Static, so the page is parsed once on the first row and reused for every later row.
    // contains() is case-sensitive.
    static const QString text = helpPageText();
    QVERIFY(text.contains(caption));
}

QTEST_MAIN(TestDesktopFiles)
#include "tst_desktopfiles.moc"
