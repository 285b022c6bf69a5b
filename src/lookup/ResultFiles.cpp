#include "lookup/ResultFiles.h"

#include "foundation/HtmlReferences.h"
#include "platform/AppPaths.h"
#include "platform/PathName.h"
#include "platform/PlainFile.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>

namespace ResultFiles {

namespace {

// An empty engine or project name puts the files into the parent folder itself, as the
// joined path of such a name always did.
QString subFolder(const QString& folder, const QString& name)
{
    return name.isEmpty() ? folder : platform::childPath(folder, name);
}

QString inFolder(const QString& folder, const QString& name, const QString& suffix)
{
    return folder.isEmpty() ? QString() : platform::childPath(folder, name, suffix);
}

// Opens path for writing; when that fails because its folder is missing, makes the folder
// and tries once more.
bool openForWriting(platform::PlainFile& file, const QString& path, platform::PlainFile::Mode mode)
{
    if (file.open(path, mode))
        return true;
    if (file.error() != ENOENT || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return file.open(path, mode);
}

} // namespace

QString resultsFolder()
{
    return QDir(platform::dataRoot()).filePath(QStringLiteral("Results"));
}

QString reportsFolder()
{
    return QDir(platform::dataRoot()).filePath(QStringLiteral("reports"));
}

QString keywordStem(const QString& keyword)
{
    QString stem = keyword;
    stem.replace(u' ', u'_');
    return stem;
}

Folders Folders::current()
{
    const QDir root(platform::dataRoot());
    return Folders{root.filePath(QStringLiteral("Results")), root.filePath(QStringLiteral("reports"))};
}

QString listingFile(const QString& engine, const QString& keyword)
{
    return listingFile(Folders{resultsFolder(), QString()}, engine, keyword);
}

QString listingFile(const Folders& folders, const QString& engine, const QString& keyword)
{
    return inFolder(subFolder(folders.results, engine), keyword, QStringLiteral(".dat"));
}

namespace {
QString pageName(const QString& engine, const QString& keyword, int page)
{
    return engine + u'_' + keywordStem(keyword) + QStringLiteral("_p") + QString::number(page);
}
} // namespace

QString pageFile(const QString& project, const QString& engine, const QString& keyword, int page)
{
    return pageFile(Folders{QString(), reportsFolder()}, project, engine, keyword, page);
}

QString pageFile(const Folders& folders, const QString& project, const QString& engine,
                 const QString& keyword, int page)
{
    if (keyword.isEmpty())
        return {};
    return inFolder(subFolder(folders.reports, project), pageName(engine, keyword, page),
                    QStringLiteral(".html"));
}

QString pageFileName(const QString& engine, const QString& keyword, int page)
{
    if (keyword.isEmpty())
        return {};
    // Any absolute folder gives the same name.
    return QFileInfo(inFolder(QStringLiteral("/"), pageName(engine, keyword, page), QStringLiteral(".html")))
        .fileName();
}

QString fragmentFile(const QString& project, const QString& engine, const QString& keyword)
{
    return fragmentFile(Folders{QString(), reportsFolder()}, project, engine, keyword);
}

QString fragmentFile(const Folders& folders, const QString& project, const QString& engine,
                     const QString& keyword)
{
    if (keyword.isEmpty())
        return {};
    return inFolder(subFolder(folders.reports, project), engine + u'_' + keywordStem(keyword),
                    QStringLiteral(".html"));
}

namespace {

const QString kListSeparator = QStringLiteral(";#");

void appendListingValue(QString& out, const QString& value)
{
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'#':
            out += QLatin1String("&#35;");
            break;
        case u'\r':
            out += QLatin1String("&#13;");
            break;
        case u'\n':
            out += QLatin1String("&#10;");
            break;
        default:
            out += c;
        }
    }
}

} // namespace

QString listingLine(const QString& address, const QString& title, int page)
{
    QString line;
    line.reserve(address.size() + title.size() + 16);
    appendListingValue(line, address);
    line += kListSeparator;
    appendListingValue(line, title);
    line += kListSeparator + QString::number(page) + QStringLiteral("\r\n");
    return line;
}

std::optional<ListingItem> readListingLine(QStringView line)
{
    // A "#" written by us is always part of a reference, right after its "&": a ";#" in the
    // line is a separator.
    const qsizetype first = line.indexOf(kListSeparator);
    if (first < 0)
        return std::nullopt;
    const qsizetype second = line.indexOf(kListSeparator, first + 2);
    if (second < 0 || line.indexOf(kListSeparator, second + 2) >= 0)
        return std::nullopt;
    return ListingItem{HtmlReferences::decode(line.left(first)),
                       HtmlReferences::decode(line.mid(first + 2, second - first - 2)),
                       line.mid(second + 2).toString()};
}

bool writePage(const QString& path, const QByteArray& bytes, int* error)
{
    platform::PlainFile file;
    bool ok = openForWriting(file, path, platform::PlainFile::Mode::Replace);
    // One write of both, rather than a page-sized copy to append the line end.
    ok = ok && file.write({bytes, "\r\n"});
    ok = file.close() && ok;
    if (!ok && error)
        *error = file.error();
    return ok;
}

bool openForAppend(platform::PlainFile& file, const QString& path)
{
    return openForWriting(file, path, platform::PlainFile::Mode::Append);
}

} // namespace ResultFiles
