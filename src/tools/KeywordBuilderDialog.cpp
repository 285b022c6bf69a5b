/*
 * Runs the Keyword Builder dialog. The boxes are filled from the engine data file's KeywordBuilder
 * section and a history file. Get starts a SuggestionRequest, which calls back through
 * setProgress, setStatusText, addSuggestion and downloadCompleted. Each suggestion is collected
 * once, shown only while the boxes still show the requested pair, and saved under that pair when
 * the download ends. The list is then reread from disk, so it always mirrors the saved file of the
 * pair now selected. Stop asks the request to end, then polls on a timer until the request has
 * finished before the dialog returns to idle.
 */
#include "tools/KeywordBuilderDialog.h"

#include "foundation/ErrorLog.h"
#include "foundation/IniValues.h"
#include "foundation/KeywordList.h"
#include "foundation/Startup.h"
#include "foundation/TextFiles.h"
#include "lookup/ErrorText.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/PathName.h"
#include "platform/TextCodec.h"
#include "platform/UiServices.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("Keyword Builder");
const QString kFolder = QStringLiteral("KeywordBuilder");

// Duplicates are detected on the case-folded phrase, so "Shoes" and "SHOES" count as one row or
// one suggestion.
QString rowKey(const QString& phrase)
{
    return phrase.toCaseFolded();
}

QString builderFolder()
{
    return platform::dataFile(kFolder);
}

// Creates every missing parent folder of file, which is needed before a save into a new engine
// folder. Throws PathNotFound when the path cannot be created.
void makeFolderFor(const QString& file)
{
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        throw platform::AppError(platform::err::PathNotFound);
}

} // namespace

