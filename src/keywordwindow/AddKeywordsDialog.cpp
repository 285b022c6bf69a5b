/*
 * Runs a modal dialog that collects keywords in one of three ways: typed one per line, imported
 * from a file with a chosen separator, or taken from the meta keywords of a fetched web page. Each
 * button ends the dialog through done() with its Action code and records that code in m_outcome
 * first, so outcome() and the finished code agree. The fetch state is the Get button's caption:
 * "&Cancel" while a fetch is running, "&Get" when idle. A PageFetcher reports back through
 * pageFetched, and releaseFetcher cuts off an earlier fetch so that its reply never reaches the
 * list. The busy pointer is switched on when a fetch starts and off again by endFetch, by a
 * cancelling click, or by the destructor.
 */
#include "keywordwindow/AddKeywordsDialog.h"

#include "foundation/ErrorLog.h"
#include "foundation/TextFiles.h"
#include "keywordwindow/KeywordImport.h"
#include "keywordwindow/MetaKeywords.h"
#include "lookup/ErrorText.h"
#include "platform/UiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The idle caption of the Get button. isFetching compares the button's text with this constant, so
// every caption change must use kGet or kCancel or the fetch state is misread.
const QString kGet = QStringLiteral("&Get");
const QString kCancel = QStringLiteral("&Cancel");

// Whether an address starts with a scheme ("http://", "HTTPS://", ...).
bool hasScheme(const QString& address)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return scheme.match(address).hasMatch();
}

void showInvalidAddress()
{
    platform::showMessage(
        QStringLiteral("Invalid web site URL. Please check your web site URL and try again."),
        platform::mb::Information, QStringLiteral("Get Keywords"));
}

} // namespace

