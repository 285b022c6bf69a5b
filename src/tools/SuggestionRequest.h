#pragma once

#include "lookup/PageFetcher.h"

#include <QObject>
#include <QPointer>
#include <QString>

// One keyword-suggestion request: asks one engine's suggestion service for a seed keyword
// through its own page fetcher, cuts the reply into suggestions and hands them, with
// progress (1 sent, 2 parsing, 3 done) and status text, to the window that made it.
//
// Calling order: create, setWindow, setEngineName, setKeyword, start. The window then gets
// downloadCompleted once, or, after stop, the request's disconnected() turns true.
// closeFetcher (or deleting the request) ends it without any further call of the window.
class SuggestionRequest : public QObject, public PageFetcher::Owner
{
    Q_OBJECT

public:
    // What the request needs of the window that shows its suggestions.
    class Window
    {
    public:
        virtual ~Window() = default;
        virtual void setProgress(int value) = 0;
        virtual void setStatusText(const QString& text) = 0;
        // Adds one suggestion row; false (and nothing added) when the phrase has a row.
        virtual bool addSuggestion(const QString& phrase, const QString& count) = 0;
        // The fetch ended; replied tells whether a reply with content was parsed.
        virtual void downloadCompleted(bool replied) = 0;
    };

    static inline const QString RetrievingText = QStringLiteral("Retrieving data from the search engine ...");
    static inline const QString Title = QStringLiteral("Keyword Builder");

    explicit SuggestionRequest(QObject* parent = nullptr);
    ~SuggestionRequest() override;

    void setWindow(Window* window) { m_window = window; }
    // The engine, which is also its section's name in the engine definitions file.
    void setEngineName(const QString& value) { m_engineName = value; }
    void setKeyword(const QString& value) { m_keyword = value; }

    // Starts the fetch and returns at once; false (logged) when it could not start.
    bool start();
    // Asks the fetcher to cancel; disconnected() turns true when the transfer has ended.
    void stop();
    // Whether a transfer runs or is about to be tried again.
    bool isRunning() const;
    bool disconnected() const { return m_disconnected; }
    // Ends the fetcher: nothing of this request reaches the window any more.
    void closeFetcher();

    // The address start() fetches.
    QString suggestUrl() const;

    // PageFetcher::Owner
    void pageFetched(int status, const QString& page) override;
    void setDisconnected(bool value) override { m_disconnected = value; }

private:
    void parseReply(const QString& reply);

    Window* m_window = nullptr;
    QPointer<PageFetcher> m_fetcher;
    QString m_engineName;
    QString m_keyword;
    bool m_disconnected = false;
};
