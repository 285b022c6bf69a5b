/*
 * Loads and stores one project in an INI-style file inside its folder under the program's Projects
 * folder. GetSettings reads the Schedler section, then fills the address and engine lists through
 * LoadURLs and LoadEngines. SaveSettings writes the same keys, then calls SaveURLs and
 * SaveEngines. The address and engine sections hold keys "1".."n" plus a count key, and loading
 * reads only the keys NumberedKeys finds. Every file access goes through settingsFile, which
 * throws VbError when the name yields no path.
 */
#include "foundation/clsAccount.h"

#include "foundation/modCommon.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/IniFile.h"
#include "platform/PathName.h"
#include "platform/RunTime.h"
#include "platform/VbError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace {

const QString kSchedule = QStringLiteral("Schedler");
const QString kURL = QStringLiteral("URL");
const QString kEngine = QStringLiteral("Engine");

void logError(const QString& label, const platform::VbError& e)
{
    // The label is joined directly to the error's description in the error log.
    modCommon::WriteErrorLog(label + e.description());
}

} // namespace

QString clsAccount::RankingDetailReport() const
{
    return vb::BoolText(m_RankingDetailReport);
}

void clsAccount::setRankingDetailReport(const QString& v)
{
    m_RankingDetailReport = vb::CBool(v);
}

QString clsAccount::settingsFile() const
{
    const QString file = ProjectSettingsFile(m_AccountName);
    // ProjectSettingsFile gives "" when the name cannot form a project folder.
    if (file.isEmpty())
        throw platform::VbError(platform::err::BadFileName);
    return file;
}

void clsAccount::GetSettings()
{
    // An empty name returns here, before settingsFile would throw for it.
    if (m_AccountName.isEmpty())
        return;
    const QString file = settingsFile();
    // Without a file, every field keeps the value it had.
    if (!QFileInfo(file).isFile())
        return;
    const auto read = [&](const char* key) {
        return modCommon::ReadIni(file, kSchedule, QLatin1String(key));
    };
    const auto readDate = [&](const char* key) {
        const QDate d = platform::parseProjectFileDate(read(key));
        // A missing or unreadable date becomes today.
        return d.isValid() ? d : platform::Clock::today();
    };

    try {
        m_SchedulerEnable = vb::CBool(read("SchedlerEnable"));
    } catch (const platform::VbError& e) {
        // A damaged switch must not stop the project from loading; off is the safe side.
        m_SchedulerEnable = false;
        logError(QStringLiteral("clsAccount_GetSettings error: "), e);
    }
    // Frequency must be read before NextLookUp, because SetNextLoopUpDate below steps by it.
    m_Frequency = vb::CLng(vb::Val(read("Frequency")));
    m_LastLookup = readDate("LastLookUp");
    m_StartDate = readDate("StartDate");
    const QDate next = platform::parseProjectFileDate(read("NextLookUp"));
    // A missing or bad NextLookUp is computed from LastLookup and also written back to the file,
    // e.g. LastLookup plus 7 days for Frequency 0.
    if (next.isValid())
        m_NextLookup = next;
    else
        SetNextLoopUpDate(m_LastLookup);
    m_SentReport = modCommon::StrToBool(read("SentReport"));
    m_ExcludeUnRanking = modCommon::StrToBool(read("ExcludeUnRanking"));
    m_KeywordSummaryReport = modCommon::StrToBool(read("KeywordSummary"));
    m_EngineSummaryReport = modCommon::StrToBool(read("EngineSummary"));
    m_RankingDetailReport = modCommon::StrToBool(read("RankingDetail"));
    m_ReportFormat = vb::CLng(vb::Val(read("Reportformat")));
    m_ReportTo = read("ReportTo");
    m_CC = read("CC");
    m_Subject = read("Subject");
    m_LinksNum = vb::CInt(vb::Val(read("NumLink")));
    m_URL = LoadURLs();
    m_Engine = LoadEngines();
}

bool clsAccount::SaveSettings()
{
    const QString file = settingsFile();
    // settingsFile runs first, so a bad name throws before any folder is created.
    if (MakeProjectFolder(m_AccountName).isEmpty())
        throw platform::VbError(platform::err::PathNotFound);
    bool ok = true;
    const auto write = [&](const char* key, const QString& value) {
        // The call comes before && ok, so the remaining keys are still written after one write
        // fails. Any result other than "1" makes the whole save false.
        ok = modCommon::WriteIni(file, kSchedule, QLatin1String(key), value) == QLatin1String("1") && ok;
    };
    // An invalid date is stored as "".
    const auto date = [](const QDate& d) { return d.isValid() ? platform::projectFileDate(d) : QString(); };
    write("SchedlerEnable", vb::BoolText(m_SchedulerEnable));
    write("Frequency", QString::number(m_Frequency));
    write("LastLookup", date(m_LastLookup));
    write("StartDate", date(m_StartDate));
    write("NextLookup", date(m_NextLookup));
    write("SentReport", vb::BoolText(m_SentReport));
    write("ExcludeUnRanking", vb::BoolText(m_ExcludeUnRanking));
    write("KeywordSummary", vb::BoolText(m_KeywordSummaryReport));
    write("EngineSummary", vb::BoolText(m_EngineSummaryReport));
    write("Reportformat", QString::number(m_ReportFormat));
    write("ReportTo", m_ReportTo);
    write("Subject", m_Subject);
    write("CC", m_CC);
    write("NumLink", QString::number(m_LinksNum));
    write("RankingDetail", vb::BoolText(m_RankingDetailReport));
    // The lists are saved even after a failed key write, for the same reason.
    ok = SaveURLs() && ok;
    ok = SaveEngines() && ok;
    return ok;
}