// The Ok and Cancel buttons come from the button box further down, which is why the header starts
// those two pointers as nullptr. The other widgets are created without a parent and are reparented
// when they are added to the layouts.
AddKeywordsDialog::AddKeywordsDialog(QWidget* parent)
    : QDialog(parent), m_tabs(new QTabWidget(this)), m_keywordsEdit(new QPlainTextEdit),
      m_separatorBox(new QComboBox), m_importButton(new QPushButton(QStringLiteral("Import"))),
      m_siteBox(new QComboBox), m_getButton(new QPushButton(kGet)),
      m_appendBox(new QCheckBox(QStringLiteral("Append"))), m_fetchedList(new QListWidget),
      m_statusLabel(new QLabel)
{
    setWindowTitle(QStringLiteral("Add Keywords"));
    setModal(true);

    // Typed keywords.
    auto* typedPage = new QWidget;
    auto* typedLayout = new QVBoxLayout(typedPage);
    auto* typedLabel =
        new QLabel(QStringLiteral("Please type your keywords below with one keyword per line:"));
    typedLabel->setWordWrap(true);
    m_keywordsEdit->setObjectName(QStringLiteral("keywordsEdit"));
    m_keywordsEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_keywordsEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_keywordsEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves to the next control, so that the keyboard can leave the box.
    m_keywordsEdit->setTabChangesFocus(true);
    // The filter watches focus on this box so that the default button can be switched while the
    // user types.
    m_keywordsEdit->installEventFilter(this);
    typedLayout->addWidget(typedLabel);
    typedLayout->addWidget(m_keywordsEdit, 1);
    m_tabs->addTab(typedPage, QStringLiteral("Enter Keywords"));

    // Import from a file.
    auto* importPage = new QWidget;
    auto* importLayout = new QGridLayout(importPage);
    auto* importLabel =
        new QLabel(QStringLiteral("Please select or enter a delimited character from the list box below and "
                                  "click the 'Import\" button:"));
    importLabel->setWordWrap(true);
    auto* separatorLabel = new QLabel(QStringLiteral("Delimited Character:"));
    m_separatorBox->setObjectName(QStringLiteral("separatorBox"));
    m_separatorBox->setEditable(true);
    // A typed separator is not added to the list, but separator() reads currentText(), so a typed
    // value still reaches the import.
    m_separatorBox->setInsertPolicy(QComboBox::NoInsert);
    m_separatorBox->setMinimumContentsLength(20);
    separatorLabel->setBuddy(m_separatorBox);
    m_importButton->setObjectName(QStringLiteral("importButton"));
    m_importButton->setToolTip(QStringLiteral("Import keywords from a file"));
    importLayout->addWidget(importLabel, 0, 0, 1, 3);
    importLayout->addWidget(separatorLabel, 1, 0);
    importLayout->addWidget(m_separatorBox, 1, 1);
    importLayout->addWidget(m_importButton, 1, 2);
    importLayout->setColumnStretch(1, 1);
    importLayout->setRowStretch(2, 1);
    m_tabs->addTab(importPage, QStringLiteral("Import Keywords"));

    // Meta keywords of a web page.
    auto* sitePage = new QWidget;
    auto* siteLayout = new QGridLayout(sitePage);
    auto* siteLabel =
        new QLabel(QStringLiteral("This will retrieve keywords from the meta tag of your web site. "
                                  "Please enter your web site URL:"));
    siteLabel->setWordWrap(true);
    m_siteBox->setObjectName(QStringLiteral("siteBox"));
    m_siteBox->setEditable(true);
    m_siteBox->setInsertPolicy(QComboBox::NoInsert);
    m_getButton->setObjectName(QStringLiteral("getButton"));
    m_appendBox->setObjectName(QStringLiteral("appendBox"));
    m_fetchedList->setObjectName(QStringLiteral("fetchedList"));
    m_fetchedList->setSelectionMode(QAbstractItemView::SingleSelection);
    // The filter lets the Delete key remove the selected fetched keyword.
    m_fetchedList->installEventFilter(this);
    siteLayout->addWidget(siteLabel, 0, 0, 1, 2);
    siteLayout->addWidget(m_siteBox, 1, 0);
    siteLayout->addWidget(m_getButton, 1, 1);
    siteLayout->addWidget(m_appendBox, 2, 0, 1, 2);
    siteLayout->addWidget(m_fetchedList, 3, 0, 1, 2);
    siteLayout->setColumnStretch(0, 1);
    siteLayout->setRowStretch(3, 1);
    m_tabs->addTab(sitePage, QStringLiteral("Load Keywords from web site"));

    m_tabs->setObjectName(QStringLiteral("tabs"));
    auto* buttonBox = new QDialogButtonBox;
    m_okButton = buttonBox->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    // Enter elsewhere in the dialog presses OK. eventFilter clears this default while the typing
    // box has focus and restores it when focus leaves.
    m_okButton->setDefault(true);
    m_cancelButton = buttonBox->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_statusLabel, 1);
    buttons->addWidget(buttonBox);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    resize(540, 380);

    // OK stays enabled only while the typing box holds text. enableButtons rechecks this on every
    // edit.
    connect(m_keywordsEdit, &QPlainTextEdit::textChanged, this, &AddKeywordsDialog::enableButtons);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &AddKeywordsDialog::onOk);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &AddKeywordsDialog::onCancel);
    connect(m_importButton, &QPushButton::clicked, this, &AddKeywordsDialog::onImport);
    connect(m_getButton, &QPushButton::clicked, this, &AddKeywordsDialog::onGetClicked);

    m_tabs->setCurrentIndex(0);
    // OK stays disabled until prepare() or typing enables it.
    m_okButton->setEnabled(false);
    // Typing goes to the keyword box, never to the grid behind the dialog.
    m_keywordsEdit->setFocus();
}

AddKeywordsDialog::~AddKeywordsDialog()
{
    // A dialog that goes while fetching leaves no wait pointer behind.
    if (isFetching())
        platform::setBusyCursor(false);
    // This runs after the cursor check above, because isFetching reads the button caption, which
    // is still valid at this point.
    releaseFetcher();
}

