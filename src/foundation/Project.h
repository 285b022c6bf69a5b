#pragma once

#include "foundation/AddressListView.h"
#include "foundation/IniValues.h"
#include "foundation/TrackedAddress.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A project: the addresses to look for, the engines to check, the scheduler settings and
// the report and mail options, stored in its own project file.
class Project
{
public:
    // The tracked addresses in order; unique without regard to letter case. nullopt stands
    // for no list at all (a project file that was never read).
    using AddressList = QList<TrackedAddress>;

    const std::optional<AddressList>& addresses() const { return m_addresses; }
    void setAddresses(const std::optional<AddressList>& v) { m_addresses = v; }
    // The project's engine names in order; unique without regard to letter case.
    const std::optional<QStringList>& engines() const { return m_engines; }
    void setEngines(const std::optional<QStringList>& v) { m_engines = v; }
    QString name() const { return m_name; }
    void setName(const QString& v) { m_name = v; }
    QDate lastLookup() const { return m_lastLookup; }
    void setLastLookup(const QDate& v) { m_lastLookup = v; }
    QDate startDate() const { return m_startDate; }
    void setStartDate(const QDate& v) { m_startDate = v; }
    QDate nextLookup() const { return m_nextLookup; }
    void setNextLookup(const QDate& v) { m_nextLookup = v; }
    bool schedulerEnabled() const { return m_schedulerEnabled; }
    void setSchedulerEnabled(bool v) { m_schedulerEnabled = v; }
    // 0 one week, 1 two weeks, 2 one month, 3 one quarter.
    qint32 frequency() const { return m_frequency; }
    void setFrequency(qint32 v) { m_frequency = v; }
    bool sendReport() const { return m_sendReport; }
    void setSendReport(bool v) { m_sendReport = v; }
    qint32 reportFormat() const { return m_reportFormat; }
    void setReportFormat(qint32 v) { m_reportFormat = v; }
    int linksLimit() const { return m_linksLimit; }
    void setLinksLimit(int v) { m_linksLimit = v; }
    QString reportTo() const { return m_reportTo; }
    void setReportTo(const QString& v) { m_reportTo = v; }
    QString subject() const { return m_subject; }
    void setSubject(const QString& v) { m_subject = v; }
    QString cc() const { return m_cc; }
    void setCc(const QString& v) { m_cc = v; }
    bool engineSummaryReport() const { return m_engineSummaryReport; }
    void setEngineSummaryReport(bool v) { m_engineSummaryReport = v; }
    bool keywordSummaryReport() const { return m_keywordSummaryReport; }
    void setKeywordSummaryReport(bool v) { m_keywordSummaryReport = v; }
    // "True" or "False"; the setter takes a Boolean text (throws AppError 13 for another).
    QString rankingDetailReport() const;
    void setRankingDetailReport(const QString& v);
    bool excludeUnranked() const { return m_excludeUnranked; }
    void setExcludeUnranked(bool v) { m_excludeUnranked = v; }

    // Loads the project named name(); does nothing when its file does not exist.
    // Errors other than bad address or engine lines pass to the caller. A file with values
    // or lines that cannot be read is kept first, as DamagedProjectFiles::keep does, then
    // saved over its lines as read (platform::IniFile's rule for control characters): every
    // line a save keeps stays, only what could not be read goes. One that could not be kept
    // is not written over by this object (save and setNextLookupFrom throw AppError 75).
    void load();
    // Writes the project file (creating the folders), then addresses and engines. Throws
    // AppError for a name that cannot be a folder; false when a value was not written. A
    // folder made for a file that could not be written is removed again.
    bool save();
    // The stored addresses and engines; nullopt when there is no project file. A bad or
    // repeated entry is skipped and logged, and named in unread when given.
    std::optional<AddressList> loadAddresses(QStringList* unread = nullptr);
    std::optional<QStringList> loadEngines(QStringList* unread = nullptr);
    // nextLookup = from plus one frequency step, written to the project file; false when
    // the file refused the write (logged).
    bool setNextLookupFrom(const QDate& from);
    // Fills the view with the tracked addresses.
    void fillAddressView(AddressListView& view) const;
    // Deletes the project file; the folder and its keyword files stay.
    void removeFile();

private:
    QString settingsFile() const;
    // nextLookup = from plus one frequency step, not written.
    void nextLookupFrom(const QDate& from);
    // Keeps the file as DamagedProjectFiles::keep does when unread names anything or a line
    // holds a C0 control character, saying what became of each such line; whether it did (or
    // could not).
    bool keepIfDamaged(const QString& file, QStringList unread);
    // save(); asRead: over the file's lines as read, without what could not be read.
    bool store(bool asRead);
    // The address and engine sections into a save of the project file; false when a
    // value was refused or there is no list (logged with the section's label).
    bool putAddresses(IniValues::Batch& batch);
    bool putEngines(IniValues::Batch& batch);
    std::optional<AddressList> m_addresses;
    std::optional<QStringList> m_engines;
    QString m_name;
    QDate m_lastLookup;
    QDate m_startDate;
    QDate m_nextLookup;
    bool m_schedulerEnabled = false;
    qint32 m_frequency = 0;
    bool m_sendReport = false;
    qint32 m_reportFormat = 0;
    int m_linksLimit = 0;
    QString m_reportTo;
    QString m_subject;
    QString m_cc;
    bool m_engineSummaryReport = false;
    bool m_keywordSummaryReport = false;
    bool m_rankingDetailReport = false;
    bool m_excludeUnranked = false;
    // The loaded file could not be read whole and could not be kept: it is not written over.
    bool m_keepFile = false;
};
