#include "platform/SmtpClient.h"

#include "platform/AppError.h"

#include <QSocketNotifier>
#include <QUrl>
#include <curl/curl.h>
#include <mutex>

namespace platform {

namespace {

void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QByteArray angleAddress(const QString& address)
{
    return '<' + address.toUtf8() + '>';
}

} // namespace

// One exchange: the easy handle and everything curl keeps pointers into.
struct SmtpClient::Transfer
{
    CURL* easy = nullptr;
    curl_slist* recipients = nullptr;
    QByteArray url;
    QByteArray sender;
    QByteArray message;
    qsizetype offset = 0;
    QByteArray user;
    QByteArray password;
    QByteArray proxy;
    QByteArray proxyUser;
    QByteArray proxyPassword;
    QByteArray caFile;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // The session is set up once the envelope's first command goes out.
    bool sessionReady = false;
    bool stalled = false;
    // The server's last 4xx or 5xx reply (a QUIT's reply may follow it).
    QString lastRefusal;

    ~Transfer()
    {
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(recipients);
    }
};

SmtpClient::SmtpClient(QObject* parent) : QObject(parent)
{
    initCurl();
    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &SmtpClient::onSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &SmtpClient::onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    m_curlTimer.setSingleShot(true);
    connect(&m_curlTimer, &QTimer::timeout, this, &SmtpClient::onCurlTimer);
    m_stallTimer.setSingleShot(true);
    connect(&m_stallTimer, &QTimer::timeout, this, &SmtpClient::onStalled);
}

SmtpClient::~SmtpClient()
{
    ++m_generation;
    endTransfer();
    curl_multi_cleanup(static_cast<CURLM*>(m_multi));
    for (auto& [socket, watch] : m_watches) {
        delete watch.read;
        delete watch.write;
    }
}

void SmtpClient::send(const QString& sender, const QStringList& recipients, const QByteArray& message)
{
    if (m_busy)
        throw AppError(err::InvalidCall);

    QUrl url;
    url.setScheme(m_port == 465 ? QStringLiteral("smtps") : QStringLiteral("smtp"));
    url.setHost(m_host.trimmed(), QUrl::StrictMode);
    url.setPort(m_port);
    QUrl proxy;
    if (!m_proxyHost.isEmpty()) {
        proxy.setScheme(QStringLiteral("http"));
        proxy.setHost(m_proxyHost.trimmed(), QUrl::StrictMode);
        proxy.setPort(m_proxyPort);
    }
    m_busy = true;
    if (m_host.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty()) {
        m_busy = false;
        notify(MethodConnect, CURLE_URL_MALFORMAT,
               QString::fromUtf8(curl_easy_strerror(CURLE_URL_MALFORMAT)));
        return;
    }
    if (!m_proxyHost.isEmpty() && (!proxy.isValid() || proxy.host().isEmpty())) {
        m_busy = false;
        notify(MethodConnect, CURLE_COULDNT_RESOLVE_PROXY,
               QString::fromUtf8(curl_easy_strerror(CURLE_COULDNT_RESOLVE_PROXY)));
        return;
    }

    auto transfer = std::make_unique<Transfer>();
    transfer->easy = curl_easy_init();
    if (!transfer->easy) {
        m_busy = false;
        throw AppError(err::InvalidCall);
    }
    CURL* easy = transfer->easy;
    transfer->url = url.toString(QUrl::FullyEncoded).toUtf8();
    transfer->sender = angleAddress(sender);
    for (const QString& recipient : recipients)
        transfer->recipients = curl_slist_append(transfer->recipients, angleAddress(recipient).constData());
    transfer->message = message;

    curl_easy_setopt(easy, CURLOPT_URL, transfer->url.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    // The session ends with the message (QUIT), not in a cache of open connections.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(m_connectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, long((m_stallTimeoutMs + 999) / 1000));
    curl_easy_setopt(easy, CURLOPT_MAIL_FROM, transfer->sender.constData());
    curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, transfer->recipients);
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &SmtpClient::onRead);
    curl_easy_setopt(easy, CURLOPT_READDATA, this);
    // The protocol's lines pass through onDebug (nothing is printed): they tell when the
    // session is set up and what the server answered.
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &SmtpClient::onDebug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);

    curl_easy_setopt(easy, CURLOPT_USE_SSL, long(m_authentication ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_caFile.isEmpty()) {
        transfer->caFile = m_caFile.toLocal8Bit();
        curl_easy_setopt(easy, CURLOPT_CAINFO, transfer->caFile.constData());
    }
    if (m_authentication) {
        transfer->user = m_user.toUtf8();
        transfer->password = m_password.toUtf8();
        curl_easy_setopt(easy, CURLOPT_USERNAME, transfer->user.constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, transfer->password.constData());
    }

    // Never a proxy from the environment: only the one given.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    if (m_proxyHost.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
    } else {
        transfer->proxy = proxy.toString(QUrl::FullyEncoded).toUtf8();
        curl_easy_setopt(easy, CURLOPT_PROXY, transfer->proxy.constData());
        curl_easy_setopt(easy, CURLOPT_HTTPPROXYTUNNEL, 1L);
        if (!m_proxyUser.isEmpty()) {
            transfer->proxyUser = m_proxyUser.toUtf8();
            transfer->proxyPassword = m_proxyPassword.toUtf8();
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, transfer->proxyUser.constData());
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, transfer->proxyPassword.constData());
            curl_easy_setopt(easy, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
        }
    }

    m_transfer = transfer.release();
    if (curl_multi_add_handle(static_cast<CURLM*>(m_multi), easy) != CURLM_OK) {
        delete m_transfer;
        m_transfer = nullptr;
        m_busy = false;
        throw AppError(err::InvalidCall);
    }
    noteProgress();
}