KeywordBuilderDialog::KeywordBuilderDialog(QWidget* parent)
    : QDialog(parent), m_keywordBox(new QComboBox), m_engineBox(new QComboBox),
      m_getButton(new QPushButton(GetCaption)), m_list(new QTreeWidget),
      m_addButton(new QPushButton(QStringLiteral("&Add to List"))),
      m_deleteButton(new QPushButton(QStringLiteral("&Delete"))), m_statusBar(new QStatusBar),
      m_statusText(new QLabel), m_progress(new QProgressBar)
{
    setWindowTitle(kTitle);
    setModal(true);

    auto* keywordLabel = new QLabel(QStringLiteral("Enter a  keyword:"));
    keywordLabel->setBuddy(m_keywordBox);
    m_keywordBox->setObjectName(QStringLiteral("keywordBox"));
    m_keywordBox->setEditable(true);
    m_keywordBox->setInsertPolicy(QComboBox::NoInsert);
    // The history may hold an entry more than once; typing completes nothing.
    m_keywordBox->setDuplicatesEnabled(true);
    m_keywordBox->setCompleter(nullptr);
    // The filter is installed on both the combo box and its line edit, because key presses in an
    // editable combo reach the line edit. eventFilter turns Delete into removal of a history
    // entry.
    m_keywordBox->installEventFilter(this);
    m_keywordBox->lineEdit()->installEventFilter(this);

    auto* engineLabel = new QLabel(QStringLiteral("Select an engine:"));
    engineLabel->setBuddy(m_engineBox);
    m_engineBox->setObjectName(QStringLiteral("engineBox"));
    m_engineBox->setEditable(false);

    m_getButton->setObjectName(QStringLiteral("getButton"));
    m_getButton->setToolTip(QStringLiteral("Get keywords"));
    m_getButton->setDefault(true);
    // Wide enough for either caption, so the button does not jump.
    m_getButton->setMinimumWidth(m_getButton->sizeHint().width() + 16);

    m_list->setObjectName(QStringLiteral("suggestionList"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Keywords"), QStringLiteral("Count")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::Interactive);
    m_list->installEventFilter(this);

    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_addButton->setToolTip(QStringLiteral("Add selected keywords to the Project"));
    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    m_deleteButton->setToolTip(QStringLiteral("Delete keywords"));
    // Add and Delete work on the list, so they stay on the left, apart from the dialog's button.
    auto* buttonBox = new QDialogButtonBox;
    m_closeButton = buttonBox->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setToolTip(QStringLiteral("Close"));
    for (QPushButton* b : {m_addButton, m_deleteButton, m_closeButton})
        b->setAutoDefault(false);

    m_statusText->setObjectName(QStringLiteral("statusText"));
    m_progress->setObjectName(QStringLiteral("progressBar"));
    // Values passed to setProgress are drawn against this 0–3 scale, and setIdleState resets the
    // bar to 0.
    m_progress->setRange(0, 3);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(160);
    m_statusBar->setObjectName(QStringLiteral("statusBar"));
    m_statusBar->setSizeGripEnabled(false);
    m_statusBar->addWidget(m_statusText, 1);
    m_statusBar->addPermanentWidget(m_progress);

    auto* top = new QGridLayout;
    top->addWidget(keywordLabel, 0, 0);
    top->addWidget(m_keywordBox, 0, 1);
    top->addWidget(m_getButton, 0, 2);
    top->addWidget(engineLabel, 1, 0);
    top->addWidget(m_engineBox, 1, 1);
    top->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_deleteButton);
    buttons->addWidget(buttonBox, 1);

    auto* body = new QVBoxLayout;
    body->addLayout(top);
    body->addWidget(m_list, 1);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bodyWidget = new QWidget;
    bodyWidget->setLayout(body);
    layout->addWidget(bodyWidget, 1);
    layout->addWidget(m_statusBar);
    resize(480, 400);
    // Three quarters for the phrase, one for its count.
    m_list->header()->resizeSection(1, 100);

    // The timer only runs after Stop. Each tick checks whether the stopped request has really
    // ended.
    m_disconnectTimer.setInterval(DisconnectPoll);
    connect(&m_disconnectTimer, &QTimer::timeout, this, &KeywordBuilderDialog::onDisconnectPoll);
    connect(m_getButton, &QPushButton::clicked, this, &KeywordBuilderDialog::onGetClicked);
    connect(m_addButton, &QPushButton::clicked, this, &KeywordBuilderDialog::addSelectedToProject);
    connect(m_deleteButton, &QPushButton::clicked, this, &KeywordBuilderDialog::deleteSelectedRows);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &KeywordBuilderDialog::saveAndClose);
    // textEdited fires only on user edits, not on programmatic text changes, so m_keywordTyped
    // marks text the history does not yet hold as picked.
    connect(m_keywordBox->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        m_keywordTyped = true;
        m_typedText = text;
    });
    connect(m_keywordBox, &QComboBox::activated, this, [this](int index) {
        // Leaving the box selects the entry equal to the typed text: still typed. A pick
        // from the list shows the entry's text in place of the typed one.
        if (m_keywordBox->itemText(index) != m_typedText)
            m_keywordTyped = false;
        refreshKeywordList();
    });
    connect(m_engineBox, &QComboBox::activated, this, &KeywordBuilderDialog::refreshKeywordList);
}

KeywordBuilderDialog::~KeywordBuilderDialog()
{
    // A dialog that goes while stopping leaves no wait pointer behind.
    if (m_busy)
        platform::setBusyCursor(false);
    // Detaches any request that is still alive, so it cannot call back into a dialog being
    // destroyed.
    releaseRequest();
}

QString KeywordBuilderDialog::historyFile()
{
    return builderFolder() + QStringLiteral("/Keywords.dat");
}

QString KeywordBuilderDialog::suggestionFile(const QString& engine, const QString& keyword)
{
    // An empty result from either childPath call propagates as "", and callers treat "" as a bad
    // file name.
    const QString engineFolder = platform::childPath(builderFolder(), engine);
    if (engineFolder.isEmpty())
        return {};
    return platform::childPath(engineFolder, keyword, QStringLiteral(".dat"));
}

void KeywordBuilderDialog::releaseRequest()
{
    m_disconnectTimer.stop();
    if (m_request) {
        m_request->closeFetcher();
        // Deletion is deferred to the event loop, so request code that is still on the stack can
        // finish first. Nulling the pointer stops all further use at once.
        m_request->deleteLater();
        m_request = nullptr;
    }
}

void KeywordBuilderDialog::prepare()
{
    populateEngines();
    populateKeywordBox();
    refreshKeywordList();
}

