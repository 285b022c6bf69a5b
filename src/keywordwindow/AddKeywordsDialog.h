#pragma once

#include "foundation/Project.h"
#include "lookup/PageFetcher.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The dialog behind the keyword window's add command. It collects keywords three ways:
// typed one per line, from a text file with a chosen separator, or from the meta keywords
// of a web page, which it fetches itself. It changes no keyword list: it ends with an
// outcome and the text or file name that its opener reads before deleting it.
//
// Calling order: setKeywordText, setProject, prepare, then open(); the opener reads the
// outcome when finished(outcome()) arrives (0 when closed through the window frame).
class AddKeywordsDialog : public QDialog, public PageFetcher::Owner
{
    Q_OBJECT

public:
    enum Action { NoAction = 0, OkAction = 1, CancelAction = 2, ImportAction = 3 };

    explicit AddKeywordsDialog(QWidget* parent = nullptr);
    ~AddKeywordsDialog() override;

    // When set, the Import button is disabled.
    void setUpdateStatus(bool value);
    qint32 outcome() const { return m_outcome; }
    // After Import: the chosen file's full name.
    QString importFileName() const { return m_importFileName; }
    // The separator the import asks for: a picked entry or what the user typed.
    QString separator() const;
    // In: the text prepare() puts into the typing box. Out (after OK): the typed keywords,
    // then the fetched ones, one per line.
    QString keywordText() const { return m_keywordText; }
    void setKeywordText(const QString& value) { m_keywordText = value; }
    // The project whose tracked addresses fill the web-site box.
    void setProject(const Project& project) { m_project = project; }

    // Fills the web-site box, the typing box and the separator list.
    void prepare();
    // Starts fetching the page named in the web-site box.
    void loadSiteKeywords();

    // PageFetcher::Owner
    void pageFetched(int status, const QString& page) override;
    void setDisconnected(bool value) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void load();
    void enableButtons();
    void onOk();
    void onCancel();
    void onImport();
    void onGetClicked();
    // Back to idle: "&Get", no status text, OK enabled, default pointer.
    void endFetch();
    // Ends the fetcher of an earlier fetch: nothing of it reaches the dialog any more.
    void releaseFetcher();
    bool isFetching() const;

    QTabWidget* m_tabs;
    QPlainTextEdit* m_keywordsEdit;
    QComboBox* m_separatorBox;
    QPushButton* m_importButton;
    QComboBox* m_siteBox;
    QPushButton* m_getButton;
    QCheckBox* m_appendBox;
    QListWidget* m_fetchedList;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QLabel* m_statusLabel;

    bool m_updateStatus = false;
    qint32 m_outcome = NoAction;
    QString m_importFileName;
    QString m_keywordText;
    Project m_project;
    QPointer<PageFetcher> m_fetcher;
};
