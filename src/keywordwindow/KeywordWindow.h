#pragma once

#include "foundation/Keyword.h"
#include "foundation/KeywordList.h"
#include "keywordwindow/KeywordImportJob.h"
#include "keywordwindow/KeywordTableModel.h"
#include "keywordwindow/LookupSnapshot.h"
#include "keywordwindow/PendingSaveFailures.h"
#include "keywordwindow/UnsavedKeywordFiles.h"
#include "lookup/LookupRun.h"
#include "platform/WriteQueue.h"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class AddKeywordsDialog;
class EngineTable;
class ImportProgressDialog;
class KeywordBuilderSession;
class KeywordFilterModel;
class KeywordGrid;
class KeywordWindowHost;
class KeywordWindowReports;
class Project;
class QSplitter;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

// A keyword file being imported into a keyword window.
struct KeywordImportState
{
    std::unique_ptr<KeywordImportJob> job; // while the file is read
    QPointer<ImportProgressDialog> dialog;
    std::shared_ptr<KeywordList> list; // the list it adds to
    QStringList texts;                 // read, to be added
    qsizetype next = -1;               // the next text to add; -1 while reading
};

// The keywords of one project on one engine: a grid with each keyword's last result, and
// below it the result listing of the selected keyword, the project's own addresses red and
// its competitors' green. It starts and stops lookups and takes in their results. It has
// no menus of its own: the main window's menus reach it through its public members, and
// it sets the main window's command states, status and progress through its host.
//
// Set the project, the engine table and the engine name, then load(); unload() before the
// window goes. An unattended window (a scheduled run) touches nothing of the main window.
class KeywordWindow : public QWidget
{
    Q_OBJECT

public:
    // Logical columns, in their default order.
    using Column = KeywordTableModel::Column;
    using enum KeywordTableModel::Column;

    explicit KeywordWindow(QWidget* parent = nullptr);
    ~KeywordWindow() override;

    void setHost(KeywordWindowHost* host) { m_host = host; }
    void setReports(KeywordWindowReports* reports) { m_reports = reports; }

    std::shared_ptr<Project> project() const { return m_project; }
    void setProject(std::shared_ptr<Project> project);
    void setEngineTable(std::shared_ptr<const EngineTable> engines) { m_engines = std::move(engines); }
    QString projectName() const { return m_projectName; }
    QString engineName() const { return m_engineName; }
    void setEngineName(const QString& name) { m_engineName = name; }
    bool isUnattended() const { return m_unattended; }
    void setUnattended(bool unattended) { m_unattended = unattended; }
    // While held, a run's end keeps the files it could not write for whoever drives several
    // runs as one command, rather than showing its own box.
    void setHoldSaveFailures(bool hold) { m_pendingFailures.setHeld(hold); }
    QList<platform::FileFailure> takeHeldSaveFailures(int* unlisted, QString* note);
    // Failures of earlier runs of one command: told in this window's next box, at once when
    // no run is under way.
    void tellSaveFailures(const QList<platform::FileFailure>& failures, int unlisted, const QString& note);

    // A lookup runs in this window.
    bool isOnline() const { return m_lookupState > 0; }
    // A keyword file is being imported: read, or its keywords added.
    bool isImporting() const { return m_import.has_value(); }
    // The most keywords one slice of an import adds, their grid rows included, before the
    // window's own events run again (a slice may end sooner, on its clock).
    static constexpr int ImportSliceKeywords = 4096;
    // The grid shows at least one keyword row.
    bool hasKeywords() const;
    // The window's keyword list and its keywords in list order.
    std::shared_ptr<KeywordList> keywordList() const { return m_keywords; }
    QList<KeywordList::KeywordPtr> keywords() const;

    void load();
    // Stops a running lookup (no event of it reaches the window afterwards), keeping what it
    // finished as a stop does, writes again the list files a failed save left unsaved, and
    // writes the column order. With queuedWrites, the files of what the lookup finished go to
    // the write queue rather than being written at once, and are added there: the caller
    // waits for them and tells their failures, with those known at the unload.
    void unload(QList<platform::QueuedWrite>* queuedWrites = nullptr);
    // Before the user's close: writes again the list files a failed save left unsaved and,
    // while that fails, asks whether to try again; "No" leaves them so. The close goes on.
    void saveBeforeClosing();
    // A save of the window's list files failed, and no save has written them since.
    bool hasUnsavedFiles() const { return !m_unsaved.isEmpty(); }

    // Reloads the keywords of the current project and engine; while a lookup runs or a
    // keyword file is imported, this happens once they have ended.
    void reloadKeywords();
    void highlightResultUrls();