void KeywordBuilderDialog::populateEngines()
{
    const QString label = QStringLiteral("frmKeywordBulider_PopulateEngine: ");
    QString engine;
    try {
        m_engineBox->clear();
        const QString file = startup::engineDataFile;
        if (!QFileInfo(file).isFile()) {
            // No engine read and no error to describe.
            ErrorLog::write(label + QStringLiteral(" - "));
            return;
        }
        // Engines are read from keys "1", "2", … of the KeywordBuilder section until the first
        // empty value. For example, with values for 1 and 2 but none for 3, the box gets two
        // engines. A gap ends the list early.
        for (int i = 1;; ++i) {
            engine = IniValues::read(file, QStringLiteral("KeywordBuilder"), QString::number(i));
            if (engine.isEmpty())
                break;
            m_engineBox->addItem(engine);
        }
        if (m_engineBox->count() > 0)
            m_engineBox->setCurrentIndex(0);
    } catch (const std::exception& e) {
        ErrorLog::write(label + engine + QStringLiteral(" - ") + lookup::errorText(e));
    }
}

void KeywordBuilderDialog::populateKeywordBox()
{
    try {
        const QString file = historyFile();
        if (!QFileInfo(file).isFile())
            return;
        for (const QString& line : platform::splitLines(TextFiles::read(file))) {
            if (!line.isEmpty())
                m_keywordBox->addItem(line);
        }
        if (m_keywordBox->count() > 0) {
            m_keywordBox->setCurrentIndex(0);
            // The shown text is now a stored entry, so a Get that follows adds nothing to the
            // history. Entries are appended to whatever the box already holds.
            m_keywordTyped = false;
        }
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmKeywordBulider_PopulateKeywordComBo: ") + lookup::errorText(e));
    }
}

void KeywordBuilderDialog::clearRows()
{
    m_list->clear();
    m_rowKeys.clear();
}

bool KeywordBuilderDialog::insertRow(const QString& phrase, const QString& count)
{
    const QString key = rowKey(phrase);
    // m_rowKeys must stay in step with the list's rows. clearRows and deleteSelectedRows keep it
    // that way, so a duplicate phrase never gets a second row.
    if (m_rowKeys.contains(key))
        return false;
    m_rowKeys.insert(key);
    auto* item = new QTreeWidgetItem(m_list, {phrase, count});
    item->setToolTip(0, phrase);
    return true;
}

void KeywordBuilderDialog::addListItem(const QString& phrase, const QString& count)
{
    if (!insertRow(phrase, count))
        ErrorLog::write(QStringLiteral("addListItem_Error: ") +
                        platform::errorDescription(platform::err::DuplicateKey));
}

void KeywordBuilderDialog::refreshKeywordList()
{
    clearRows();
    populateListView();
    // Add and Delete are only enabled when rows exist. This also corrects setIdleState, which
    // enables them unconditionally.
    const bool hasRows = m_list->topLevelItemCount() > 0;
    m_addButton->setEnabled(hasRows);
    m_deleteButton->setEnabled(hasRows);
}

void KeywordBuilderDialog::populateListView()
{
    try {
        const QString engine = m_engineBox->currentText();
        const QString keyword = m_keywordBox->currentText();
        if (engine.isEmpty() || keyword.isEmpty())
            return;
        const QString file = suggestionFile(engine, keyword);
        if (file.isEmpty())
            throw platform::AppError(platform::err::BadFileName);
        if (!QFileInfo(file).isFile())
            return;
        for (const QString& line : platform::splitLines(TextFiles::read(file))) {
            // The count never holds ";", so a phrase may.
            const qsizetype semi = line.lastIndexOf(u';');
            // The split is at the last ';'. For example, "a;b;120" gives phrase "a;b" and count
            // "120". Lines with no ';' or an empty phrase, such as ";5", are skipped, while "abc;"
            // gives an empty count.
            if (line.isEmpty() || semi <= 0)
                continue;
            addListItem(line.left(semi), line.mid(semi + 1));
        }
        if (m_list->topLevelItemCount() > 0) {
            m_list->setCurrentItem(m_list->topLevelItem(0));
            m_list->topLevelItem(0)->setSelected(true);
        }
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmKeywordBuilder_PopulateListView: ") + lookup::errorText(e));
    }
}

void KeywordBuilderDialog::onGetClicked()
{
    try {
        const QString caption = m_getButton->text();
        // The caption and m_busy must agree. A click that finds them out of step does nothing.
        if (caption == StopCaption && m_busy)
            stopFetch();
        else if (caption == GetCaption && !m_busy)
            startFetch();
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmKeywordBuilder_cmdGet_Click error:  ") + lookup::errorText(e));
    }
}

