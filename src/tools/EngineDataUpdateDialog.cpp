/*
 * A modal dialog downloads engine definitions from the dealer's update server and puts them in
 * place through EngineDataFile. Start makes a fresh PageFetcher. pageFetched checks and writes the
 * page. showUpdateError and finishUpdate return the controls to idle. m_busy is the shared state:
 * it chooses what the Start/Stop button does, drops late pages and blocks closing while a transfer
 * runs. In automatic mode, finishing ends the dialog instead, and openFor hands replaced() to its
 * callback.
 */
#include "tools/EngineDataUpdateDialog.h"

#include "foundation/DealerSettings.h"
#include "foundation/ErrorLog.h"
#include "foundation/Startup.h"
#include "lookup/ErrorText.h"
#include "platform/UiServices.h"
#include "tools/EngineDataFile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("Update Engine Data");

// Uses the settings loaded at start-up when there are any; otherwise it loads a fresh copy on
// every call.
DealerSettings dealer()
{
    if (startup::dealerSettings)
        return *startup::dealerSettings;
    DealerSettings settings;
    settings.load();
    return settings;
}

} // namespace

// Progress runs from 0 to 3: 1 when the download starts, 2 when the page holds usable definitions,
// 3 when the file is replaced. The fetcher made here is released and replaced by start().
EngineDataUpdateDialog::EngineDataUpdateDialog(QWidget* parent)
    : QDialog(parent), m_message(new QLabel(IntroText)), m_connectStatus(new QLabel),
      m_progress(new QProgressBar), m_fetcher(new PageFetcher(this))
{
    setWindowTitle(kTitle);
    setModal(true);

    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("picture"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    m_message->setObjectName(QStringLiteral("messageLabel"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_message->setMinimumHeight(m_message->fontMetrics().lineSpacing() * 6);
    m_connectStatus->setObjectName(QStringLiteral("connectStatusLabel"));
    m_connectStatus->hide();
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setRange(0, 3);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    auto* buttonBox = new QDialogButtonBox;
    m_startButton = buttonBox->addButton(StartCaption, QDialogButtonBox::ActionRole);
    m_startButton->setObjectName(QStringLiteral("startButton"));
    m_startButton->setDefault(true);
    m_closeButton = buttonBox->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setAutoDefault(false);

    auto* text = new QVBoxLayout;
    text->addWidget(m_message, 1);
    text->addWidget(m_connectStatus);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(m_progress);
    layout->addWidget(buttonBox);
    resize(460, 240);

    m_fetcher->setOwner(this);
    connect(m_startButton, &QPushButton::clicked, this, &EngineDataUpdateDialog::onStartClicked);
    // Close (Finish once an update has ended) ends the dialog as accepted.
    connect(buttonBox, &QDialogButtonBox::rejected, this, [this] { done(QDialog::Accepted); });
}

// Turns the busy cursor off if the dialog goes while still busy.
EngineDataUpdateDialog::~EngineDataUpdateDialog()
{
    if (m_busy)
        platform::setBusyCursor(false);
    releaseFetcher();
}

// The dialog deletes itself on close. finished, when given, receives replaced() however the dialog
// ends.
EngineDataUpdateDialog* EngineDataUpdateDialog::openFor(QWidget* parent, Finished finished)
{
    auto* dialog = new EngineDataUpdateDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, dialog, [dialog, finished] {
        if (finished)
            finished(dialog->replaced());
    });
    dialog->open();
    dialog->activateWindow();
    return dialog;
}

QString EngineDataUpdateDialog::downloadAddress()
{
    QString base = dealer().updateServer();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/enginedata/zoreng4.dat");
}

// Nulling the pointer makes a second call do nothing, as when the destructor follows an earlier
// release.
void EngineDataUpdateDialog::releaseFetcher()
{
    if (m_fetcher) {
        m_fetcher->release();
        m_fetcher = nullptr;
    }
}

void EngineDataUpdateDialog::setMessage(const QString& text, bool error)
{
    m_message->setText(text);
    m_message->setStyleSheet(error ? QStringLiteral("color: rgb(255, 0, 0);")
                                   : QStringLiteral("color: black;"));
}

// The caption and m_busy must agree, so a click matching neither state does nothing. A failure is
// logged and reported, and a running update returns to idle.
void EngineDataUpdateDialog::onStartClicked()
{
    try {
        const QString caption = m_startButton->text();
        if (caption == StopCaption && m_busy)
            stop();
        else if (caption == StartCaption && !m_busy)
            start();
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("StatsUpdate_Error: ") + lookup::errorText(e));
        platform::showMessage(QStringLiteral("Error occur while update Engine Data file. Please report this "
                                             "error to '") +
                                  dealer().supportEmail() + QStringLiteral("' for help."),
                              platform::mb::Information | platform::mb::OkOnly, kTitle);
        // Back to where a new attempt can be made.
        if (m_busy) {
            releaseFetcher();
            platform::setBusyCursor(false);
            showUpdateError();
        }
    }
}

// Close stays disabled until the update ends. An earlier fetcher is released before the new one
// starts, so only one transfer reports back.
void EngineDataUpdateDialog::start()
{
    m_busy = true;
    m_disconnected = false;
    m_startButton->setText(StopCaption);
    m_progress->setValue(1);
    setMessage(WaitText, false);
    m_connectStatus->setText(QStringLiteral("Connecting to web server ....."));
    m_connectStatus->show();
    m_closeButton->setEnabled(false);
    releaseFetcher();
    m_fetcher = new PageFetcher(this);
    m_fetcher->setOwner(this);
    m_fetcher->fetch(downloadAddress());
}

// m_automatic makes finishUpdate end the dialog, so an automatic run closes itself on success or
// failure. A failure here is logged without a message box.
void EngineDataUpdateDialog::autoUpdate()
{
    m_automatic = true;
    try {
        start();
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("StatsUpdate_Error: ") + lookup::errorText(e));
        releaseFetcher();
        showUpdateError();
    }
}