    // The main window's commands. Every Keywords command but Copy and Export saves the
    // keyword files after it (the add dialog and the builder once they have closed); while
    // a lookup runs only the keyword list file, as the run writes the results when it ends.
    void addKeywordsCommand();
    void deleteKeywordsCommand();
    void copyKeywordsCommand();
    void pasteKeywordsCommand();
    void keywordBuilderCommand();
    void exportKeywordsCommand();
    void lookUpSelected();
    void lookUpAll();
    // Stops a running lookup; the run answers later.
    void stopLookup();
    // The Report commands: the project's index page, the text report, the spreadsheet.
    void openHtmlReport();
    void createTextReport();
    void createSpreadsheetReport();
    void createHtmlReport();

    // A result-count row ("kw(2)", "kw (12)"): cuts the suffix off text and says so.
    static bool isDuplicateKeyword(QString& text);
    // The picture file of the Show column ("keyword-found.png", "keyword-not-found.png").
    static QString iconFile(const QString& name);

    // One-shot, 1000 ms: starts the lookup of all keywords (armed by the main window).
    QTimer* lookupStartTimer() const { return m_startTimer; }

    // The parts of the window that the keyword commands and reports work on: the grid, and
    // the keywords it shows (the Show filter over the window's keyword table).
    KeywordGrid* grid() const { return m_grid; }
    KeywordFilterModel* shownKeywords() const { return m_filter; }
    QTreeWidget* resultList() const { return m_resultList; }
    QSplitter* splitter() const { return m_splitter; }
    // Grid position of a logical column.
    int columnPosition(Column column) const;
    // "0,1,2,...": the positions of the logical columns, as stored.
    QString columnOrderText() const;
    bool isShowingAll() const;
    // The Show filter: every keyword, or only the ticked ones; the rows are filled again.
    void setShowAll(bool showAll);
    // Keywords copied by the Copy command; nullopt before the first copy.
    std::optional<QStringList>& copyBuffer() { return m_copyBuffer; }

    // Fills the rows again from the keyword list, the run's first keyword selected.
    void reloadRows();
    void updateUi();
    // The selected keyword's listing in the result list (KeywordWindowResultList.cpp).
    void showRanking();
    // Writes the engine's results file, then the keyword list file.
    void saveKeywordFiles();

Q_SIGNALS:
    // A lookup of all keywords has ended (or had nothing to do, or could not start).
    void completed();
    // The running lookup has started or finished a keyword (in every window, the
    // unattended one included): a sign of life for whoever waits on it.
    void lookupProgressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class LookupMode { None, Selected, All };

    void layoutColumns();
    void layoutResultColumns();
    void setKeywordCountText();
    // The window sets the main window's command states: it has a host, is not the hidden
    // window of a scheduled run, and shows the project that the project box shows.
    bool setsCommandStates() const;
    // Delete Keywords and Copy, which follow the grid's selection.
    void updateSelectionCommands();
    void setCursorBusy(bool busy);
    void setStatus(const QString& key, const QString& text);

    void onGridMouseMove(int row, int position);
    void onGridRightButton(const QPoint& globalPosition);
    bool onBeforeEdit(int row, int position);
    void onShowBoxToggled(int tableRow);
    void onRenameRequested(int tableRow, const QString& text);
    void renameKeyword(const KeywordList::KeywordPtr& keyword, const QString& newText);
    void onSelectionChanged();
    // The tip of a grid row while the scroll box is dragged: its keyword, trimmed.
    std::optional<QString> scrollTip(int row) const;
    void onResultDoubleClicked();
    void onDeleteKey();
    // The keyword of a grid row (1 and up), or null.
    KeywordList::KeywordPtr shownKeyword(int row) const;
    QString shownText(int row) const;

    // The keyword commands. addKeywords and buildKeyword return true when their dialog is
    // open and the save follows its end.
    bool addKeywords();
    void onAddKeywordsFinished(AddKeywordsDialog* dialog);
    void addKeywordRows(const QStringList& texts);
    // After an add: the last row selected, the commands' states set.
    void showAddedRows();
    void deleteKeywords();
    void removeKeywords(const QStringList& texts);
    void copyKeywords();
    void pasteKeywords();
    bool buildKeyword();
    void onBuilderFinished(bool addToList);
    // The export's file, chosen by the user; "" when there is nothing to export or the user
    // cancelled.
    QString exportFileName();
    void exportKeywords(const QString& fileName);
    void saveAfterCommand();
    // What a save of the list file or the results file wrote: a failed one is written again
    // by the next save. The window of a scheduled run keeps nothing: it goes with its run.
    void noteListSave(bool saved);
    void noteResultsSave(bool saved);
    // Writes again what a failed save left unsaved; the results file only with results and
    // when no run, and no reload of results written meanwhile, is waiting.
    bool saveUnsavedFiles(bool results);
    // The import of a keyword file: read and split on a thread of its own, then its texts
    // added to the list a slice at a time, so that the window answers throughout. Its
    // progress window is window-modal: nothing retargets the window or ends the program
    // under it; the program's end keeps what it has added, as Cancel does.
    void startImport(const QString& fileName, const QString& separator);
    void onImportRead();
    void addImportSlice();
    void showImportProgress();
    void raiseImportProgress();
    // The user's Cancel: nothing more is added; what was added stays and is saved.
    void cancelImport();
    // The import's end, whichever way: the list files saved, then a reload that waited.
    void endImportCommand();
    // Ends the import's state; whether it had begun adding keywords.
    bool closeImport();
    // Closes an open add dialog or builder; nothing of it runs afterwards.
    void closeCommandDialogs();