void AddKeywordsDialog::setUpdateStatus(bool value)
{
    m_updateStatus = value;
    // The Import button follows the flag at once, and enableButtons applies the same rule again
    // later.
    m_importButton->setEnabled(!m_updateStatus);
}

QString AddKeywordsDialog::separator() const
{
    return m_separatorBox->currentText();
}

void AddKeywordsDialog::load()
{
    // Errors while reading the project's addresses are logged and not passed on. The site box
    // keeps whatever entries were added before the failure.
    try {
        m_tabs->setCurrentIndex(0);
        m_siteBox->clear();
        // A project without an address list leaves the box empty.
        if (const auto& addresses = m_project.addresses()) {
            for (const TrackedAddress& address : *addresses) {
                const QString url = address.url();
                // An address stored without a scheme is offered as an http address.
                m_siteBox->addItem(hasScheme(url) ? url : QStringLiteral("http://") + url);
            }
        }
        // The first address is selected so that Get has a target without the user picking one.
        if (m_siteBox->count() > 0)
            m_siteBox->setCurrentIndex(0);
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmAddLeyword_Error: ") + lookup::errorText(e));
    }
}

void AddKeywordsDialog::prepare()
{
    // Order matters: load() switches to the first tab and refills the sites, then the text from
    // setKeywordText goes in, then the separators are filled and the first one is picked, and
    // enableButtons sets the buttons for that text.
    load();
    m_keywordsEdit->setPlainText(m_keywordText);
    m_separatorBox->clear();
    m_separatorBox->addItems(KeywordImport::separators());
    m_separatorBox->setCurrentIndex(0);
    enableButtons();
}

void AddKeywordsDialog::enableButtons()
{
    // OK depends only on the typed text here. Fetched items alone enable OK only through endFetch.
    m_okButton->setEnabled(!m_keywordsEdit->toPlainText().isEmpty());
    m_importButton->setEnabled(!m_updateStatus);
}