bool clsAccount::SaveURLs()
{
    try {
        // A missing list is logged and returns false, like every VbError caught below; nothing is
        // thrown.
        if (!m_URL)
            throw platform::VbError(platform::err::ObjectNotSet);
        const QString file = settingsFile();
        if (MakeProjectFolder(m_AccountName).isEmpty())
            throw platform::VbError(platform::err::PathNotFound);
        bool ok = true;
        for (qsizetype i = 0; i < m_URL->size(); ++i) {
            const clsURL& u = m_URL->at(i);
            // The entry at index 0 goes to key "1", with the value being the address, "|", and its
            // Boolean text.
            ok = modCommon::WriteIni(file, kURL, QString::number(i + 1),
                                     u.URL() + u'|' + vb::BoolText(u.IsCompetitor())) == QLatin1String("1") &&
                 ok;
        }
        // The count follows the entries. Keys above it left from a longer list are not read back,
        // because loading stops at this count.
        ok = modCommon::WriteIni(file, kURL, QStringLiteral("NumURL"), QString::number(m_URL->size())) ==
                 QLatin1String("1") &&
             ok;
        return ok;
    } catch (const platform::VbError& e) {
        logError(QStringLiteral("clsAccount_SaveURLs error: "), e);
        return false;
    }
}

bool clsAccount::SaveEngines()
{
    try {
        if (!m_Engine)
            throw platform::VbError(platform::err::ObjectNotSet);
        const QString file = settingsFile();
        if (MakeProjectFolder(m_AccountName).isEmpty())
            throw platform::VbError(platform::err::PathNotFound);
        bool ok = true;
        // The Collection is indexed from 1 up to count.
        for (int i = 1; i <= m_Engine->count(); ++i)
            ok = modCommon::WriteIni(file, kEngine, QString::number(i), m_Engine->item(i)) ==
                     QLatin1String("1") &&
                 ok;
        ok = modCommon::WriteIni(file, kEngine, QStringLiteral("NumEngine"),
                                 QString::number(m_Engine->count())) == QLatin1String("1") &&
             ok;
        return ok;
    } catch (const platform::VbError& e) {
        logError(QStringLiteral("clsAccount_SaveEngine error: "), e);
        return false;
    }
}

