/*
 * Starts the program and extracts page data. Main sets the global paths, checks the data folder,
 * trims and heads the error log, installs the engine data file, loads the dealer settings and then
 * shows the splash screen. On failure it logs the cause, undoes the splash screen and cursor and
 * reports failure. retrieveMetaTag walks an HTML page once, taking the keywords and description
 * from its meta tags along with the visible text and the title.
 */
#include "foundation/modStartUp.h"

#include "foundation/clsRegister.h"
#include "foundation/modCommon.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/UiServices.h"
#include "platform/VbError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <exception>

namespace modStartUp {

// These stay empty until InitGlobals runs, so anything that reads them must come after Main has
// started.
QString PreferenceKeyPath;
QString EngineKeyPath;
QString EngineDataFile;
bool FirstRun = false;
bool NewLookupFlag = false;
// Set by Main only after the settings have been read; it stays null if Main fails before that
// point.
std::shared_ptr<clsRegister> RegisterObject;

Version AppVersion()
{
    // The three parts come from the build's version macros; VersionText prints them unpadded, for
    // example "1.2.3".
    return {ZO_VERSION_MAJOR, ZO_VERSION_MINOR, ZO_VERSION_PATCH};
}

QString VersionText()
{
    const Version v = AppVersion();
    return QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.revision);
}

void InitGlobals()
{
    PreferenceKeyPath = RegistryBase + QStringLiteral("\\Preference");
    EngineKeyPath = RegistryBase + QStringLiteral("\\Engine");
    // GetWindowsDir ends in "/", so the file name is simply appended.
    EngineDataFile = modCommon::GetWindowsDir() + EngineDataFileName;
}

void TrimErrorLog()
{
    const QString path = platform::resolveCaseInsensitive(platform::dataRoot(), QStringLiteral("Error.log"));
    const QFileInfo info(path);
    // A log over 32000 bytes is deleted rather than cut down. The open handle is closed first, so
    // the next WriteErrorLog creates a new file instead of writing to the removed one.
    if (info.exists() && info.size() > 32000) {
        modCommon::CloseErrorLog();
        QFile::remove(path);
    }
}

QString RunHeader()
{
    return RunHeader(AppVersion(), platform::Clock::now());
}

QString RunHeader(const Version& v, const QDateTime& now)
{
    // The revision is padded to two digits: version 1.2.3 gives "Version: 1.2.03". A line of 36
    // dashes closes the header.
    const QString revision = QStringLiteral("%1").arg(v.revision, 2, 10, QLatin1Char('0'));
    return QStringLiteral("\r\n%1 - Version: %2.%3.%4\r\n Time: %5\r\n%6")
        .arg(AppTitle)
        .arg(v.major)
        .arg(v.minor)
        .arg(revision, platform::generalDate(now), QString(36, u'-'));
}

namespace {

using Attribute = QPair<QString, QString>; // name (lower case), value

bool isSpace(QChar c)
{
    return c.isSpace();
}

// The tag's name and attributes, from the text between "<" and ">".
QString parseTag(QStringView tag, QList<Attribute>& attributes)
{
    qsizetype i = 0;
    const qsizetype n = tag.size();
    // The tag name runs up to the first blank or "/" and is lower-cased, so "META/" and "meta "
    // both give "meta".
    while (i < n && !isSpace(tag[i]) && tag[i] != u'/')
        ++i;
    const QString name = tag.left(i).toString().toLower();
    while (i < n) {
        while (i < n && (isSpace(tag[i]) || tag[i] == u'/'))
            ++i;
        const qsizetype nameStart = i;
        while (i < n && !isSpace(tag[i]) && tag[i] != u'=' && tag[i] != u'/')
            ++i;
        const QString attrName = tag.mid(nameStart, i - nameStart).toString().toLower();
        qsizetype j = i;
        while (j < n && isSpace(tag[j]))
            ++j;
        QString value;
        if (j < n && tag[j] == u'=') {
            ++j;
            while (j < n && isSpace(tag[j]))
                ++j;
            if (j < n && (tag[j] == u'"' || tag[j] == u'\'')) {
                const QChar quote = tag[j];
                // A quote that is never closed takes the value to the end of the tag.
                const qsizetype end = tag.indexOf(quote, j + 1);
                const qsizetype stop = end < 0 ? n : end;
                value = tag.mid(j + 1, stop - j - 1).toString();
                j = end < 0 ? n : end + 1;
            } else {
                const qsizetype start = j;
                // An unquoted value runs to the next blank, so "/" and ">" characters inside it
                // are kept.
                while (j < n && !isSpace(tag[j]))
                    ++j;
                value = tag.mid(start, j - start).toString();
            }
            i = j;
        } else if (attrName.isEmpty()) {
            ++i; // a stray character such as "="
        }
        if (!attrName.isEmpty())
            attributes.append({attrName, value});
    }
    return name;
}

// A meta tag whose name (or other naming attribute) says keywords or description: fills
// the matching text from its content. The content itself never decides which one it is.
void readMeta(QStringView tag, QString& sKeywords, QString& sDescription)
{
    QList<Attribute> attributes;
    // Any tag whose name is not "meta" is ignored, even if its text contains "meta".
    if (parseTag(tag, attributes) != u"meta")
        return;
    const QString* content = nullptr;
    bool keywords = false;
    bool description = false;
    // Only the first content attribute counts. Any other attribute whose value contains "keywords"
    // or "description", such as name or http-equiv, decides which output is set. If both appear,
    // keywords wins.
    for (const Attribute& a : attributes) {
        if (a.first == u"content") {
            if (!content)
                content = &a.second;
            continue;
        }
        keywords = keywords || a.second.contains(QLatin1String("keywords"), Qt::CaseInsensitive);
        description = description || a.second.contains(QLatin1String("description"), Qt::CaseInsensitive);
    }
    if (!content)
        return;
    // Outputs are assigned only when a match is found; otherwise the caller's earlier values stay.
    if (keywords)
        sKeywords = content->trimmed();
    else if (description)
        sDescription = content->trimmed();
}

bool containsNoCase(QStringView s, QLatin1String what)
{
    return s.contains(what, Qt::CaseInsensitive);
}

} // namespace