bool AddKeywordsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_keywordsEdit) {
        // Enter in the typing box starts a new line rather than pressing OK.
        if (event->type() == QEvent::FocusIn)
            m_okButton->setDefault(false);
        else if (event->type() == QEvent::FocusOut)
            m_okButton->setDefault(true);
    } else if (watched == m_fetchedList && event->type() == QEvent::KeyPress) {
        // The KeyPress check above makes this a key event.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            const QList<QListWidgetItem*> selected = m_fetchedList->selectedItems();
            if (!selected.isEmpty()) {
                // takeItem removes the item and gives it to the caller, so the delete here frees
                // it.
                delete m_fetchedList->takeItem(m_fetchedList->row(selected.first()));
                m_fetchedList->clearSelection();
            }
            // Delete is consumed even when nothing is selected, so the list never handles that key
            // itself.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AddKeywordsDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape answers as the Cancel button; only the window frame's close leaves no outcome.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // While Cancel is disabled, Escape does nothing at all.
        if (m_cancelButton->isEnabled())
            m_cancelButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AddKeywordsDialog::onOk()
{
    // The result is the typed text, then CR LF, then each fetched item followed by CR LF. For
    // example, typed "a\nb" plus fetched "c" gives "a\nb\r\nc\r\n".
    QString text = m_keywordsEdit->toPlainText() + QStringLiteral("\r\n");
    for (int i = 0; i < m_fetchedList->count(); ++i)
        text += m_fetchedList->item(i)->text() + QStringLiteral("\r\n");
    m_keywordText = text;
    m_outcome = OkAction;
    done(OkAction);
}

void AddKeywordsDialog::onCancel()
{
    m_outcome = CancelAction;
    done(CancelAction);
}

void AddKeywordsDialog::onImport()
{
    try {
        // An empty name means the file chooser was dismissed. The dialog then stays open and the
        // outcome is unchanged.
        const QString fileName = TextFiles::chooseFile(0, KeywordImport::fileFilter(), QString());
        if (fileName.isEmpty())
            return;
        m_importFileName = fileName;
        m_outcome = ImportAction;
        done(ImportAction);
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmAddKeywords_cmdImport_Click error:  ") + lookup::errorText(e));
    }
}

bool AddKeywordsDialog::isFetching() const
{
    return m_getButton->text() != kGet;
}

void AddKeywordsDialog::onGetClicked()
{
    // A second click while a fetch is running cancels it.
    if (isFetching()) {
        // Cancelled: nothing of this fetch reaches the list, and no "please wait" stays.
        releaseFetcher();
        m_statusLabel->clear();
        m_getButton->setText(kGet);
        platform::setBusyCursor(false);
        return;
    }
    const QString text = m_siteBox->currentText();
    // Only web pages are fetched: an address of another kind is as invalid as one without a dot.
    if (!text.contains(u'.') || platform::normalizedWebAddress(text).isEmpty()) {
        showInvalidAddress();
        m_siteBox->lineEdit()->selectAll();
        m_siteBox->setFocus();
        return;
    }
    m_getButton->setText(kCancel);
    // loadSiteKeywords is public and checks the address again itself, because it can be called
    // without going through this check.
    loadSiteKeywords();
}

void AddKeywordsDialog::loadSiteKeywords()
{
    // Any earlier fetcher is released first, so a late reply from it cannot land in the list
    // alongside the new one.
    releaseFetcher();
    const QString address = platform::normalizedWebAddress(m_siteBox->currentText());
    if (address.isEmpty()) {
        // An address that cannot be normalised puts the dialog back to idle instead of starting a
        // fetch.
        endFetch();
        return;
    }
    m_getButton->setText(kCancel);
    // The fetcher is a child of the dialog, so Qt deletes it with the dialog. Because m_fetcher is
    // a QPointer, it becomes null if the fetcher is deleted elsewhere.
    m_fetcher = new PageFetcher(this);
    m_fetcher->setOwner(this);
    platform::setBusyCursor(true);
    m_statusLabel->setText(QStringLiteral("Please wait while retrieving web site ..."));
    m_fetcher->fetch(address);
}

void AddKeywordsDialog::pageFetched(int status, const QString& page)
{
    // A reply that arrives after a cancel, when the caption is already "&Get", is dropped.
    if (!isFetching())
        return;
    // keywords is declared outside the try so that the log line can include whatever was extracted
    // before a failure.
    QString keywords;
    try {
        // A failed fetch (no 2xx reply, or nothing in it) keeps what the list holds.
        if (!page.isEmpty()) {
            keywords = MetaKeywords::fromPage(page);
            const QStringList parts = MetaKeywords::split(keywords);
            // With Append unchecked, the list is replaced. With it checked, the new keywords go to
            // the end, and repeated keywords are kept.
            if (!m_appendBox->isChecked())
                m_fetchedList->clear();
            m_fetchedList->addItems(parts);
        }
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("ProcessData_Error: ") + lookup::errorText(e) +
                        QStringLiteral("\r\n") + keywords);
    }
    // Runs on every path: success, an empty page, or an exception.
    endFetch();
}

// Disconnection needs no handling here, because a cancelled fetch is already handled by the Get
// button.
void AddKeywordsDialog::setDisconnected(bool)
{
    // A cancelled fetch has already been dealt with by the button.
}

void AddKeywordsDialog::endFetch()
{
    m_statusLabel->clear();
    m_getButton->setText(kGet);
    // OK is enabled after any fetch ends, even with the typing box empty, so fetched keywords
    // alone can be accepted.
    m_okButton->setEnabled(true);
    platform::setBusyCursor(false);
}

void AddKeywordsDialog::releaseFetcher()
{
    // The QPointer is null here if the fetcher has already been deleted.
    if (m_fetcher) {
        m_fetcher->release();
        m_fetcher = nullptr;
    }
}
