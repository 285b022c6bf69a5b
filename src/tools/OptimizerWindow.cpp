/*
 * Runs the optimizer window, which takes a typed address or chosen file, gets the page and hands
 * it to an OptimizerJob whose report is then saved and opened. A web address is checked, put into
 * the history, and fetched through PageFetcher, which answers in pageFetched. A local file is read
 * at once by getFileData. Both paths end in processData, which starts the job; its finished or
 * failed signal leads to writeReport or failAnalysis, and both of those end in returnToIdle. The
 * Optimizer button's text holds the state: while a fetch or analysis runs it reads "&Cancel", and
 * a click then stops the work instead of starting it.
 */
#include "tools/OptimizerWindow.h"

#include "foundation/ErrorLog.h"
#include "foundation/IniValues.h"
#include "foundation/TextFiles.h"
#include "foundation/WindowPlacement.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "platform/UiServices.h"
#include "tools/AdviceReport.h"
#include "tools/PageAnalysis.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// onOptimizerClicked compares the button text with this to tell a start from a cancel.
const QString kOptimizer = QStringLiteral("&Optimizer");
const QString kCancel = QStringLiteral("&Cancel");
const QString kTitle = QStringLiteral("Optimizer");
const QString kFileFilter =
    QStringLiteral("HTML Files (*.html;*.htm)|*.htm;*.html|Text Files (*.txt)|*.txt|All Files (*.*)|*.*");

// The one window that showWindow reuses. The QPointer turns null when the window is deleted, so
// the next call makes a new one.
QPointer<OptimizerWindow>& openWindow()
{
    static QPointer<OptimizerWindow> window;
    return window;
}

void showInvalidPath()
{
    platform::showMessage(QStringLiteral("Invalid path or file name for your local HTML file, please open a "
                                         "valid HTML file and try again."),
                          platform::mb::Information, kTitle);
}

// The file a local address names: a file: address as its path, anything else as typed.
QString localFile(const QString& typed)
{
    if (typed.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(typed).toLocalFile();
    return typed;
}

// The cancel button shows the normal pointer while the wait pointer is up elsewhere.
class NormalPointerOnHover : public QObject
{
public:
    // Being parented to the button, the filter goes when the button goes.
    NormalPointerOnHover(QPushButton* button, const OptimizerWindow* window)
        : QObject(button), m_button(button), m_window(window)
    {
        button->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only while a fetch or analysis runs, which is when the busy pointer is up. Returning
        // false lets the button still get the event.
        if (watched == m_button && (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) &&
            (m_window->isFetching() || m_window->isAnalysing()))
            platform::setBusyCursor(false);
        return false;
    }

private:
    QPushButton* m_button;
    const OptimizerWindow* m_window;
};

} // namespace