QList<int> clsAccount::NumberedKeys(const QString& sFile, const QString& sSection, double n)
{
    // n is rounded half to even, so a stored "2.5" allows keys up to 2 and "3.5" up to 4.
    const double last = vb::RoundHalfEven(n);
    QList<int> out;
    QSet<int> seen;
    for (const QString& key : platform::IniFile::keys(sFile, sSection)) {
        const QString name = key.trimmed();
        bool ok = false;
        const int k = name.toInt(&ok);
        // Only plain decimal names count: "01" or "+1" fail the round trip through
        // QString::number, and a repeated key is taken once. Keys "2", "01", "1" and "7" with n =
        // 3 give 1 and 2.
        if (ok && k >= 1 && k <= last && QString::number(k) == name && !seen.contains(k)) {
            seen.insert(k);
            out.append(k);
        }
    }
    // Ascending order makes entries load by number, whatever their order in the file.
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<clsAccount::URLList> clsAccount::LoadURLs()
{
    static const QString label = QStringLiteral("clsAccount_LoadURLs error: ");
    try {
        const QString file = settingsFile();
        if (!QFileInfo(file).isFile())
            return std::nullopt;
        URLList list;
        QSet<QString> seen;
        const double n = vb::Val(modCommon::ReadIni(file, kURL, QStringLiteral("NumURL")));
        for (int i : NumberedKeys(file, kURL, n)) {
            const QString value = modCommon::ReadIni(file, kURL, QString::number(i));
            // An empty value is skipped without a log entry.
            if (value.isEmpty())
                continue;
            // One bad entry costs only itself.
            try {
                const qsizetype bar = value.indexOf(u'|');
                // A value with no "|", or with nothing before it, is rejected.
                if (bar <= 0)
                    throw platform::VbError(platform::err::InvalidCall);
                clsURL url;
                url.setURL(value.left(bar));
                // A text that is not Boolean throws here and loses only this entry.
                url.setIsCompetitor(vb::CBool(value.mid(bar + 1)));
                const QString key = url.URL().toCaseFolded();
                // A repeat in another letter case is logged, and the first spelling stays.
                if (seen.contains(key))
                    throw platform::VbError(platform::err::DuplicateKey);
                seen.insert(key);
                list.append(url);
            } catch (const platform::VbError& e) {
                logError(label, e);
            }
        }
        return list;
    } catch (const platform::VbError& e) {
        logError(label, e);
        return std::nullopt;
    }
}

std::optional<Collection> clsAccount::LoadEngines()
{
    static const QString label = QStringLiteral("clsAccount_LoadEngines error: ");
    try {
        const QString file = settingsFile();
        if (!QFileInfo(file).isFile())
            return std::nullopt;
        Collection engines;
        const double n = vb::Val(modCommon::ReadIni(file, kEngine, QStringLiteral("NumEngine")));
        for (int i : NumberedKeys(file, kEngine, n)) {
            const QString name = modCommon::ReadIni(file, kEngine, QString::number(i));
            if (name.isEmpty())
                continue;
            try {
                // An add that throws VbError loses only this engine.
                engines.add(name, name);
            } catch (const platform::VbError& e) {
                logError(label, e);
            }
        }
        return engines;
    } catch (const platform::VbError& e) {
        logError(label, e);
        return std::nullopt;
    }
}

void clsAccount::SetNextLoopUpDate(const QDate& dFrom)
{
    switch (m_Frequency) {
    case 1:
        m_NextLookup = dFrom.addDays(14);
        break;
    case 2:
        // QDate::addMonths moves a day missing in the target month to that month's last day, e.g.
        // the 31st to the 30th.
        m_NextLookup = dFrom.addMonths(1);
        break;
    case 3:
        m_NextLookup = dFrom.addMonths(3);
        break;
    default:
        // Only a hand-edited file holds another value; weekly keeps the project from
        // becoming due every minute.
        if (m_Frequency != 0)
            logError(QStringLiteral("clsAccount_SetNextLoopUpDate error: "),
                     platform::VbError(platform::err::InvalidPropertyValue));
        m_NextLookup = dFrom.addDays(7);
        break;
    }
    // m_NextLookup is already changed when settingsFile or the folder check throws.
    const QString file = settingsFile();
    // The folder is not created here; a missing one throws PathNotFound.
    if (!QFileInfo(QFileInfo(file).absolutePath()).isDir())
        throw platform::VbError(platform::err::PathNotFound);
    // The result of this write is not checked.
    modCommon::WriteIni(file, kSchedule, QStringLiteral("NextLookup"),
                        m_NextLookup.isValid() ? platform::projectFileDate(m_NextLookup) : QString());
}

void clsAccount::PopulateAccountURLs(URLListView& lvw) const
{
    try {
        // A view that cannot be cleared is left unfilled.
        lvw.clearItems();
    } catch (const platform::VbError& e) {
        logError(QStringLiteral("PopulateAccountURLs_Error: "), e);
        return;
    }
    // With no list, the view stays empty.
    if (!m_URL)
        return;
    for (const clsURL& u : *m_URL) {
        try {
            lvw.addItem(u.URL(), u.URL(),
                        u.IsCompetitor() ? QStringLiteral("Competitor") : QStringLiteral("Normal"));
        } catch (const platform::VbError&) {
            // A row that cannot be added is left out.
        }
    }
}

void clsAccount::DeleteFile()
{
    const QString file = settingsFile();
    // A file that does not exist is no error.
    if (QFileInfo::exists(file) && !QFile::remove(file))
        throw platform::VbError(platform::err::PathFileAccess);
}

QString clsAccount::ProjectsFolder()
{
    return QDir(platform::dataRoot()).filePath(QStringLiteral("Projects"));
}

QString clsAccount::ProjectFolder(const QString& sAccountName)
{
    return platform::childPath(ProjectsFolder(), sAccountName);
}

QString clsAccount::MakeProjectFolder(const QString& sAccountName)
{
    const QString folder = ProjectFolder(sAccountName);
    // QDir::mkpath also creates a missing Projects folder above the project folder.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    return folder;
}

QString clsAccount::ProjectSettingsFile(const QString& sAccountName)
{
    const QString folder = ProjectFolder(sAccountName);
    if (folder.isEmpty())
        return {};
    // The folder also holds the keyword list "Keywords.dat"; a project of that name must
    // not share it.
    if (sAccountName.compare(QLatin1String("Keywords"), Qt::CaseInsensitive) == 0)
        return platform::childPath(folder, sAccountName + QStringLiteral(" project"), QStringLiteral(".dat"));
    return platform::childPath(folder, sAccountName, QStringLiteral(".dat"));
}
