#pragma once

#include "lookup/PageFetcher.h"
#include "tools/OptimizerJob.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

// The "Web Site Optimizer" window: the user names a web page or a local HTML file, the
// window fetches or reads it, and the page's advice report is written into the Optimizer
// folder and opened. The last 30 web addresses are kept in "dmlist.dat".
//
// Open it with showWindow(); it deletes itself when closed.
class OptimizerWindow : public QWidget, public PageFetcher::Owner
{
    Q_OBJECT

public:
    static constexpr int MaxHistory = 30;
    static inline const QString HistorySection = QStringLiteral("Optimizer");

    explicit OptimizerWindow(QWidget* parent = nullptr);
    ~OptimizerWindow() override;

    // Shows the one optimizer window (made when none is open) and returns at once.
    static OptimizerWindow* showWindow(QWidget* parent = nullptr);
    // The recent-address file, "dmlist.dat" in the program folder.
    static QString historyFile();

    // The fetched page or a read local file: starts its analysis on a thread of its own and
    // returns; the report is written and opened when the analysis ends. Meanwhile the
    // button reads "&Cancel".
    void processData(int status, const QString& page);
    // The whole file as text (UTF-8 when valid, else Windows-1252); "" after a message
    // when it cannot be read.
    static QString getFileData(const QString& path);
    // Puts text at the top of the list unless the list holds it (letter case ignored).
    static void addKeywordToList(QComboBox* box, const QString& text);
    // Writes the list (at most 30 entries) as the whole section of the recent-address file.
    static void saveListToFile(QComboBox* box, const QString& section);
    // Fills the list from the recent-address file, up to the first empty key.
    static void loadDomains(QComboBox* box, const QString& section, int max);
    // Starts fetching the address in the address box.
    void connectToSite();

    // PageFetcher::Owner
    void pageFetched(int status, const QString& page) override;
    void setDisconnected(bool value) override;

    bool isFetching() const { return m_fetching; }
    bool isAnalysing() const { return m_job != nullptr; }

Q_SIGNALS:
    // The main window's first status panel should be emptied.
    void mainStatusCleared();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onOptimizerClicked();
    void onFileClicked();
    void setStatus(const QString& text);
    void returnToIdle();
    void cancelAnalysis();
    void failAnalysis(const QString& description);
    void writeReport(const QString& report, const QString& address);

    QComboBox* m_siteBox;
    QToolButton* m_fileButton;
    QPushButton* m_optimizerButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QLabel* m_statusPanel;
    QPointer<PageFetcher> m_fetcher;
    QPointer<OptimizerJob> m_job; // the running analysis
    QString m_pendingAddress;     // what was typed when the analysis started
    bool m_fetching = false;
    bool m_historySaved = false;
};