    // A scheduled run has this window's project and engine: no lookup starts here meanwhile.
    bool isHeldByScheduledRun() const;
    void lookupAllKeywords();
    void lookupSelectedKeywords();
    void startRun(const QStringList& batch);
    void launchRun();
    void releaseRun();
    void onRunProgress();
    void onRunCompleted();
    // The engine report of a finished run, once its results file is written.
    void reportRun(int serial);
    // The end of a run once its files are written: online no more, completed, status.
    void finishRun(int serial);
    void onRunCancelled();
    // The files a stopped run queues: the results file (unless another run has just written
    // it) and the keyword list file; a file not queued has no future.
    struct StoppedRunWrites
    {
        platform::QueuedWrite results;
        platform::QueuedWrite list;
        QList<platform::QueuedWrite> queued() const;
    };
    // A run that ends early: the keywords it did not finish get back what they showed at
    // its start, and when it finished any keyword, the list is written as a keyword command
    // writes it (results file, then keyword list file; a scheduled run's window, whose list
    // may be older than the file, writes no list file), and the engine's page from it as a
    // completed run writes that. Once per run: from its cancelled, or from unload, after which
    // no event of the run reaches the window. With queued the files go to the write queue
    // (the page after them) and are kept there; without, they are written at once.
    void keepStoppedRun(const QStringList& finished, StoppedRunWrites* queued = nullptr);
    // The stopped run stays online until its writes and the stop's have ended; then its one
    // box, its status and a reload that waited.
    void awaitStopWrites();
    void finishStop(int serial);
    void onStartTimer();
    void runPendingReset();
    // Adds the run's result files that could not be written, of its writes that have ended,
    // to the lookup's one box.
    void addRunFailures(platform::SaveFailureScope& failures) const;
    // For whoever waits for the queue at the unload: the run's writes and its end's, told once
    // they have ended; what the run's writes could not write is added to failures at once when
    // they all have.
    void handOverRunWrites(QList<platform::QueuedWrite>& queuedWrites, platform::SaveFailureScope& failures);

    KeywordWindowHost* m_host = nullptr;
    KeywordWindowReports* m_reports = nullptr;
    std::shared_ptr<Project> m_project;
    QString m_projectName;
    std::shared_ptr<const EngineTable> m_engines;
    QString m_engineName;
    bool m_unattended = false;
    int m_lookupState = 0;
    bool m_finishing = false; // the finished or stopped run's files are being written
    int m_runSerial = 0;      // which run's end a late report belongs to
    LookupMode m_lookupMode = LookupMode::None;
    QPointer<LookupRun> m_run;
    std::shared_ptr<KeywordList> m_keywords;
    // The Copy command's texts: the window's own, kept across retargeting.
    std::optional<QStringList> m_copyBuffer;
    QPointer<AddKeywordsDialog> m_addDialog;
    using Import = KeywordImportState;
    std::optional<Import> m_import;
    QTimer* m_importTimer = nullptr;
    std::unique_ptr<KeywordBuilderSession> m_builder;
    QString m_lookupKeyword;
    bool m_refilling = false;
    int m_lastRow = 0;
    bool m_loaded = false;
    bool m_resetPending = false;
    LookupSnapshot m_snapshot;
    QList<platform::FileFailure> m_endFailures; // what the run's end could not write, for its box
    QList<platform::QueuedWrite> m_endWrites;   // the writes of the run's end, while they are queued
    StoppedRunWrites m_stopWrites;              // the stop's, until they have ended
    // Failures held for, or handed from, the command's other runs.
    PendingSaveFailures m_pendingFailures;
    // The list files whose last save failed.
    UnsavedKeywordFiles m_unsaved;

    KeywordTableModel* m_table;
    KeywordFilterModel* m_filter;
    KeywordGrid* m_grid;
    QTreeWidget* m_resultList;
    QSplitter* m_splitter;
    QTimer* m_startTimer;
};
