/*
 * Loads and saves one project as an INI-style file with three sections. [Schedler] holds scheduler
 * and report values, [URL] holds numbered "address|Boolean" entries with a NumURL count, and
 * [Engine] holds numbered engine names with a NumEngine count. load reads the values and collects
 * a description of whatever could not be read, then passes it to keepIfDamaged. When the damaged
 * file was kept, load rewrites it through store(true) so only the unreadable parts drop out.
 * m_keepFile blocks every later write when a damaged file could not be kept. store builds the
 * whole file in an IniValues::Batch and commits it once, while setNextLookupFrom writes only the
 * NextLookup value.
 */
#include "foundation/Project.h"

#include "foundation/DamagedProjectFiles.h"
#include "foundation/ErrorLog.h"
#include "foundation/IniValues.h"
#include "foundation/ProjectFiles.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/IniFile.h"
#include "platform/NumberRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

const QString kSchedule = QStringLiteral("Schedler");
const QString kURL = QStringLiteral("URL");
const QString kEngine = QStringLiteral("Engine");
const QString kSaveAddressesLabel = QStringLiteral("clsAccount_SaveURLs error: ");
const QString kSaveEnginesLabel = QStringLiteral("clsAccount_SaveEngine error: ");
const QString kGetSettingsLabel = QStringLiteral("clsAccount_GetSettings error: ");

// "line 3" or "lines 3 and 5".
QString lineNumbers(const QList<int>& lines)
{
    return (lines.size() == 1 ? QStringLiteral("line ") : QStringLiteral("lines ")) +
           DamagedProjectFiles::numberList(lines);
}

// Adds what became of the lines that hold control characters: a value read without them,
// another line left out.
void noteControlLines(QStringList& unread, const platform::IniFile::ControlLines& control)
{
    if (!control.cleaned.isEmpty())
        unread.append(QStringLiteral("the control characters of ") + lineNumbers(control.cleaned) +
                      (control.cleaned.size() == 1
                           ? QStringLiteral(" (its value is read without them)")
                           : QStringLiteral(" (their values are read without them)")));
    if (!control.leftOut.isEmpty())
        unread.append(lineNumbers(control.leftOut) +
                      (control.leftOut.size() == 1
                           ? QStringLiteral(" (control characters; the line is left out)")
                           : QStringLiteral(" (control characters; the lines are left out)")));
}

// Adds "key 2 in [URL]" or "keys 2 and 5 in [URL]" for the keys of a section that could not
// be read.
void noteUnreadKeys(QStringList* unread, const QList<int>& keys, const QString& section)
{
    // A null list means the caller does not want the keys reported; the failures are still logged
    // by the loaders.
    if (!unread || keys.isEmpty())
        return;
    unread->append((keys.size() == 1 ? QStringLiteral("key ") : QStringLiteral("keys ")) +
                   DamagedProjectFiles::numberList(keys) + QStringLiteral(" in [") + section + u']');
}

} // namespace

QString Project::rankingDetailReport() const
{
    return NumberRules::boolText(m_rankingDetailReport);
}

void Project::setRankingDetailReport(const QString& v)
{
    m_rankingDetailReport = NumberRules::toBool(v);
}

// A name that ProjectFiles cannot map to a file throws BadFileName instead of returning empty
// text, so every caller below can throw it.
QString Project::settingsFile() const
{
    const QString file = ProjectFiles::settingsFile(m_name);
    if (file.isEmpty())
        throw platform::AppError(platform::err::BadFileName);
    return file;
}