void KeywordBuilderDialog::startFetch()
{
    if (m_keywordBox->currentText().isEmpty()) {
        platform::showMessage(QStringLiteral("Please enter a Keyword."),
                              platform::mb::Exclamation | platform::mb::OkOnly, kTitle);
        m_keywordBox->setFocus();
        return;
    }
    if (m_engineBox->currentText().isEmpty()) {
        platform::showMessage(QStringLiteral("Please select a Search Engine."),
                              platform::mb::Exclamation | platform::mb::OkOnly, kTitle);
        m_engineBox->setFocus();
        return;
    }
    try {
        setBusyState();
        const QString keyword = m_keywordBox->currentText();
        // currentIndex is -1 after deleteKeywordEntry blanks the box. Text there is new too.
        // Duplicates are allowed, so typing an existing entry again adds a second copy.
        if (m_keywordTyped || m_keywordBox->currentIndex() < 0) {
            // Typed, not picked: the history gains it, once per Get, as the entry now shown.
            m_keywordBox->addItem(keyword);
            m_keywordBox->setCurrentIndex(m_keywordBox->count() - 1);
            m_keywordTyped = false;
        }
        clearRows();
        // Any earlier request is detached before the new one, so stale callbacks cannot mix into
        // m_fetched.
        releaseRequest();
        m_requestEngine = m_engineBox->currentText();
        m_requestKeyword = keyword;
        m_fetched.clear();
        m_fetchedKeys.clear();
        // The requested pair is recorded here. Callbacks compare against it, and the save uses it,
        // even if the user changes either box during the fetch.
        m_request = new SuggestionRequest(this);
        m_request->setEngineName(m_requestEngine);
        m_request->setKeyword(m_requestKeyword);
        m_request->setWindow(this);
        if (!m_request->start()) {
            releaseRequest();
            setIdleState(QString());
            // setIdleState may have written "Download completed." over the retrieving text.
            // Clearing it afterwards leaves no false success message.
            m_statusText->clear();
            refreshKeywordList();
        }
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmKeywordBuilder_DoGet: ") + lookup::errorText(e));
        releaseRequest();
        setIdleState(QString());
        m_statusText->clear();
        refreshKeywordList();
    }
}

void KeywordBuilderDialog::stopFetch()
{
    platform::setBusyCursor(true);
    // When no request exists or it has stopped already, nothing will end by itself, so the stop
    // finishes at once. Otherwise the poll timer waits for the request to end.
    if (!m_request || !m_request->isRunning()) {
        // Nothing is under way that could report its end.
        finishStop();
        return;
    }
    m_request->stop();
    m_disconnectTimer.start();
}

void KeywordBuilderDialog::onDisconnectPoll()
{
    // Keeps waiting only while the request exists, is still running and has not reported a
    // disconnect. Any one of those ending finishes the stop.
    if (m_request && !m_request->disconnected() && m_request->isRunning())
        return;
    finishStop();
}

void KeywordBuilderDialog::finishStop()
{
    m_disconnectTimer.stop();
    releaseRequest();
    platform::setBusyCursor(false);
    // "Stop." only appears if the status still shows the retrieving text; setIdleState clears any
    // other status.
    setIdleState(QStringLiteral("Stop."));
    refreshKeywordList();
}

void KeywordBuilderDialog::setBusyState()
{
    m_addButton->setEnabled(false);
    m_deleteButton->setEnabled(false);
    m_closeButton->setEnabled(false);
    m_getButton->setText(StopCaption);
    m_busy = true;
}

void KeywordBuilderDialog::setIdleState(const QString& message)
{
    m_addButton->setEnabled(true);
    m_deleteButton->setEnabled(true);
    m_closeButton->setEnabled(true);
    m_getButton->setText(GetCaption);
    m_progress->setValue(0);
    // The message replaces only the retrieving text. An empty message becomes " Download
    // completed.", and any other status is simply cleared.
    if (m_statusText->text() == SuggestionRequest::RetrievingText)
        m_statusText->setText(message.isEmpty() ? QStringLiteral(" Download completed.") : message);
    else
        m_statusText->clear();
    m_busy = false;
}