OptimizerWindow::OptimizerWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), m_siteBox(new QComboBox), m_fileButton(new QToolButton),
      m_statusPanel(new QLabel)
{
    // Closing deletes the window, which empties openWindow's pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Web Site Optimizer"));

    auto* frame = new QGroupBox;
    frame->setObjectName(QStringLiteral("frame"));
    auto* intro = new QLabel(QStringLiteral(
        "Analyzes your web site and suggests ways to improve it. Enter your web site URL or a "
        "local HTML file name in the \"File Location\" box and press the \"Optimizer\" button. "
        "The \"Optimizer\" report will be displayed on your default web browser."));
    intro->setObjectName(QStringLiteral("introLabel"));
    intro->setWordWrap(true);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(intro);

    auto* addressLabel = new QLabel(QStringLiteral("Web Address (web URL or local HTML file path):"));
    addressLabel->setObjectName(QStringLiteral("addressLabel"));
    addressLabel->setBuddy(m_siteBox);
    m_siteBox->setObjectName(QStringLiteral("siteBox"));
    m_siteBox->setEditable(true);
    // Enter never adds the typed text to the list. Only addKeywordToList adds entries, and only
    // for web addresses.
    m_siteBox->setInsertPolicy(QComboBox::NoInsert);
    // What the user types is analysed as typed: no inline completion from the history.
    m_siteBox->setCompleter(nullptr);
    m_siteBox->setToolTip(QStringLiteral("Web site URL or your local HTML file with full path name."));
    m_siteBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_fileButton->setObjectName(QStringLiteral("fileButton"));
    m_fileButton->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    m_fileButton->setToolTip(QStringLiteral("Open a local HTML file on your PC for renovation"));
    // Neither button has the accept role: the box would make such a button the default one.
    auto* buttonBox = new QDialogButtonBox;
    m_optimizerButton = buttonBox->addButton(kOptimizer, QDialogButtonBox::ActionRole);
    m_closeButton = buttonBox->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    m_optimizerButton->setObjectName(QStringLiteral("optimizerButton"));
    m_optimizerButton->setToolTip(QStringLiteral(
        "Checks your web page and suggests ways to improve it. Enter your file name and hit the button."));
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_statusPanel->setObjectName(QStringLiteral("statusPanel"));
    m_statusPanel->setContentsMargins(6, 2, 6, 2);
    // The filter goes on the Optimizer button because that is the button that reads "&Cancel"
    // while work runs.
    new NormalPointerOnHover(m_optimizerButton, this);

    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(m_siteBox, 1);
    addressRow->addWidget(m_fileButton);

    auto* statusBar = new QStatusBar;
    statusBar->setObjectName(QStringLiteral("statusBar"));
    statusBar->setSizeGripEnabled(false);
    statusBar->addWidget(m_statusPanel, 1);

    auto* content = new QVBoxLayout;
    content->addWidget(frame);
    content->addSpacing(6);
    content->addWidget(addressLabel);
    content->addLayout(addressRow);
    content->addSpacing(6);
    content->addWidget(buttonBox);
    content->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* contentMargins = new QWidget;
    contentMargins->setLayout(content);
    layout->addWidget(contentMargins, 1);
    layout->addWidget(statusBar);

    // Any edit to the address makes the button usable again.
    connect(m_siteBox, &QComboBox::editTextChanged, this, [this] { m_optimizerButton->setEnabled(true); });
    // Enter reaches the box once, whether it came to the box or to its line edit first.
    m_siteBox->installEventFilter(this);
    connect(m_optimizerButton, &QPushButton::clicked, this, &OptimizerWindow::onOptimizerClicked);
    connect(m_fileButton, &QToolButton::clicked, this, &OptimizerWindow::onFileClicked);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QWidget::close);

    // The width is fixed at 540 and the height is what the layout asks for. The window is centred
    // in the screen's free area.
    resize(540, sizeHint().height());
    if (const QScreen* screen = this->screen())
        move(WindowPlacement::centered(size(), screen->availableGeometry().size()));
    // closeEvent and a cancel click release this fetcher and null it; connectToSite makes a new
    // one when it is null.
    m_fetcher = new PageFetcher(this);
    loadDomains(m_siteBox, HistorySection, MaxHistory);
}

OptimizerWindow::~OptimizerWindow()
{
    // Also when the window goes with its parent, without being closed first.
    if (!m_historySaved)
        saveListToFile(m_siteBox, HistorySection);
    // The busy pointer set for a fetch or an analysis is taken down.
    if (m_fetching || m_job)
        platform::setBusyCursor(false);
    // The fetcher is released here as closeEvent does; the QPointer is null if it has already
    // gone.
    if (m_fetcher)
        m_fetcher->release();
    // A running analysis stops at its next check; the window does not wait for it.
    cancelAnalysis();
}