void SmtpClient::disconnectFromServer()
{
    // The session closed with the message; a running one is ended here.
    endTransfer();
    m_busy = false;
    notify(MethodDisconnect, 0, QString());
}

void SmtpClient::abort()
{
    ++m_generation;
    endTransfer();
    m_busy = false;
}

void SmtpClient::notify(int method, int code, const QString& text)
{
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation, method, code, text] {
            if (generation == m_generation)
                Q_EMIT done(method, code, text);
        },
        Qt::QueuedConnection);
}

void SmtpClient::noteProgress()
{
    if (m_transfer && m_stallTimeoutMs > 0)
        m_stallTimer.start(m_stallTimeoutMs);
}

size_t SmtpClient::onRead(char* buffer, size_t size, size_t count, void* client)
{
    auto* self = static_cast<SmtpClient*>(client);
    Transfer* t = self->m_transfer;
    const qsizetype n = qMin(qsizetype(size * count), t->message.size() - t->offset);
    memcpy(buffer, t->message.constData() + t->offset, size_t(n));
    t->offset += n;
    self->noteProgress();
    return size_t(n);
}

int SmtpClient::onDebug(void*, int type, char* data, size_t size, void* client)
{
    auto* self = static_cast<SmtpClient*>(client);
    Transfer* t = self->m_transfer;
    if (!t)
        return 0;
    if (type != CURLINFO_TEXT)
        self->noteProgress();
    if (type == CURLINFO_HEADER_OUT && !t->sessionReady &&
        QByteArray::fromRawData(data, qsizetype(size)).startsWith("MAIL FROM:")) {
        t->sessionReady = true;
        self->notify(MethodConnect, 0, QString());
    } else if (type == CURLINFO_HEADER_IN && size > 0 && (data[0] == '4' || data[0] == '5')) {
        t->lastRefusal = QString::fromUtf8(data, qsizetype(size)).trimmed();
    }
    return 0;
}

int SmtpClient::onSocket(void*, int socket, int what, void* client, void*)
{
    static_cast<SmtpClient*>(client)->watchSocket(socket, what);
    return 0;
}

void SmtpClient::watchSocket(qintptr socket, int what)
{
    Watch& watch = m_watches[socket];
    const auto setWatch = [&](QSocketNotifier*& notifier, QSocketNotifier::Type type, bool on,
                              int direction) {
        if (on && !notifier) {
            notifier = new QSocketNotifier(socket, type, this);
            connect(notifier, &QSocketNotifier::activated, this,
                    [this, socket, direction] { onSocketReady(socket, direction); });
        } else if (!on && notifier) {
            // It may be the notifier whose signal is being handled.
            notifier->setEnabled(false);
            notifier->deleteLater();
            notifier = nullptr;
        }
    };
    const bool remove = what == CURL_POLL_REMOVE;
    setWatch(watch.read, QSocketNotifier::Read, !remove && (what & CURL_POLL_IN), CURL_CSELECT_IN);
    setWatch(watch.write, QSocketNotifier::Write, !remove && (what & CURL_POLL_OUT), CURL_CSELECT_OUT);
    if (remove)
        m_watches.erase(socket);
}

int SmtpClient::onTimer(void*, long timeoutMs, void* client)
{
    auto* self = static_cast<SmtpClient*>(client);
    if (timeoutMs < 0)
        self->m_curlTimer.stop();
    else
        self->m_curlTimer.start(int(timeoutMs));
    return 0;
}

void SmtpClient::onCurlTimer()
{
    int running = 0;
    curl_multi_socket_action(static_cast<CURLM*>(m_multi), CURL_SOCKET_TIMEOUT, 0, &running);
    readMessages();
}

void SmtpClient::onSocketReady(qintptr socket, int direction)
{
    int running = 0;
    curl_multi_socket_action(static_cast<CURLM*>(m_multi), curl_socket_t(socket), direction, &running);
    readMessages();
}

void SmtpClient::readMessages()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(static_cast<CURLM*>(m_multi), &left)) {
        if (message->msg == CURLMSG_DONE && m_transfer && message->easy_handle == m_transfer->easy) {
            finish(message->data.result);
            return;
        }
    }
}

void SmtpClient::onStalled()
{
    if (!m_transfer)
        return;
    m_transfer->stalled = true;
    finish(CURLE_OPERATION_TIMEDOUT);
}

void SmtpClient::finish(int curlCode)
{
    Transfer* t = m_transfer;
    QString text;
    if (curlCode != CURLE_OK) {
        if (t->stalled)
            text = QString::fromUtf8(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)) +
                   QStringLiteral(": no progress for %1 ms").arg(m_stallTimeoutMs);
        else if (t->errorBuffer[0])
            text = QString::fromUtf8(t->errorBuffer).trimmed();
        else
            text = QString::fromUtf8(curl_easy_strerror(CURLcode(curlCode)));
        // curl names the refused step and code; the server's own words say why.
        const QString reply = t->lastRefusal;
        if (!reply.isEmpty() && !text.contains(reply))
            text += QStringLiteral(" - ") + reply;
    }
    const bool sessionReady = t->sessionReady;
    endTransfer();
    m_busy = false;
    if (curlCode == CURLE_OK && !sessionReady)
        notify(MethodConnect, 0, QString());
    notify(sessionReady || curlCode == CURLE_OK ? MethodSend : MethodConnect, curlCode, text);
}

// Takes the running exchange off the multi handle and frees it (closing its connection).
void SmtpClient::endTransfer()
{
    m_stallTimer.stop();
    if (!m_transfer)
        return;
    Transfer* t = m_transfer;
    m_transfer = nullptr;
    curl_multi_remove_handle(static_cast<CURLM*>(m_multi), t->easy);
    delete t;
}

} // namespace platform