void KeywordBuilderDialog::setProgress(int value)
{
    m_progress->setValue(value);
}

void KeywordBuilderDialog::setStatusText(const QString& text)
{
    m_statusText->setText(text);
}

bool KeywordBuilderDialog::showsRequestedPair() const
{
    return m_engineBox->currentText() == m_requestEngine && m_keywordBox->currentText() == m_requestKeyword;
}

bool KeywordBuilderDialog::addSuggestion(const QString& phrase, const QString& count)
{
    const QString key = rowKey(phrase);
    if (m_fetchedKeys.contains(key))
        return false;
    m_fetchedKeys.insert(key);
    m_fetched.append({phrase, count});
    // While the boxes show a different pair, the suggestion is only kept in m_fetched for the
    // save. The next refresh shows it once that pair is selected again.
    if (showsRequestedPair())
        insertRow(phrase, count);
    return true;
}

void KeywordBuilderDialog::downloadCompleted(bool replied)
{
    setIdleState(QString());
    // An empty reply keeps what was saved before; the list shows it again.
    if (replied) {
        try {
            saveRows(m_requestEngine, m_requestKeyword, m_fetched);
        } catch (const std::exception& e) {
            ErrorLog::write(QStringLiteral("frmKeywordBuilder_SaveListView error:  ") + lookup::errorText(e));
        }
    }
    m_fetched.clear();
    m_fetchedKeys.clear();
    // The rows added live are replaced by a reread of the saved file. If the reply was empty, the
    // older file's rows come back.
    refreshKeywordList();
}

void KeywordBuilderDialog::saveRows(const QString& engine, const QString& keyword,
                                    const QList<Suggestion>& rows)
{
    // Nothing is written without a pair. Empty phrases are dropped. An empty row list still writes
    // an empty file, with lines joined by CRLF, which is the format populateListView splits.
    if (engine.isEmpty() || keyword.isEmpty())
        return;
    QStringList lines;
    for (const Suggestion& row : rows) {
        if (!row.phrase.isEmpty())
            lines.append(row.phrase + u';' + row.count);
    }
    const QString file = suggestionFile(engine, keyword);
    if (file.isEmpty())
        throw platform::AppError(platform::err::BadFileName);
    makeFolderFor(file);
    TextFiles::save(file, lines.join(QStringLiteral("\r\n")));
}

void KeywordBuilderDialog::saveListView()
{
    try {
        QList<Suggestion> rows;
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = m_list->topLevelItem(i);
            rows.append({item->text(0), item->text(1)});
        }
        // Saves under the pair the boxes show now, not under m_requestEngine or m_requestKeyword.
        saveRows(m_engineBox->currentText(), m_keywordBox->currentText(), rows);
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmKeywordBuilder_SaveListView error:  ") + lookup::errorText(e));
    }
}

void KeywordBuilderDialog::saveComboBox()
{
    try {
        QStringList lines;
        for (int i = 0; i < m_keywordBox->count(); ++i) {
            const QString entry = m_keywordBox->itemText(i);
            if (!entry.isEmpty())
                lines.append(entry);
        }
        const QString file = historyFile();
        makeFolderFor(file);
        TextFiles::save(file, lines.join(QStringLiteral("\r\n")));
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmKeywordBuilder_SaveComboBox:  ") + lookup::errorText(e));
    }
}

void KeywordBuilderDialog::addSelectedToProject()
{
    try {
        int added = 0;
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = m_list->topLevelItem(i);
            if (!item->isSelected())
                continue;
            const QString phrase = item->text(0);
            const QString count = item->text(1);
            // Checked only once a selected row is reached, so with nothing selected a missing list
            // goes unnoticed. Otherwise the throw skips the message and leaves m_addToList false.
            if (!m_keywords)
                throw platform::AppError(platform::err::ObjectNotSet);
            // Only what the keyword files can hold enters the project; the log names what stays out.
            if (!KeywordList::isValidKeyword(phrase)) {
                ErrorLog::write(QStringLiteral("frmKeywordBuilder_DoADDToList error:  ") +
                                platform::errorDescription(platform::err::InvalidPropertyValue) +
                                QStringLiteral(": '") + phrase + u'\'');
                continue;
            }
            // A row counts as added when setCount succeeds, or when the keyword can then be found
            // and takes the suggestion's count. Rows that are still not found are skipped
            // silently.
            if (!m_keywords->setCount(phrase, count)) {
                // Appended without its count: it gets the suggestion's.
                const KeywordList::KeywordPtr keyword = m_keywords->find(phrase);
                if (!keyword)
                    continue;
                keyword->setResultCount(count);
            }
            ++added;
        }
        // Set even when nothing was added. The opener refreshes its keyword list whenever this is
        // true.
        m_addToList = true;
        if (added > 0)
            platform::showMessage(QString::number(added) +
                                      QStringLiteral(" selected Keywords have been added to the Account."),
                                  platform::mb::Exclamation | platform::mb::OkOnly, kTitle);
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmKeywordBuilder_DoADDToList error:  ") + lookup::errorText(e));
    }
}