void Project::load()
{
    // With no name there is no file to derive, so the object keeps its current values.
    if (m_name.isEmpty())
        return;
    const QString file = settingsFile();
    if (!QFileInfo(file).isFile())
        return;
    const auto read = [&](const char* key) { return IniValues::read(file, kSchedule, QLatin1String(key)); };
    // A missing or unparsable date becomes today, so LastLookUp and StartDate are always valid
    // after a load.
    const auto readDate = [&](const char* key) {
        const QDate d = platform::parseProjectFileDate(read(key));
        return d.isValid() ? d : platform::Clock::today();
    };

    // What could not be read, for the message that keeps the file.
    QStringList unread;
    // Only the switch is caught here; a failing conversion below passes to the caller and stops
    // the load.
    try {
        m_schedulerEnabled = NumberRules::toBool(read("SchedlerEnable"));
    } catch (const platform::AppError& e) {
        // A damaged switch must not stop the project from loading; off is the safe side.
        m_schedulerEnabled = false;
        ErrorLog::write(kGetSettingsLabel, e);
        unread.append(QStringLiteral("SchedlerEnable in [Schedler]"));
    }
    m_frequency = NumberRules::toInt32(NumberRules::leadingNumber(read("Frequency")));
    m_lastLookup = readDate("LastLookUp");
    m_startDate = readDate("StartDate");
    // NextLookUp is parsed now but applied only after keepIfDamaged, because setNextLookupFrom
    // writes the file and must see m_keepFile set first.
    const QDate next = platform::parseProjectFileDate(read("NextLookUp"));
    m_sendReport = IniValues::isTrueText(read("SentReport"));
    m_excludeUnranked = IniValues::isTrueText(read("ExcludeUnRanking"));
    m_keywordSummaryReport = IniValues::isTrueText(read("KeywordSummary"));
    m_engineSummaryReport = IniValues::isTrueText(read("EngineSummary"));
    m_rankingDetailReport = IniValues::isTrueText(read("RankingDetail"));
    m_reportFormat = NumberRules::toInt32(NumberRules::leadingNumber(read("Reportformat")));
    m_reportTo = read("ReportTo");
    m_cc = read("CC");
    m_subject = read("Subject");
    m_linksLimit = NumberRules::toInt16(NumberRules::leadingNumber(read("NumLink")));
    // Both loaders append to unread so the keep message can name their bad keys.
    m_addresses = loadAddresses(&unread);
    m_engines = loadEngines(&unread);
    const bool damaged = keepIfDamaged(file, unread);
    // The file is written only once it is kept.
    if (next.isValid())
        m_nextLookup = next;
    else if (damaged)
        nextLookupFrom(m_lastLookup);
    else
        setNextLookupFrom(m_lastLookup);
    // Nothing more is written when the file was intact, or when it was damaged but could not be
    // kept.
    if (!damaged || m_keepFile)
        return;
    // The copy holds what was there: the file is written as a save writes it over the lines as
    // read, so that only what could not be read goes and the damage ends with this one copy and
    // one message rather than coming back, copied again, after each write of its next date.
    try {
        // A failing rewrite is only logged, so a successful load still returns normally.
        store(true);
    } catch (const platform::AppError& e) {
        ErrorLog::write(kGetSettingsLabel, e);
    }
}

// unread is taken by value, so the control-line notes added here do not reach the caller's list.
bool Project::keepIfDamaged(const QString& file, QStringList unread)
{
    // Reset on every call so a previous load's state does not block writes to a now-intact file.
    m_keepFile = false;
    noteControlLines(unread, platform::IniFile::controlLines(file));
    if (unread.isEmpty())
        return false;
    DamagedProjectFiles::Finding finding;
    finding.kind = QStringLiteral("project file");
    finding.file = file;
    finding.unread = unread.join(QStringLiteral(", "));
    finding.rest = QStringLiteral("the rest is loaded");
    finding.logLabel = kGetSettingsLabel;
    // keep reports whether the copy was made; m_keepFile is set when it was not.
    m_keepFile = !DamagedProjectFiles::keep(finding);
    return true;
}

bool Project::save()
{
    return store(false);
}

