#include "foundation/ProjectList.h"

#include "foundation/ErrorLog.h"
#include "foundation/IniValues.h"
#include "foundation/Project.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/DamagedFile.h"
#include "platform/IniFile.h"
#include "platform/NumberRules.h"
#include "platform/UiServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {

const QString kAccounts = QStringLiteral("Accounts");

// "Last" as the program writes it starts with a number; its leading number is the count, read
// by the same rule as the load reads it.
bool startsWithNumber(const QString& text)
{
    bool found = false;
    NumberRules::leadingNumber(text, &found);
    return found;
}

// Whether the existing file can be read as a project list. An empty file holds no names
// to lose and reads as no projects.
bool isProjectList(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw platform::AppError(platform::err::PathFileAccess);
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        throw platform::AppError(platform::err::PathFileAccess);
    if (bytes.trimmed().isEmpty())
        return true;
    if (bytes.contains('\0'))
        return false;
    if (!platform::IniFile::sections(file).contains(kAccounts, Qt::CaseInsensitive))
        return false;
    if (startsWithNumber(IniValues::read(file, kAccounts, QStringLiteral("Last"))))
        return true;
    // Names without their count: which of them are the list and which are left over from a
    // longer one cannot be told.
    static const QRegularExpression digits(QStringLiteral("^\\s*\\d+\\s*$"));
    const QStringList keys = platform::IniFile::keys(file, kAccounts);
    return std::none_of(keys.cbegin(), keys.cend(), [&](const QString& key) {
        return digits.match(key).hasMatch() && !IniValues::read(file, kAccounts, key).trimmed().isEmpty();
    });
}

// What the user is told of a damaged list renamed to aside ("" when it could not be).
QString damagedListMessage(const QString& file, const QString& aside)
{
    if (aside.isEmpty())
        return QStringLiteral(
                   "The project list %1 could not be read, so the program starts without projects. "
                   "The file could not be renamed to keep it, so it is left as it is, and changes to "
                   "the project list are not saved until the program is started again.")
            .arg(file);
    return QStringLiteral("The project list %1 could not be read, so the program starts without projects. "
                          "The file was kept as %2. The projects' own folders are left as they are.")
        .arg(file, aside);
}

} // namespace

ProjectList::ProjectList(MainWindowHost& host)
    : m_host(host), m_fileName(QDir(platform::dataRoot()).filePath(QStringLiteral("project.dat")))
{
    m_host.create(this);
}

void ProjectList::display()
{
    m_host.load();
}

bool ProjectList::load()
{
    try {
        // A list that is there but cannot be read is an error, not an empty list: the
        // next save would write over the names it holds.
        const QFileInfo info(m_fileName);
        if (info.exists() && (!info.isFile() || !info.isReadable()))
            throw platform::AppError(platform::err::PathFileAccess);
        if (info.exists() && !isProjectList(m_fileName)) {
            setDamagedListAside();
            return true;
        }
        const double last =
            NumberRules::leadingNumber(IniValues::read(m_fileName, kAccounts, QStringLiteral("Last")));
        if (last > 0) {
            for (int i : IniValues::numberedKeys(m_fileName, kAccounts, last)) {
                const QString name = IniValues::read(m_fileName, kAccounts, QString::number(i)).trimmed();
                if (!name.isEmpty())
                    m_host.projectBox().addItem(name);
            }
        }
        return true;
    } catch (const platform::AppError& e) {
        ErrorLog::write(QStringLiteral("clsMain_loadAccount_Error: ") + e.description());
        return false;
    }
}

void ProjectList::setDamagedListAside()
{
    const QString aside = platform::setDamagedFileAside(m_fileName);
    if (aside.isEmpty()) {
        m_keepDamagedFile = true;
        ErrorLog::write(QStringLiteral("clsMain_loadAccount_Error: the project list ") + m_fileName +
                        QStringLiteral(" could not be read and could not be renamed; it is left as it is"));
    } else {
        ErrorLog::write(QStringLiteral("clsMain_loadAccount_Error: the project list ") + m_fileName +
                        QStringLiteral(" could not be read; renamed to ") + aside);
    }
    // The message must not open under the splash window.
    platform::ui::splash().close();
    platform::showMessage(damagedListMessage(m_fileName, aside),
                          platform::mb::Exclamation | platform::mb::OkOnly, QStringLiteral("Open File"));
}

bool ProjectList::save()
{
    if (m_keepDamagedFile) {
        ErrorLog::write(QStringLiteral("SaveAccount_Error: the project list ") + m_fileName +
                        QStringLiteral(" could not be read at start and is not written over"));
        return false;
    }
    // One replace of the file; an error part-way still stores the keys gathered before it.
    IniValues::Batch batch(m_fileName);
    try {
        ProjectBox& box = m_host.projectBox();
        const int n = box.count();
        bool ok = true;
        for (int i = 1; i <= n; ++i)
            ok = batch.write(kAccounts, QString::number(i), box.item(i - 1)) && ok;
        ok = batch.write(kAccounts, QStringLiteral("Last"), QString::number(n)) && ok;
        return batch.commit() && ok;
    } catch (const platform::AppError& e) {
        ErrorLog::write(QStringLiteral("SaveAccount_Error: ") + e.description());
        batch.commit();
        return false;
    }
}