// With no transfer running, the update ends here; otherwise a cancel is requested and its end
// arrives later.
void EngineDataUpdateDialog::stop()
{
    platform::setBusyCursor(true);
    if (!m_fetcher || !m_fetcher->busy()) {
        // No transfer runs whose end would be reported.
        releaseFetcher();
        platform::setBusyCursor(false);
        finishUpdate();
        return;
    }
    m_fetcher->cancel();
}

// Finishes only while busy, so a disconnect after the update has ended does not finish it twice.
void EngineDataUpdateDialog::setDisconnected(bool value)
{
    m_disconnected = value;
    if (value && m_busy)
        finishUpdate();
}

// Disabling Start on success keeps this dialog from fetching over the new file again.
void EngineDataUpdateDialog::pageFetched(int, const QString& page)
{
    if (!m_busy)
        return;
    try {
        // Only engine definitions replace the file: an error page of a server or proxy does not.
        if (!EngineDataFile::isUsable(page)) {
            showUpdateError();
            return;
        }
        m_progress->setValue(2);
        QString error;
        if (!EngineDataFile::replace(page, &error)) {
            ErrorLog::write(QStringLiteral("frmUpdateEngines_ProcessData:  ") + error);
            showUpdateError();
            return;
        }
        m_replaced = true;
        m_progress->setValue(3);
        m_startButton->setEnabled(false);
        setMessage(SuccessText, false);
        finishUpdate();
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmUpdateEngines_ProcessData:  ") + lookup::errorText(e));
        showUpdateError();
    }
}

void EngineDataUpdateDialog::showUpdateError()
{
    setMessage(ErrorText, true);
    finishUpdate();
}

// Clears m_busy on both paths, which lets reject and closeEvent end the dialog. A manual run stays
// open with Close renamed Finish, and the progress bar keeps its last value.
void EngineDataUpdateDialog::finishUpdate()
{
    if (m_automatic) {
        m_busy = false;
        done(QDialog::Accepted);
        return;
    }
    m_busy = false;
    m_startButton->setText(StartCaption);
    m_connectStatus->hide();
    m_closeButton->setEnabled(true);
    m_closeButton->setText(QStringLiteral("Finish"));
    QApplication::beep();
}

// Escape and other reject requests are ignored while an update runs.
void EngineDataUpdateDialog::reject()
{
    if (!m_busy)
        done(QDialog::Rejected);
}

void EngineDataUpdateDialog::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