bool Project::store(bool asRead)
{
    const QString file = settingsFile();
    // A damaged file that could not be kept is not written over.
    if (m_keepFile)
        throw platform::AppError(platform::err::PathFileAccess);
    const QString folder = ProjectFiles::folder(m_name);
    // Worked out before makeFolder, so only a folder this call created is removed on failure.
    const bool newFolder = !folder.isEmpty() && !QFileInfo::exists(folder);
    if (ProjectFiles::makeFolder(m_name).isEmpty())
        throw platform::AppError(platform::err::PathNotFound);
    // The whole file is built in memory and replaced once: a crash mid-save leaves the
    // old or the new project, never a mix.
    IniValues::Batch batch(file);
    // For the rewrite after a damaged load, the batch starts from the file's lines as read and
    // leaves out what could not be read.
    if (asRead)
        batch.dropUnreadable();
    bool ok = true;
    // batch.write comes first so every value is attempted even after an earlier refusal.
    const auto write = [&](const char* key, const QString& value) {
        ok = batch.write(kSchedule, QLatin1String(key), value) && ok;
    };
    // An invalid date is written as empty text.
    const auto date = [](const QDate& d) { return d.isValid() ? platform::projectFileDate(d) : QString(); };
    write("SchedlerEnable", NumberRules::boolText(m_schedulerEnabled));
    write("Frequency", QString::number(m_frequency));
    write("LastLookup", date(m_lastLookup));
    write("StartDate", date(m_startDate));
    write("NextLookup", date(m_nextLookup));
    write("SentReport", NumberRules::boolText(m_sendReport));
    write("ExcludeUnRanking", NumberRules::boolText(m_excludeUnranked));
    write("KeywordSummary", NumberRules::boolText(m_keywordSummaryReport));
    write("EngineSummary", NumberRules::boolText(m_engineSummaryReport));
    write("Reportformat", QString::number(m_reportFormat));
    write("ReportTo", m_reportTo);
    write("Subject", m_subject);
    write("CC", m_cc);
    write("NumLink", QString::number(m_linksLimit));
    write("RankingDetail", NumberRules::boolText(m_rankingDetailReport));
    ok = putAddresses(batch) && ok;
    ok = putEngines(batch) && ok;
    // A committed batch returns ok, which may still be false when a value or list was refused.
    // Only a failed commit reaches the folder cleanup.
    if (batch.commit())
        return ok;
    // A project that could not be saved leaves no folder behind (rmdir takes only an
    // empty one).
    if (newFolder)
        QDir().rmdir(folder);
    return false;
}

bool Project::putAddresses(IniValues::Batch& batch)
{
    // With no list, the URL section is left as the batch holds it; store still commits the other
    // values and returns false.
    if (!m_addresses) {
        ErrorLog::write(kSaveAddressesLabel, platform::AppError(platform::err::ObjectNotSet));
        return false;
    }
    bool ok = true;
    // Keys run from 1: the second address, a competitor, is written under key 2 as "its url|True".
    // NumURL then holds the count.
    for (qsizetype i = 0; i < m_addresses->size(); ++i) {
        const TrackedAddress& u = m_addresses->at(i);
        ok = batch.write(kURL, QString::number(i + 1),
                         u.url() + u'|' + NumberRules::boolText(u.isCompetitor())) &&
             ok;
    }
    return batch.write(kURL, QStringLiteral("NumURL"), QString::number(m_addresses->size())) && ok;
}

bool Project::putEngines(IniValues::Batch& batch)
{
    if (!m_engines) {
        ErrorLog::write(kSaveEnginesLabel, platform::AppError(platform::err::ObjectNotSet));
        return false;
    }
    bool ok = true;
    // Engines are also keyed from 1, so key i holds element i - 1.
    for (qsizetype i = 1; i <= m_engines->size(); ++i)
        ok = batch.write(kEngine, QString::number(i), m_engines->at(i - 1)) && ok;
    return batch.write(kEngine, QStringLiteral("NumEngine"), QString::number(m_engines->size())) && ok;
}

std::optional<Project::AddressList> Project::loadAddresses(QStringList* unread)
{
    static const QString label = QStringLiteral("clsAccount_LoadURLs error: ");
    try {
        const QString file = settingsFile();
        if (!QFileInfo(file).isFile())
            return std::nullopt;
        AddressList list;
        QSet<QString> seen;
        QList<int> bad;
        // NumURL may hold text with a number at its front; leadingNumber takes that number, and
        // numberedKeys gives the key numbers to read for it.
        const double n = NumberRules::leadingNumber(IniValues::read(file, kURL, QStringLiteral("NumURL")));
        for (int i : IniValues::numberedKeys(file, kURL, n)) {
            const QString value = IniValues::read(file, kURL, QString::number(i));
            // Empty values are skipped silently and are not counted as unread.
            if (value.isEmpty())
                continue;
            // One bad entry costs only itself.
            try {
                const qsizetype bar = value.indexOf(u'|');
                // A value with no bar (-1) or an empty address before it (0, as in "|True") is
                // rejected.
                if (bar <= 0)
                    throw platform::AppError(platform::err::InvalidCall);
                TrackedAddress url;
                url.setUrl(value.left(bar));
                url.setCompetitor(NumberRules::toBool(value.mid(bar + 1)));
                // Duplicates are found by the case-folded address: "Example.com" after
                // "example.com" is rejected and its key is reported.
                const QString key = url.url().toCaseFolded();
                if (seen.contains(key))
                    throw platform::AppError(platform::err::DuplicateKey);
                seen.insert(key);
                list.append(url);
            } catch (const platform::AppError& e) {
                ErrorLog::write(label, e);
                bad.append(i);
            }
        }
        noteUnreadKeys(unread, bad, kURL);
        return list;
    } catch (const platform::AppError& e) {
        ErrorLog::write(label, e);
        return std::nullopt;
    }
}