void retrieveMetaTag(const QString& sHTML, QString& sKeywords, QString& sDescription, QString& sTitle,
                     QString& sBody)
{
    // Only sBody is cleared here; sKeywords, sDescription and sTitle keep their earlier values
    // when the page has no match.
    sBody.clear();
    try {
        const QStringView t(sHTML);
        QString body;
        qsizetype p = t.indexOf(u'<');
        while (p >= 0) {
            // Checks the six characters after "<" without regard to case, so "<SCRIPT" is skipped
            // as well.
            if (t.mid(p + 1, 6).compare(QLatin1String("script"), Qt::CaseInsensitive) == 0) {
                const qsizetype end = t.indexOf(QLatin1String("</script>"), p + 7, Qt::CaseInsensitive);
                // Without an end the opener alone is skipped.
                const qsizetype next = end < 0 ? p + 8 : end + 9;
                p = next < t.size() ? t.indexOf(u'<', next) : -1;
                continue;
            }
            const qsizetype close = t.indexOf(u'>', p + 1);
            if (close < 0)
                break;
            const QStringView tag = t.mid(p + 1, close - p - 1);
            if (containsNoCase(tag, QLatin1String("meta")))
                readMeta(tag, sKeywords, sDescription);
            p = t.indexOf(u'<', close + 1);
            // Text that follows a tag containing "option" or "title" anywhere, closing tags
            // included, is left out of the body. Text before the first tag and after the last one
            // is never collected.
            if (p >= 0 && !containsNoCase(tag, QLatin1String("option")) &&
                !containsNoCase(tag, QLatin1String("title")))
                body += t.mid(close + 1, p - close - 1);
        }
        // Line breaks and tabs become blanks and non-breaking spaces are removed before the ends
        // are trimmed.
        sBody = modCommon::CleanWhitespace(body).trimmed();

        // The end of the title is looked for only after its start: inline graphics often
        // carry a "</title>" of their own earlier in the page.
        const qsizetype open = t.indexOf(QLatin1String("<title>"), 0, Qt::CaseInsensitive);
        // Only a bare "<title>", in any letter case, is found; a title tag with attributes gives
        // no title.
        if (open >= 0) {
            const qsizetype from = open + 7;
            const qsizetype end = t.indexOf(QLatin1String("</title>"), from, Qt::CaseInsensitive);
            if (end >= 0)
                sTitle = t.mid(from, end - from).toString();
        }
    } catch (const std::exception&) {
        platform::MsgBox(QStringLiteral("Module: retrieveMetaTag\r\n") +
                             platform::errorDescription(platform::err::InvalidCall),
                         platform::mb::OkOnly | platform::mb::Information, QStringLiteral("Error"));
    }
}

bool InstallEngineDataFile()
{
    // An existing file is never replaced, so any changes the user has made to it survive.
    if (QFileInfo::exists(EngineDataFile))
        return true;
    const QString source = QDir(platform::installedDataDir()).filePath(EngineDataFileName);
    QFile in(source);
    QString error;
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString() + QStringLiteral(" (") + source + QStringLiteral(")");
    } else if (platform::writeFileAtomically(EngineDataFile, in.readAll(), &error)) {
        return true;
    }
    modCommon::WriteErrorLog(QStringLiteral("modStartUp_InstallEngineDataFile error:  ") + error);
    return false;
}

int Main()
{
    try {
        // Must come first, because InstallEngineDataFile needs EngineDataFile and later lookups
        // need the registry paths.
        InitGlobals();
        // Without its folder the program could keep no project or result.
        if (!QFileInfo(platform::dataRoot()).isDir())
            throw platform::VbError(platform::err::PathNotFound);
        // Trimming comes before the header, so after a trim the header opens the new log.
        TrimErrorLog();
        modCommon::WriteErrorLog(RunHeader());
        // A failed install has already been logged, and start-up goes on without the file.
        InstallEngineDataFile();
        RegisterObject = std::make_shared<clsRegister>();
        RegisterObject->GetSettings();

        platform::ui::splash().show();
        QCoreApplication::processEvents();
        platform::SetBusyCursor(true);
        // On success the splash screen stays shown and the busy cursor stays on.
        return 0;
    } catch (const platform::VbError& e) {
        modCommon::WriteErrorLog(QStringLiteral("modStartUp_Main error:  ") + e.description());
    } catch (const std::exception&) {
        modCommon::WriteErrorLog(QStringLiteral("modStartUp_Main error:  ") +
                                 platform::errorDescription(platform::err::InvalidCall));
    }
    // Runs only after a failure; both are reset even if they were never shown.
    platform::ui::splash().close();
    platform::SetBusyCursor(false);
    platform::MsgBox(QStringLiteral("The program could not start. See Error.log in ") + platform::dataRoot() +
                         QStringLiteral(" for details."),
                     platform::mb::Critical, AppTitle);
    return 1;
}

} // namespace modStartUp
