/*
 * Moves the project list between "project.dat" in the data root and the main window's project box,
 * reading section "Accounts" keys "Last" and numbered names into the box and writing the box's
 * items back as keys 1..n.
 */
#include "foundation/clsMain.h"

#include "foundation/clsAccount.h"
#include "foundation/modCommon.h"
#include "platform/AppPaths.h"
#include "platform/RunTime.h"
#include "platform/VbError.h"

#include <QDir>
#include <exception>

namespace {
const QString kAccounts = QStringLiteral("Accounts");
}

clsMain::clsMain(MainWindowHost& frmMain)
    : m_frmMain(frmMain), m_sProjectFile(QDir(platform::dataRoot()).filePath(QStringLiteral("project.dat")))
{
    m_frmMain.create(this);
}

void clsMain::Display()
{
    m_frmMain.load();
}

bool clsMain::loadAccount()
{
    try {
        // Val yields 0 for a missing or non-numeric "Last", which skips the read.
        const double last = vb::Val(modCommon::ReadIni(m_sProjectFile, kAccounts, QStringLiteral("Last")));
        if (last > 0) {
            for (int i : clsAccount::NumberedKeys(m_sProjectFile, kAccounts, last)) {
                const QString name =
                    modCommon::ReadIni(m_sProjectFile, kAccounts, QString::number(i)).trimmed();
                // Blank names are not added to the box.
                if (!name.isEmpty())
                    m_frmMain.cboAccount().addItem(name);
            }
        }
        return true;
    } catch (const platform::VbError& e) {
        modCommon::WriteErrorLog(QStringLiteral("clsMain_loadAccount_Error: ") + e.description());
        return false;
    }
}

bool clsMain::SaveAccount()
{
    try {
        ProjectBox& box = m_frmMain.cboAccount();
        const int n = box.count();
        bool ok = true;
        for (int i = 1; i <= n; ++i)
            ok = modCommon::WriteIni(m_sProjectFile, kAccounts, QString::number(i), box.item(i - 1)) ==
                     QLatin1String("1") &&
                 ok;
        // "Last" records the count just written, 3 in that example.
        ok = modCommon::WriteIni(m_sProjectFile, kAccounts, QStringLiteral("Last"), QString::number(n)) ==
                 QLatin1String("1") &&
             ok;
        return ok;
    } catch (const platform::VbError& e) {
        modCommon::WriteErrorLog(QStringLiteral("SaveAccount_Error: ") + e.description());
        return false;
    }
}
