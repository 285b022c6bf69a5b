#pragma once

#include "tools/SuggestionParser.h"
#include "tools/SuggestionRequest.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <memory>

class KeywordList;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeWidget;

// The "Keyword Builder" dialog: the user picks a seed keyword and an engine that offers
// keyword suggestions, fetches the engine's suggestions with their search counts, and adds
// the chosen ones to the project's keyword list. It keeps the seed keywords typed so far and,
// per engine and seed keyword, the last suggestions received, in the program folder's
// KeywordBuilder/.
//
// Calling order: setKeywordList, prepare, then open(). Close, the close box
// (while idle) and Escape hide it and emit finished(); the opener then reads addToList(),
// shows its keyword list anew when it is true, and deletes the dialog.
class KeywordBuilderDialog : public QDialog, public SuggestionRequest::Window
{
    Q_OBJECT

public:
    static constexpr int DisconnectPoll = 1000; // ms between checks that a stopped fetch has ended
    static inline const QString GetCaption = QStringLiteral("&Get...");
    static inline const QString StopCaption = QStringLiteral("S&top");

    explicit KeywordBuilderDialog(QWidget* parent = nullptr);
    ~KeywordBuilderDialog() override;

    // The project's keyword list, into which the add command writes.
    void setKeywordList(std::shared_ptr<KeywordList> keywords) { m_keywords = std::move(keywords); }
    // Whether the add command ran (also when it added nothing).
    bool addToList() const { return m_addToList; }

    // Fills the engine and keyword boxes and shows the saved suggestions of the first pair.
    void prepare();
    // Adds one row at the end; a phrase that has a row already is logged and skipped.
    void addListItem(const QString& phrase, const QString& count);
    // Ends a running fetch silently: nothing of it reaches the dialog any more.
    void releaseRequest();

    // The files the dialog keeps: the seed-keyword history, and the saved suggestions of one
    // engine and seed keyword ("" when the two do not make a file name inside the folder).
    static QString historyFile();
    static QString suggestionFile(const QString& engine, const QString& keyword);

    // SuggestionRequest::Window
    void setProgress(int value) override;
    void setStatusText(const QString& text) override;
    bool addSuggestion(const QString& phrase, const QString& count) override;
    void downloadCompleted(bool replied) override;

public Q_SLOTS:
    // The close box's rule: ignored while busy, else as Close.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void populateEngines();
    void populateKeywordBox();
    void refreshKeywordList();
    void populateListView();
    void onGetClicked();
    void startFetch();
    void stopFetch();
    void onDisconnectPoll();
    void finishStop();
    void setBusyState();
    void setIdleState(const QString& message);
    void saveListView();
    void saveComboBox();
    void addSelectedToProject();
    void deleteSelectedRows();
    void saveAndClose();
    void deleteKeywordEntry();
    void clearRows();
    bool insertRow(const QString& phrase, const QString& count);
    bool showsRequestedPair() const;
    static void saveRows(const QString& engine, const QString& keyword, const QList<Suggestion>& rows);

    QComboBox* m_keywordBox;
    QComboBox* m_engineBox;
    QPushButton* m_getButton;
    QTreeWidget* m_list;
    QPushButton* m_addButton;
    QPushButton* m_deleteButton;
    QPushButton* m_closeButton = nullptr;
    QStatusBar* m_statusBar;
    QLabel* m_statusText;
    QProgressBar* m_progress;
    QTimer m_disconnectTimer;

    std::shared_ptr<KeywordList> m_keywords;
    bool m_addToList = false;
    bool m_busy = false;
    bool m_keywordTyped = false; // the keyword box shows typed text, not a picked entry
    QString m_typedText;         // the text last typed into it
    QSet<QString> m_rowKeys;     // folded phrases of the rows shown

    QPointer<SuggestionRequest> m_request;
    // The running fetch's own rows, saved under the engine and keyword it asked for even
    // when the boxes show another pair by the time it ends.
    QString m_requestEngine;
    QString m_requestKeyword;
    QList<Suggestion> m_fetched;
    QSet<QString> m_fetchedKeys;
};