void KeywordBuilderDialog::deleteSelectedRows()
{
    try {
        const int answer =
            platform::showMessage(QStringLiteral("Are you sure you want to remove selected Keywords?"),
                                  platform::mb::Question | platform::mb::YesNo, kTitle);
        if (answer != platform::mb::AnswerYes) {
            // Answering No still rewrites the file from the rows shown.
            saveListView();
            return;
        }
        int lastRemoved = 0; // 1-based position of the last row removed
        // i advances only past kept rows, because taking row i shifts the next row into slot i.
        for (int i = 0; i < m_list->topLevelItemCount();) {
            QTreeWidgetItem* item = m_list->topLevelItem(i);
            if (!item->isSelected()) {
                ++i;
                continue;
            }
            m_rowKeys.remove(rowKey(item->text(0)));
            delete m_list->takeTopLevelItem(i);
            // lastRemoved is the 1-based slot of the last removed row, counted in the already
            // shortened list.
            lastRemoved = i + 1;
        }
        const int remaining = m_list->topLevelItemCount();
        if (lastRemoved > 0 && remaining > 0) {
            // Selects the row that moved into the last removed slot while more rows lie beyond it,
            // else the first row. For example, deleting B from A–E gives lastRemoved 2 and 4
            // remaining, so C is selected. Deleting D gives lastRemoved 4 and 4 remaining, so A is
            // selected.
            QTreeWidgetItem* next = m_list->topLevelItem(remaining > lastRemoved ? lastRemoved - 1 : 0);
            m_list->clearSelection();
            m_list->setCurrentItem(next);
            next->setSelected(true);
        }
        saveListView();
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmKeywordBuilder_DoDelete error:  ") + lookup::errorText(e));
    }
}

void KeywordBuilderDialog::deleteKeywordEntry()
{
    const int index = m_keywordBox->currentIndex();
    // A picked entry is removed from the history and the box is blanked. Typed text is only
    // erased, since the history does not hold it.
    if (!m_keywordTyped && index >= 0) {
        m_keywordBox->removeItem(index);
        m_keywordBox->setCurrentIndex(-1);
        m_keywordTyped = false;
    } else {
        m_keywordBox->clearEditText();
    }
}

void KeywordBuilderDialog::saveAndClose()
{
    try {
        platform::setBusyCursor(true);
        saveComboBox();
        // Close leaves with Accepted, not Rejected, after the history has been saved.
        done(QDialog::Accepted);
        platform::setBusyCursor(false);
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmKeywordBuilder_DoOK: ") + lookup::errorText(e));
        platform::setBusyCursor(false);
    }
}

void KeywordBuilderDialog::reject()
{
    // Escape reaches here. While a fetch runs it does nothing, just as the disabled Close button
    // does.
    if (!m_busy)
        saveAndClose();
}

void KeywordBuilderDialog::closeEvent(QCloseEvent* event)
{
    // The dialog is only hidden; its opener deletes it.
    event->ignore();
    // While busy, the close box neither closes nor saves. When idle, the dialog closes by the same
    // path as Close.
    if (!m_busy)
        saveAndClose();
}

bool KeywordBuilderDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        if (watched == m_list) {
            // While a fetch runs the rows are not the user's to change, as the button says.
            if (m_deleteButton->isEnabled())
                deleteSelectedRows();
            return true;
        }
        // Delete with no modifier never reaches the line edit as a key. It always removes the
        // entry or typed text as a whole.
        if (watched == m_keywordBox || watched == m_keywordBox->lineEdit()) {
            deleteKeywordEntry();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
