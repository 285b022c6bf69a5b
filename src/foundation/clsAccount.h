#pragma once

#include "foundation/Collection.h"
#include "foundation/clsURL.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// The list view that shows a project's addresses (the main window's address list and the
// project editor's); the window that owns it implements this.
class URLListView
{
public:
    virtual ~URLListView() = default;
    virtual void clearItems() = 0;
    // One row with key and text the address; icon "Competitor" or "Normal". May throw
    // platform::VbError.
    virtual void addItem(const QString& key, const QString& text, const QString& icon) = 0;
};

// A project: the addresses to look for, the engines to check, the scheduler settings and
// the report and mail options, stored in its own project file.
class clsAccount
{
public:
    // The tracked addresses in order; unique without regard to letter case. nullopt stands
    // for no list at all (a project file that was never read).
    using URLList = QList<clsURL>;

    const std::optional<URLList>& URL() const { return m_URL; }
    void setURL(const std::optional<URLList>& v) { m_URL = v; }
    // The project's engine names, keyed by themselves.
    const std::optional<Collection>& Engine() const { return m_Engine; }
    void setEngine(const std::optional<Collection>& v) { m_Engine = v; }
    QString AccountName() const { return m_AccountName; }
    void setAccountName(const QString& v) { m_AccountName = v; }
    QDate LastLookup() const { return m_LastLookup; }
    void setLastLookup(const QDate& v) { m_LastLookup = v; }
    QDate StartDate() const { return m_StartDate; }
    void setStartDate(const QDate& v) { m_StartDate = v; }
    QDate NextLookup() const { return m_NextLookup; }
    void setNextLookup(const QDate& v) { m_NextLookup = v; }
    bool SchedulerEnable() const { return m_SchedulerEnable; }
    void setSchedulerEnable(bool v) { m_SchedulerEnable = v; }
    // 0 one week, 1 two weeks, 2 one month, 3 one quarter.
    qint32 Frequency() const { return m_Frequency; }
    void setFrequency(qint32 v) { m_Frequency = v; }
    bool SentReport() const { return m_SentReport; }
    void setSentReport(bool v) { m_SentReport = v; }
    qint32 ReportFormat() const { return m_ReportFormat; }
    void setReportFormat(qint32 v) { m_ReportFormat = v; }
    int LinksNum() const { return m_LinksNum; }
    void setLinksNum(int v) { m_LinksNum = v; }
    QString ReportTo() const { return m_ReportTo; }
    void setReportTo(const QString& v) { m_ReportTo = v; }
    QString Subject() const { return m_Subject; }
    void setSubject(const QString& v) { m_Subject = v; }
    QString CC() const { return m_CC; }
    void setCC(const QString& v) { m_CC = v; }
    bool EngineSummaryReport() const { return m_EngineSummaryReport; }
    void setEngineSummaryReport(bool v) { m_EngineSummaryReport = v; }
    bool KeywordSummaryReport() const { return m_KeywordSummaryReport; }
    void setKeywordSummaryReport(bool v) { m_KeywordSummaryReport = v; }
    // "True" or "False"; the let takes a Boolean text (throws VbError 13 for another).
    QString RankingDetailReport() const;
    void setRankingDetailReport(const QString& v);
    bool ExcludeUnRanking() const { return m_ExcludeUnRanking; }
    void setExcludeUnRanking(bool v) { m_ExcludeUnRanking = v; }

    // Loads the project named AccountName; does nothing when its file does not exist.
    // Errors other than bad address or engine lines pass to the caller.
    void GetSettings();
    // Writes the project file (creating the folders), then addresses and engines. Throws
    // VbError for a name that cannot be a folder; false when a value was not written.
    bool SaveSettings();
    bool SaveURLs();
    bool SaveEngines();
    // The stored addresses and engines; nullopt when there is no project file. A bad or
    // repeated entry is skipped and logged.
    std::optional<URLList> LoadURLs();
    std::optional<Collection> LoadEngines();
    // NextLookup = dFrom plus one Frequency step, written to the project file.
    void SetNextLoopUpDate(const QDate& dFrom);
    void PopulateAccountURLs(URLListView& lvw) const;
    // Deletes the project file; the folder and its keyword files stay.
    void DeleteFile();

    // The program folder's "Projects" folder.
    static QString ProjectsFolder();
    // The project's own folder inside it; "" when the name cannot be one (empty, or a name
    // that would leave the Projects folder).
    static QString ProjectFolder(const QString& sAccountName);
    // Creates the Projects folder and the project's folder when missing; the folder, or ""
    // when refused or not made.
    static QString MakeProjectFolder(const QString& sAccountName);
    // The project file: the project's folder, the project name and ".dat" (a project named
    // "Keywords" adds " project", as its folder holds the keyword list "Keywords.dat").
    static QString ProjectSettingsFile(const QString& sAccountName);
    // The decimal keys 1..n of an INI section that are present, ascending: reading only
    // these keeps a huge hand-edited count from stalling the program.
    static QList<int> NumberedKeys(const QString& sFile, const QString& sSection, double n);

private:
    QString settingsFile() const;
    std::optional<URLList> m_URL;
    std::optional<Collection> m_Engine;
    QString m_AccountName;
    QDate m_LastLookup;
    QDate m_StartDate;
    QDate m_NextLookup;
    bool m_SchedulerEnable = false;
    qint32 m_Frequency = 0;
    bool m_SentReport = false;
    qint32 m_ReportFormat = 0;
    int m_LinksNum = 0;
    QString m_ReportTo;
    QString m_Subject;
    QString m_CC;
    bool m_EngineSummaryReport = false;
    bool m_KeywordSummaryReport = false;
    bool m_RankingDetailReport = false;
    bool m_ExcludeUnRanking = false;
};
