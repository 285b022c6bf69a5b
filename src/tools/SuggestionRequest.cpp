/*
 * Drives one keyword-suggestion fetch. start builds the address from the engine's markers and the
 * keyword, reports progress 1 and hands the address to the page fetcher, which calls pageFetched
 * when the page arrives. pageFetched parses the reply, passes each suggestion to the window, shows
 * a message and reports downloadCompleted; failures to start or to parse are logged rather than
 * thrown. m_window is the shared guard: closeFetcher clears it, and every step that may let the
 * event loop run checks it again.
 */
#include "tools/SuggestionRequest.h"

#include "foundation/ErrorLog.h"
#include "lookup/ErrorText.h"
#include "platform/AppError.h"
#include "platform/UiServices.h"
#include "tools/SuggestionParser.h"

// The fetcher is a child of this request, and setOwner makes the request receive its pageFetched
// and setDisconnected calls.
SuggestionRequest::SuggestionRequest(QObject* parent) : QObject(parent), m_fetcher(new PageFetcher(this))
{
    m_fetcher->setOwner(this);
}

SuggestionRequest::~SuggestionRequest()
{
    // A destructor must not throw, so anything closeFetcher throws is dropped.
    try {
        closeFetcher();
    } catch (...) {
    }
}

QString SuggestionRequest::suggestUrl() const
{
    return SuggestionParser::suggestUrl(SuggestionMarkers::read(m_engineName), m_keyword);
}

bool SuggestionRequest::start()
{
    try {
        // m_fetcher is a guarded pointer and becomes null once the fetcher is released or deleted;
        // either gap is logged as ObjectNotSet and start returns false.
        if (!m_fetcher || !m_window)
            throw platform::AppError(platform::err::ObjectNotSet);
        const QString url = suggestUrl();
        m_window->setProgress(1);
        m_window->setStatusText(RetrievingText);
        m_fetcher->fetch(url);
        return true;
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("clsKeywordBuilder_Connect Error:  ") + lookup::errorText(e));
        return false;
    }
}

void SuggestionRequest::stop()
{
    if (m_fetcher)
        m_fetcher->cancel();
}

bool SuggestionRequest::isRunning() const
{
    return m_fetcher && m_fetcher->busy();
}

void SuggestionRequest::closeFetcher()
{
    // The window is cleared first, so a reply already being handled stops at its next check.
    m_window = nullptr;
    if (m_fetcher) {
        m_fetcher->release();
        m_fetcher = nullptr;
    }
}

void SuggestionRequest::pageFetched(int, const QString& page)
{
    if (!m_window)
        return;
    // A message box lets the event loop run: the window may close this request meanwhile.
    QPointer<SuggestionRequest> self(this);
    const auto windowGone = [&] { return !self || !m_window; };
    bool replied = false;
    try {
        // An empty page means the fetch failed: a connection error is shown and the window gets
        // downloadCompleted(false).
        if (!page.isEmpty()) {
            parseReply(page);
            if (windowGone())
                return;
            platform::showMessage(QStringLiteral("Retrieving data completed."),
                                  platform::mb::Information | platform::mb::OkOnly, Title);
            if (windowGone())
                return;
            m_window->setProgress(3);
            replied = true;
        } else {
            platform::showMessage(QStringLiteral("Connection error. Please try again"),
                                  platform::mb::Critical | platform::mb::OkOnly, Title);
            if (windowGone())
                return;
        }
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("clsKeywordBuilder_ProcessData error:  ") + lookup::errorText(e));
        if (windowGone())
            return;
        // The window goes back to idle and shows what it had saved.
        replied = false;
    }
    m_window->downloadCompleted(replied);
}

void SuggestionRequest::parseReply(const QString& reply)
{
    const QString label = QStringLiteral("clsKeywordBuilder_GetResult: ");
    try {
        m_window->setProgress(2);
        // The markers are read from the engine definitions file on each reply, as suggestUrl does
        // for each address.
        const QList<Suggestion> rows = SuggestionParser::parse(SuggestionMarkers::read(m_engineName), reply);
        for (const Suggestion& row : rows) {
            if (!m_window)
                return;
            // A repeated phrase is left out; the suggestions after it still count.
            if (!m_window->addSuggestion(row.phrase, row.count))
                ErrorLog::write(label + platform::errorDescription(platform::err::DuplicateKey));
        }
    } catch (const std::exception& e) {
        // Parse errors are logged here and not rethrown, so pageFetched still shows completion and
        // reports a reply.
        ErrorLog::write(label + lookup::errorText(e));
    }
}