OptimizerWindow* OptimizerWindow::showWindow(QWidget* parent)
{
    QPointer<OptimizerWindow>& window = openWindow();
    // The parent is used only when a window is made; later calls show and raise the existing one.
    if (!window)
        window = new OptimizerWindow(parent);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QString OptimizerWindow::historyFile()
{
    return platform::dataFile(QStringLiteral("dmlist.dat"));
}

bool OptimizerWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_siteBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter clicks the Optimizer button when it is enabled. It is consumed either way, so it
        // never reaches the box or the window.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_optimizerButton->isEnabled())
                m_optimizerButton->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OptimizerWindow::closeEvent(QCloseEvent* event)
{
    // The flag stops the destructor from saving a second time.
    if (!m_historySaved) {
        saveListToFile(m_siteBox, HistorySection);
        m_historySaved = true;
    }
    // A running fetch ends without a callback.
    if (m_fetcher) {
        m_fetcher->release();
        m_fetcher = nullptr;
    }
    // Going through both flags also covers a window closed in the middle of a local-file analysis.
    if (m_fetching || m_job) {
        m_fetching = false;
        platform::setBusyCursor(false);
    }
    cancelAnalysis();
    event->accept();
}

void OptimizerWindow::loadDomains(QComboBox* box, const QString& section, int max)
{
    const QString file = historyFile();
    // The keys are "1" to max, and reading stops at the first empty value. Example: with keys 1
    // and 2 set and 3 empty, only two entries load, even if key 4 exists.
    for (int i = 1; i <= max; ++i) {
        const QString value = IniValues::read(file, section, QString::number(i));
        if (value.isEmpty())
            break;
        box->addItem(value);
    }
}

void OptimizerWindow::saveListToFile(QComboBox* box, const QString& section)
{
    QList<QPair<QString, QString>> values;
    // Entries are written from the top down as keys "1", "2" and so on, so loadDomains gets them
    // back in the same order.
    const int n = qMin(box->count(), MaxHistory);
    for (int i = 0; i < n; ++i)
        values.append({QString::number(i + 1), box->itemText(i)});
    // A history that cannot be saved is not worth a message.
    platform::IniFile::writeSection(historyFile(), section, values);
}

void OptimizerWindow::addKeywordToList(QComboBox* box, const QString& text)
{
    for (int i = 0; i < box->count(); ++i) {
        // The test ignores case, so "Example.com" is not added when "example.com" is already
        // listed.
        if (box->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return;
    }
    // Inserting moves the current entry; what the user typed stays in the box.
    const QString typed = box->currentText();
    box->insertItem(0, text);
    // The new entry goes on top, and the bottom entries, the oldest, are dropped until 30 remain.
    while (box->count() > MaxHistory)
        box->removeItem(box->count() - 1);
    if (box->currentText() != typed)
        box->setEditText(typed);
}

void OptimizerWindow::onFileClicked()
{
    // The whole window is disabled while the chooser is open. An empty name, from a cancelled
    // chooser, leaves the box as it was.
    setEnabled(false);
    const QString name = TextFiles::chooseFileAnywhere(false, kFileFilter, QString());
    if (!name.isEmpty())
        m_siteBox->setEditText(name);
    setEnabled(true);
}

void OptimizerWindow::onOptimizerClicked()
{
    try {
        // Any text other than "&Optimizer" means the button reads "&Cancel".
        if (m_optimizerButton->text().compare(kOptimizer, Qt::CaseInsensitive) != 0) {
            // Cancelled: the transfer or the analysis ends and nothing of it reaches the window.
            if (m_fetcher) {
                m_fetcher->release();
                m_fetcher = nullptr;
            }
            cancelAnalysis();
            setStatus(QString());
            returnToIdle();
            return;
        }
        const QString typed = m_siteBox->currentText();
        if (typed.isEmpty()) {
            platform::showMessage(
                QStringLiteral("Please enter your web site URL or a valid local HTML file you "
                               "want to process and try again."),
                platform::mb::Information, kTitle);
            return;
        }
        // Anything that is not a local path is treated as a web address.
        if (!PageAnalysis::isLocalPath(typed)) {
            // Only http and https pages are fetched.
            if (platform::normalizedWebAddress(typed).isEmpty()) {
                showInvalidPath();
                return;
            }
            addKeywordToList(m_siteBox, typed);
            m_optimizerButton->setText(kCancel);
            m_closeButton->setEnabled(false);
            // pageFetched drops any result that arrives while this flag is false.
            m_fetching = true;
            // The typed text is kept so that edits made during the fetch do not change which
            // address the report names.
            m_pendingAddress = typed;
            connectToSite();
            return;
        }
        const QString path = localFile(typed);
        if (!QFileInfo(path).isFile()) {
            showInvalidPath();
            return;
        }
        // The file is read on this thread, so the button is disabled for the read. If the read
        // fails, getFileData shows its message and the empty page then brings processData's "No
        // document" message as well.
        platform::setBusyCursor(true);
        m_optimizerButton->setEnabled(false);
        m_closeButton->setEnabled(false);
        m_pendingAddress = typed;
        const QString page = getFileData(path);
        m_optimizerButton->setEnabled(true);
        // Status 0 stands for a local file; processData does not use the status.
        processData(0, page);
    } catch (const std::exception& e) {
        platform::showMessage(QStringLiteral("Optimizer_Error: ") + platform::describeError(e),
                              platform::mb::Critical | platform::mb::OkOnly, kTitle);
    }
}

void OptimizerWindow::connectToSite()
{
    // The pending address wins, so a fetch always asks for what was typed when Optimizer was
    // clicked.
    const QString typed = m_pendingAddress.isEmpty() ? m_siteBox->currentText() : m_pendingAddress;
    try {
        if (!m_fetcher)
            m_fetcher = new PageFetcher(this);
        // pageFetched and setDisconnected are the callbacks this owner receives.
        m_fetcher->setOwner(this);
        m_fetching = true;
        platform::setBusyCursor(true);
        setStatus(QStringLiteral("Please wait while connecting to : ") + typed + QStringLiteral(" ...."));
        m_fetcher->fetch(platform::normalizedWebAddress(typed));
    } catch (const std::exception& e) {
        // A failure to start the fetch is only logged; no message is shown.
        ErrorLog::write(QStringLiteral("frmOptimizer_Connect Error:  "), e);
    }
}

QString OptimizerWindow::getFileData(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing file gives FileNotFound, a refused open gives PermissionDenied, and any other
        // failure gives PathFileAccess.
        const int number = !QFileInfo::exists(path)                        ? platform::err::FileNotFound
                           : file.error() == QFileDevice::PermissionsError ? platform::err::PermissionDenied
                                                                           : platform::err::PathFileAccess;
        platform::showMessage(QStringLiteral("getFileData_Error: ") + platform::errorDescription(number),
                              platform::mb::Critical | platform::mb::OkOnly, QStringLiteral("Error"));
        return {};
    }
    return platform::decodeText(file.readAll());
}

void OptimizerWindow::pageFetched(int status, const QString& page)
{
    // A cancelled fetch or a closed window has already cleared the flag. Clearing it here makes
    // any later delivery ignored.
    if (!m_fetching)
        return;
    m_fetching = false;
    processData(status, page);
}

void OptimizerWindow::setDisconnected(bool)
{
    // A cancelled fetch has already been dealt with by the button.
}

void OptimizerWindow::processData(int, const QString& page)
{
    // The report names the address this page was asked for, whatever the box shows now.
    const QString typed = m_pendingAddress.isEmpty() ? m_siteBox->currentText() : m_pendingAddress;
    // Only one job runs at a time: any earlier job is abandoned before a new one starts.
    cancelAnalysis();
    if (page.isEmpty()) {
        platform::showMessage(QStringLiteral("No document found from HTML file, please check ") +
                                  QStringLiteral("your HTML file and try again."),
                              platform::mb::Information, kTitle);
        returnToIdle();
        return;
    }
    try {
        platform::setBusyCursor(true);
        // The settings are read again for each analysis, so changes take effect on the next run.
        const OptimizerSettings settings = OptimizerSettings::read();
        setStatus(QStringLiteral("Opening file : ") + typed);
        // A large page takes a while: the window keeps answering, and Cancel stops it.
        m_optimizerButton->setText(kCancel);
        m_optimizerButton->setEnabled(true);
        m_closeButton->setEnabled(false);
        // The job is a child of the window, and m_job empties by itself if the job is deleted.
        m_job = new OptimizerJob(page, typed, platform::Clock::today(), settings, this);
    } catch (const std::exception& e) {
        failAnalysis(platform::describeError(e));
        return;
    }
    // The address is computed and captured now, because returnToIdle clears m_pendingAddress
    // before the report is written.
    const QString address = PageAnalysis::reportAddress(typed);
    connect(m_job, &OptimizerJob::finished, this, [this, address](const QString& report) {
        // m_job is cleared first, so isAnalysing is false while the report is written.
        m_job = nullptr;
        writeReport(report, address);
    });
    connect(m_job, &OptimizerJob::failed, this, [this](const QString& description) {
        m_job = nullptr;
        failAnalysis(description);
    });
    // ended comes after finished or failed, so the job is deleted only after its lambdas have run.
    connect(m_job, &OptimizerJob::ended, m_job, &QObject::deleteLater);
    m_job->start();
}

// disconnect(this) drops the finished and failed lambdas, whose context is the window. abandon
// then takes the job off the window, so deleting the window leaves the running job alone until its
// thread ends.
void OptimizerWindow::cancelAnalysis()
{
    if (!m_job)
        return;
    // The job ends on its own and then goes; nothing of it reaches the window any more, and
    // the window may go first.
    m_job->disconnect(this);
    m_job->abandon();
    m_job = nullptr;
}

void OptimizerWindow::failAnalysis(const QString& description)
{
    // The report path is not formed yet when the analysis fails.
    const QString text = QStringLiteral("Module: Optimizer\r\n") + description + QStringLiteral("\r\nFile: ");
    platform::showMessage(text, platform::mb::Information | platform::mb::OkOnly,
                          QStringLiteral("Optimizer Error"));
    ErrorLog::write(text);
    Q_EMIT mainStatusCleared();
    returnToIdle();
}

void OptimizerWindow::writeReport(const QString& report, const QString& address)
{
    const QString folder = AdviceReport::folder();
    // The report folder is created when it is missing.
    QDir().mkpath(folder);
    const QString path = AdviceReport::filePath(address, folder);
    // On success the program beeps, opens the report and shows "Done".
    if (TextFiles::save(path, report)) {
        QApplication::beep();
        platform::openLocalFile(path);
        setStatus(QStringLiteral("Done"));
    } else {
        // TextFiles has told the user why; "Done" would claim a report that is not there.
        setStatus(QString());
    }
    returnToIdle();
    // A hidden window is closed and, through WA_DeleteOnClose, deleted once its report is handled.
    if (!isVisible()) {
        Q_EMIT mainStatusCleared();
        close();
    }
}

void OptimizerWindow::setStatus(const QString& text)
{
    m_statusPanel->setText(text);
}

void OptimizerWindow::returnToIdle()
{
    // Each exit from work, whether it ends in success, failure or cancel, passes through here to
    // clear the pending address, take down the busy pointer and enable both buttons again.
    m_fetching = false;
    m_pendingAddress.clear();
    platform::setBusyCursor(false);
    m_optimizerButton->setText(kOptimizer);
    m_optimizerButton->setEnabled(true);
    m_closeButton->setEnabled(true);
}
