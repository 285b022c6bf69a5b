#include "foundation/ProjectList.h"

#include "foundation/ErrorLog.h"
#include "foundation/IniValues.h"
#include "foundation/Project.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/NumberRules.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kAccounts = QStringLiteral("Accounts");
}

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

bool ProjectList::save()
{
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