std::optional<QStringList> Project::loadEngines(QStringList* unread)
{
    static const QString label = QStringLiteral("clsAccount_LoadEngines error: ");
    try {
        const QString file = settingsFile();
        if (!QFileInfo(file).isFile())
            return std::nullopt;
        QStringList engines;
        QSet<QString> seen;
        QList<int> bad;
        const double n =
            NumberRules::leadingNumber(IniValues::read(file, kEngine, QStringLiteral("NumEngine")));
        for (int i : IniValues::numberedKeys(file, kEngine, n)) {
            const QString name = IniValues::read(file, kEngine, QString::number(i));
            if (name.isEmpty())
                continue;
            // A repeated engine (letter case ignored) would be looked up twice.
            const QString key = name.toCaseFolded();
            // The first spelling of an engine is kept; later repeats are logged and named as
            // unread keys.
            if (seen.contains(key)) {
                ErrorLog::write(label, platform::AppError(platform::err::DuplicateKey));
                bad.append(i);
                continue;
            }
            seen.insert(key);
            engines.append(name);
        }
        noteUnreadKeys(unread, bad, kEngine);
        return engines;
    } catch (const platform::AppError& e) {
        ErrorLog::write(label, e);
        return std::nullopt;
    }
}

bool Project::setNextLookupFrom(const QDate& from)
{
    // A damaged file that could not be kept is not written over.
    if (m_keepFile)
        throw platform::AppError(platform::err::PathFileAccess);
    // m_nextLookup is updated before the folder check, so it changes in memory even when the write
    // then throws.
    nextLookupFrom(from);
    const QString file = settingsFile();
    // The folder is not created here; a project never saved throws PathNotFound.
    if (!QFileInfo(QFileInfo(file).absolutePath()).isDir())
        throw platform::AppError(platform::err::PathNotFound);
    return IniValues::write(file, kSchedule, QStringLiteral("NextLookup"),
                            m_nextLookup.isValid() ? platform::projectFileDate(m_nextLookup) : QString());
}

void Project::nextLookupFrom(const QDate& from)
{
    // Starting from date d, frequency 1 gives d + 14 days, 2 gives d + 1 month and 3 gives d + 3
    // months. Both 0 and any other value give d + 7 days, and only the other values are logged.
    switch (m_frequency) {
    case 1:
        m_nextLookup = from.addDays(14);
        break;
    case 2:
        m_nextLookup = from.addMonths(1);
        break;
    case 3:
        m_nextLookup = from.addMonths(3);
        break;
    default:
        // Only a hand-edited file holds another value; weekly keeps the project from
        // becoming due every minute.
        if (m_frequency != 0)
            ErrorLog::write(QStringLiteral("clsAccount_SetNextLoopUpDate error: "),
                            platform::AppError(platform::err::InvalidPropertyValue));
        m_nextLookup = from.addDays(7);
        break;
    }
}

void Project::fillAddressView(AddressListView& view) const
{
    try {
        // If the view cannot be cleared, nothing is added, so its old rows are not mixed with new
        // ones.
        view.clearItems();
    } catch (const platform::AppError& e) {
        ErrorLog::write(QStringLiteral("PopulateAccountURLs_Error: "), e);
        return;
    }
    if (!m_addresses)
        return;
    for (const TrackedAddress& u : *m_addresses) {
        try {
            view.addItem(u.url(), u.url(),
                         u.isCompetitor() ? QStringLiteral("Competitor") : QStringLiteral("Normal"));
        } catch (const platform::AppError&) {
            // A row that cannot be added is left out.
        }
    }
}

void Project::removeFile()
{
    const QString file = settingsFile();
    // A file that is already gone is not an error; only a failed removal throws.
    if (QFileInfo::exists(file) && !QFile::remove(file))
        throw platform::AppError(platform::err::PathFileAccess);
}
