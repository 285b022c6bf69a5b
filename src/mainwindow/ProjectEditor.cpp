/*
 * Builds the four-tab Project dialog, fills it from a copy of the opener's project and, on OK,
 * saves that copy and hands it back. The constructor creates the tab widgets, wires their signals
 * and only then calls load, which relies on all of them existing. OK runs validate, which stops at
 * the first broken rule and uses refuse to show it on its tab; assignToProject then copies the
 * fields into m_project, and only after save succeeds is it assigned to the opener's object.
 * Domains are edited in a DomainListEditor opened without blocking.
 */
#include "mainwindow/ProjectEditor.h"

#include "foundation/AddressChecks.h"
#include "foundation/ErrorLog.h"
#include "foundation/ProjectFiles.h"
#include "foundation/TextList.h"
#include "lookup/EngineTable.h"
#include "mainwindow/AddressListWidget.h"
#include "mainwindow/DomainListEditor.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/NumberRules.h"
#include "platform/UiServices.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/Named.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using platform::ui::named;

namespace {

const QString kTitle = QStringLiteral("Project");
const QString kBadName =
    QStringLiteral("This name cannot be used for a project. Please enter another Project Name.");
const QString kDuplicateName =
    QStringLiteral("A project with this name already exists. Please enter another Project Name.");
const QString kSaveFailed =
    QStringLiteral("The project could not be saved. Please check that the program folder can be written.");

// The node's key, as market name + "Root" or engine name + "Engine".
constexpr int kKeyRole = Qt::UserRole;

// Looks for any character of the Unicode control category; validate calls it on the trimmed name,
// so a tab or line break at either end is already trimmed away and never refuses the name.
bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// Captions are shown as plain text, never read as markup; the optional name becomes the label's
// object name.
QLabel* label(const QString& text, QWidget* parent, const char* name = nullptr)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    if (name)
        l->setObjectName(QLatin1String(name));
    return l;
}

// The system's short date with a four-digit year, so that no date is read into the wrong
// century.
QString dateFormat()
{
    QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    // For example M/d/yy becomes M/d/yyyy; a format already holding yyyy is left alone, since
    // replacing inside it would give eight y's.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

} // namespace

// A null project pointer stands for a new, empty project. m_project is copied from the target
// here, so edits never touch the opener's object until onOk assigns them back.
ProjectEditor::ProjectEditor(std::shared_ptr<Project> project, std::shared_ptr<const EngineTable> engines,
                             const QStringList& projectNames, QWidget* parent)
    : QDialog(parent), m_target(project ? std::move(project) : std::make_shared<Project>()),
      m_project(*m_target), m_engines(std::move(engines)), m_projectNames(projectNames)
{
    setWindowTitle(kTitle);
    m_tabs = named(new QTabWidget(this), "tabs");
    auto* details = new QWidget;
    auto* enginesPage = new QWidget;
    auto* scheduler = new QWidget;
    auto* report = new QWidget;
    m_tabs->addTab(details, QStringLiteral("Details"));
    m_tabs->addTab(enginesPage, QStringLiteral("Engines"));
    m_tabs->addTab(scheduler, QStringLiteral("Scheduler"));
    m_tabs->addTab(report, QStringLiteral("Report"));
    // The build functions create the member widgets that the connections below and load use, so
    // they must run before both.
    buildDetailsTab(details);
    buildEnginesTab(enginesPage);
    buildSchedulerTab(scheduler);
    buildReportTab(report);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    // OK goes through onOk, which closes the dialog only after a successful save.
    layout->addWidget(platform::ui::okCancelButtons(this, [this] { onOk(); }));
    resize(560, 470);

    connect(m_addButton, &QPushButton::clicked, this, &ProjectEditor::editAddresses);
    connect(m_deleteButton, &QPushButton::clicked, this, &ProjectEditor::deleteAddresses);
    connect(m_competitorButton, &QPushButton::clicked, this, &ProjectEditor::setCompetitors);
    connect(m_addressList, &QTreeWidget::itemDoubleClicked, this, &ProjectEditor::toggleCompetitor);
    connect(m_engineTree, &QTreeWidget::itemChanged, this, &ProjectEditor::onEngineChanged);
    // Both boxes lead to enableOptions, which reads both, so either toggle refreshes every control
    // that depends on them.
    connect(m_schedulerCheck, &QCheckBox::toggled, this, &ProjectEditor::enableOptions);
    connect(m_sendReportCheck, &QCheckBox::toggled, this, &ProjectEditor::enableOptions);

    load();
}

void ProjectEditor::buildDetailsTab(QWidget* page)
{
    m_nameEdit = named(new QLineEdit(page), "nameEdit");
    m_linksCombo = named(new QComboBox(page), "linksCombo");
    m_linksCombo->setEditable(true);
    m_linksCombo->setInsertPolicy(QComboBox::NoInsert);
    // Enter belongs to OK: an inline completion would take it while the box's text is
    // selected (as it is when the dialog opens), and the dialog would stay.
    m_linksCombo->setCompleter(nullptr);
    m_addressList = named(new AddressListWidget(page), "addressList");
    m_addButton = named(new QPushButton(QStringLiteral("&Add URL"), page), "addUrlButton");
    m_addButton->setToolTip(QStringLiteral("Add new domains"));
    m_deleteButton = named(new QPushButton(QStringLiteral("&Delete"), page), "deleteButton");
    m_deleteButton->setToolTip(QStringLiteral("Delete Domains"));
    m_competitorButton =
        named(new QPushButton(QStringLiteral("Set As Competitor"), page), "competitorButton");
    m_competitorButton->setToolTip(QStringLiteral("Set domains as Competitor"));
    // With auto-default off, a side button that has had the focus does not become the dialog's
    // default, so Enter still goes to OK.
    for (QPushButton* b : {m_addButton, m_deleteButton, m_competitorButton})
        b->setAutoDefault(false);

    auto* grid = new QGridLayout(page);
    grid->addWidget(label(QStringLiteral("Project name:"), page), 0, 0);
    grid->addWidget(m_nameEdit, 0, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("Number of matches links to scan:"), page), 1, 0);
    grid->addWidget(m_linksCombo, 1, 1);
    grid->addWidget(label(QStringLiteral("Your domain(s) to be searched:"), page), 2, 0, 1, 3);
    auto* side = new QVBoxLayout;
    side->addWidget(m_addButton);
    side->addWidget(m_deleteButton);
    side->addWidget(m_competitorButton);
    side->addStretch(1);
    grid->addWidget(m_addressList, 3, 0, 1, 2);
    grid->addLayout(side, 3, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
}

void ProjectEditor::buildEnginesTab(QWidget* page)
{
    auto* intro =
        label(QStringLiteral("Please select the Engines you want to use for this project (Tips: you "
                             "don't need to select all the engines if you don't want to use)"),
              page);
    intro->setWordWrap(true);
    m_engineTree = named(new QTreeWidget(page), "engineTree");
    m_engineTree->setHeaderHidden(true);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(intro);
    layout->addWidget(m_engineTree, 1);
}

void ProjectEditor::buildSchedulerTab(QWidget* page)
{
    auto* intro = label(QStringLiteral("Scheduler allows you to perform ranking Look Up automatically at the "
                                       "time you specified below. "),
                        page);
    intro->setWordWrap(true);
    auto* picture = label(QString(), page, "schedulerPicture");
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));
    m_schedulerCheck = named(new QCheckBox(QStringLiteral("Enable scheduler"), page), "schedulerCheck");
    m_startDateEdit = named(new QDateEdit(page), "startDateEdit");
    m_startDateEdit->setCalendarPopup(true);
    m_startDateEdit->setDisplayFormat(dateFormat());
    m_frequencyGroup = new QButtonGroup(this);
    auto* frequencies = new QHBoxLayout;
    const char* names[] = {"weeklyRadio", "fortnightRadio", "monthlyRadio", "quarterlyRadio"};
    const QStringList captions = {QStringLiteral("Weekly"), QStringLiteral("Forth night"),
                                  QStringLiteral("Monthly"), QStringLiteral("Quarterly")};
    for (int i = 0; i < 4; ++i) {
        auto* radio = named(new QRadioButton(captions[i], page), names[i]);
        // Button ids 0 to 3 are the stored frequency values; load checks the button whose id
        // equals the project's frequency and assignToProject stores the checked id.
        m_frequencyGroup->addButton(radio, i);
        frequencies->addWidget(radio);
    }
    frequencies->addStretch(1);
    m_frequencyGroup->button(0)->setChecked(true);

    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addWidget(intro, 1);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(label(QStringLiteral("Starting At:"), page));
    dateRow->addWidget(m_startDateEdit);
    dateRow->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(m_schedulerCheck);
    layout->addLayout(dateRow);
    layout->addLayout(frequencies);
    layout->addStretch(1);
}

void ProjectEditor::buildReportTab(QWidget* page)
{
    m_sendReportCheck =
        named(new QCheckBox(QStringLiteral("&Send ranking report by email when complete"), page),
              "sendReportCheck");
    m_emailEdit = named(new QLineEdit(page), "emailEdit");
    m_ccEdit = named(new QLineEdit(page), "ccEdit");
    m_subjectEdit = named(new QLineEdit(page), "subjectEdit");
    m_formatGroup = new QButtonGroup(this);
    auto* html = named(new QRadioButton(QStringLiteral("HTML"), page), "htmlRadio");
    auto* text = named(new QRadioButton(QStringLiteral("Text"), page), "textRadio");
    // Ids 0 for HTML and 1 for Text are the report format values that load and assignToProject
    // exchange with the project.
    m_formatGroup->addButton(html, 0);
    m_formatGroup->addButton(text, 1);
    html->setChecked(true);
    m_engineSummaryCheck =
        named(new QCheckBox(QStringLiteral("Engine->Keyword summary report"), page), "engineSummaryCheck");
    m_keywordSummaryCheck =
        named(new QCheckBox(QStringLiteral("Keyword summary report"), page), "keywordSummaryCheck");
    m_rankingDetailsCheck =
        named(new QCheckBox(QStringLiteral("Ranking details report"), page), "rankingDetailsCheck");
    m_excludeUnrankedCheck =
        named(new QCheckBox(QStringLiteral("Do not include non-ranking keywords in the report"), page),
              "excludeUnrankedCheck");

    auto* grid = new QGridLayout;
    grid->addWidget(label(QStringLiteral("Send  to:"), page), 0, 0);
    grid->addWidget(m_emailEdit, 0, 1);
    grid->addWidget(label(QStringLiteral("CC:"), page), 1, 0);
    grid->addWidget(m_ccEdit, 1, 1);
    grid->addWidget(label(QStringLiteral("Subject:"), page), 2, 0);
    grid->addWidget(m_subjectEdit, 2, 1);
    auto* formats = new QHBoxLayout;
    formats->addWidget(html);
    formats->addWidget(text);
    formats->addStretch(1);
    grid->addWidget(label(QStringLiteral("Email Report Format:"), page), 3, 0);
    grid->addLayout(formats, 3, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_sendReportCheck);
    layout->addLayout(grid);
    layout->addWidget(label(QStringLiteral("Select the reports you want to send"), page));
    layout->addWidget(m_engineSummaryCheck);
    layout->addWidget(m_keywordSummaryCheck);
    layout->addWidget(m_rankingDetailsCheck);
    layout->addWidget(m_excludeUnrankedCheck);
    layout->addStretch(1);
}

void ProjectEditor::load()
{
    m_tabs->setCurrentIndex(DetailsTab);
    m_newProject = m_project.name().isEmpty();
    // The list holds 10, 20 up to 100; index 0, 10 links, is what a new project starts with.
    for (int links = 10; links <= 100; links += 10)
        m_linksCombo->addItem(QString::number(links));
    m_linksCombo->setCurrentIndex(0);
    m_startDateEdit->setDate(platform::Clock::today());
    m_addressList->clearItems();
    populateEngines();
    if (m_engineTree->topLevelItemCount() > 0)
        m_engineTree->setCurrentItem(m_engineTree->topLevelItem(0));

    if (!m_newProject) {
        m_nameEdit->setText(m_project.name());
        // A project keeps its name: the field reads as a fixed text, never as one to type in.
        m_nameEdit->setReadOnly(true);
        m_nameEdit->setFocusPolicy(Qt::NoFocus);
        QPalette fixed = m_nameEdit->palette();
        fixed.setColor(QPalette::Base, fixed.color(QPalette::Window));
        m_nameEdit->setPalette(fixed);
        // The list's current item is the number shown, where the list holds it: Enter and
        // the arrow keys go on from what the user sees.
        const QString links = QString::number(m_project.linksLimit());
        // For a number the list lacks, such as 25, findText gives -1 and no item is current;
        // setEditText then still shows 25.
        m_linksCombo->setCurrentIndex(m_linksCombo->findText(links));
        m_linksCombo->setEditText(links);
        m_project.fillAddressView(*m_addressList);
        m_schedulerCheck->setChecked(m_project.schedulerEnabled());
        m_sendReportCheck->setChecked(m_project.sendReport());
        // A stored value with no button of that id leaves the default checked: Weekly, or HTML.
        if (QAbstractButton* b = m_formatGroup->button(m_project.reportFormat()))
            b->setChecked(true);
        if (QAbstractButton* b = m_frequencyGroup->button(m_project.frequency()))
            b->setChecked(true);
        m_emailEdit->setText(m_project.reportTo());
        m_subjectEdit->setText(m_project.subject());
        m_ccEdit->setText(m_project.cc());
        m_engineSummaryCheck->setChecked(m_project.engineSummaryReport());
        m_keywordSummaryCheck->setChecked(m_project.keywordSummaryReport());
        // The project keeps this flag as the text True; any other text leaves the box unchecked.
        m_rankingDetailsCheck->setChecked(m_project.rankingDetailReport() == QLatin1String("True"));
        m_excludeUnrankedCheck->setChecked(m_project.excludeUnranked());
        // An invalid stored date keeps today's date set above.
        if (m_project.startDate().isValid())
            m_startDateEdit->setDate(m_project.startDate());
    }
    // toggled fires only on a change, so a box left unchecked would not disable its controls
    // without this explicit call.
    enableOptions();
    // Typing goes to the first field the user can fill in.
    (m_newProject ? static_cast<QWidget*>(m_nameEdit) : m_linksCombo)->setFocus();
}

void ProjectEditor::populateEngines()
{
    // While m_filling is set, onEngineChanged ignores item changes, so building the tree never
    // cascades checks from a market to its engines.
    m_filling = true;
    try {
        // A null table or no names leaves the tree empty, which validate later refuses on the
        // Engines tab.
        const std::optional<QStringList> names =
            m_engines ? m_engines->marketEngineNames() : std::optional<QStringList>();
        const QStringList chosen = m_project.engines().value_or(QStringList());
        QHash<QString, QTreeWidgetItem*> markets;
        QSet<QString> shown;
        for (const QString& entry : names.value_or(QStringList())) {
            const QStringList parts = entry.trimmed().split(u'|');
            // The first entry without a bar ends the list; entries after it are not shown.
            if (parts.size() < 2)
                break;
            const QString& market = parts[0];
            // Engine names are compared case-folded, so Alpha and alpha are the same engine; an
            // empty engine name is skipped.
            const QString& engine = parts[1];
            // An engine listed in several markets is offered once, under the first of them.
            if (engine.isEmpty() || shown.contains(engine.toCaseFolded()))
                continue;
            shown.insert(engine.toCaseFolded());
            // Markets are grouped by exact spelling here, so two names differing only in case
            // become separate top-level items.
            QTreeWidgetItem* marketItem = markets.value(market);
            if (!marketItem) {
                marketItem = new QTreeWidgetItem({market});
                marketItem->setData(0, kKeyRole, market + QStringLiteral("Root"));
                marketItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                // A market's box starts unchecked whatever its engines' states; only clicking it
                // changes them.
                marketItem->setCheckState(0, Qt::Unchecked);
                m_engineTree->addTopLevelItem(marketItem);
                marketItem->setExpanded(true);
                markets.insert(market, marketItem);
            }
            auto* engineItem = new QTreeWidgetItem({engine});
            engineItem->setData(0, kKeyRole, engine + QStringLiteral("Engine"));
            engineItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            // An engine starts ticked when the project's engine list holds it, as
            // TextList::containsTrimmed matches names.
            engineItem->setCheckState(0, TextList::containsTrimmed(chosen, engine) ? Qt::Checked
                                                                                   : Qt::Unchecked);
            // The market keeps its engines sorted by name.
            int at = 0;
            // Walks past every child whose name sorts at or before the new one, ignoring case:
            // with children A and C, B passes A, stops at C and is inserted at index 1.
            while (at < marketItem->childCount() &&
                   marketItem->child(at)->text(0).compare(engine, Qt::CaseInsensitive) <= 0)
                ++at;
            marketItem->insertChild(at, engineItem);
            // m_engineItems keeps catalogue order, which is the order tickedEngines returns, not
            // the tree's sorted order.
            m_engineItems.append(engineItem);
        }
    } catch (const platform::AppError& e) {
        // On an AppError the engines added before it stay in the tree, and m_filling is still
        // reset below.
        ErrorLog::write(QStringLiteral("frmAccount_PopulateEngine error: ") + e.description());
    }
    m_filling = false;
}

void ProjectEditor::onEngineChanged(QTreeWidgetItem* item, int column)
{
    // Only a checkbox change on a top-level item with engines is handled. Setting the engines
    // below fires itemChanged for each of them, and those calls return here because the engines
    // have a parent.
    if (m_filling || column != 0 || item->parent() || item->childCount() == 0)
        return;
    // A market's box sets all its engines; an engine's box never changes its market.
    const Qt::CheckState state = item->checkState(0);
    for (int i = 0; i < item->childCount(); ++i)
        item->child(i)->setCheckState(0, state);
}

QStringList ProjectEditor::tickedEngines() const
{
    QStringList names;
    // Market items are not in m_engineItems, so a ticked market adds no name of its own.
    for (const QTreeWidgetItem* item : m_engineItems) {
        if (item->checkState(0) == Qt::Checked)
            names.append(item->text(0));
    }
    return names;
}

void ProjectEditor::enableOptions()
{
    const bool scheduled = m_schedulerCheck->isChecked();
    for (QAbstractButton* b : m_frequencyGroup->buttons())
        b->setEnabled(scheduled);
    m_startDateEdit->setEnabled(scheduled);
    const bool mail = m_sendReportCheck->isChecked();
    for (QAbstractButton* b : m_formatGroup->buttons())
        b->setEnabled(mail);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_emailEdit, m_ccEdit, m_subjectEdit, m_engineSummaryCheck,
                                         m_keywordSummaryCheck, m_rankingDetailsCheck})
        w->setEnabled(mail);
}

// Always returns false, so validate can end with return refuse(...).
bool ProjectEditor::refuse(const QString& message, QWidget* focus, Tab tab)
{
    platform::showMessage(message, platform::mb::Information | platform::mb::OkOnly, kTitle);
    // A disabled control (the start date with the scheduler off) cannot take the focus;
    // the tab then stays as it is.
    if (!focus->isEnabled()) {
        // The message has already been shown; this only logs the invalid-call error and skips the
        // tab change and focus.
        ErrorLog::write(QStringLiteral("frmAccount_ValidForm error: ") +
                        platform::errorDescription(platform::err::InvalidCall));
        return false;
    }
    m_tabs->setCurrentIndex(tab);
    focus->setFocus(Qt::OtherFocusReason);
    return false;
}

bool ProjectEditor::validate()
{
    const QString typed = m_nameEdit->text();
    // An empty field and, below, one holding only spaces give the same message.
    if (typed.isEmpty())
        return refuse(QStringLiteral("Please enter a Project Name."), m_nameEdit, DetailsTab);
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return refuse(QStringLiteral("Please enter a Project Name."), m_nameEdit, DetailsTab);
    // A name is also refused when ProjectFiles::folder gives no folder for it.
    if (hasControlCharacter(name) || ProjectFiles::folder(name).isEmpty())
        return refuse(kBadName, m_nameEdit, DetailsTab);
    // Only a new project is checked against the names in the project box, ignoring case, so Alpha
    // is refused when alpha exists; an existing project's name is fixed and not rechecked.
    if (m_newProject) {
        for (const QString& existing : m_projectNames) {
            if (existing.compare(name, Qt::CaseInsensitive) == 0)
                return refuse(kDuplicateName, m_nameEdit, DetailsTab);
        }
    }
    if (m_addressList->topLevelItemCount() == 0)
        return refuse(QStringLiteral("Please add an URL."), m_addressList, DetailsTab);
    const QString links = m_linksCombo->currentText();
    // The project file keeps the number in 16 bits.
    const double number = NumberRules::roundHalfEven(NumberRules::leadingNumber(links));
    if (!NumberRules::isNumeric(links) || number < -32768 || number > 32767)
        return refuse(QStringLiteral("Please specify the number of links you want to scan."), m_linksCombo,
                      DetailsTab);
    if (tickedEngines().isEmpty())
        return refuse(QStringLiteral("Please select the engines you want to rank."), m_engineTree,
                      EnginesTab);
    // The date is checked even with the scheduler off; the edit is then disabled, so refuse shows
    // the message without switching tabs.
    if (m_startDateEdit->date() > platform::Clock::today())
        return refuse(QStringLiteral("Please select a valid date."), m_startDateEdit, SchedulerTab);
    // The address is checked only when the report is to be mailed.
    if (m_sendReportCheck->isChecked() && !AddressChecks::isValidEmail(m_emailEdit->text()))
        return refuse(QStringLiteral("Please enter a valid email address."), m_emailEdit, ReportTab);
    return true;
}

void ProjectEditor::assignToProject()
{
    // The name is stored trimmed, the same form validate checked.
    m_project.setName(m_nameEdit->text().trimmed());
    m_project.setSchedulerEnabled(m_schedulerCheck->isChecked());
    m_project.setSendReport(m_sendReportCheck->isChecked());
    // Any id but 1, including -1 when no button is checked, stores 0 (HTML); likewise a frequency
    // of -1 becomes 0.
    m_project.setReportFormat(m_formatGroup->checkedId() == 1 ? 1 : 0);
    m_project.setFrequency(qMax(0, m_frequencyGroup->checkedId()));
    m_project.setStartDate(m_startDateEdit->date());
    // Every save resets the next lookup to the start date.
    m_project.setNextLookup(m_project.startDate());
    // The leading number of the links text goes through NumberRules::toInt16, matching the 16-bit
    // range validate enforced.
    m_project.setLinksLimit(NumberRules::toInt16(NumberRules::leadingNumber(m_linksCombo->currentText())));
    m_project.setReportTo(m_emailEdit->text());
    m_project.setAddresses(m_addressList->addresses());
    m_project.setEngines(tickedEngines());
    m_project.setCc(m_ccEdit->text());
    m_project.setSubject(m_subjectEdit->text());
    m_project.setEngineSummaryReport(m_engineSummaryCheck->isChecked());
    m_project.setKeywordSummaryReport(m_keywordSummaryCheck->isChecked());
    m_project.setRankingDetailReport(NumberRules::boolText(m_rankingDetailsCheck->isChecked()));
    m_project.setExcludeUnranked(m_excludeUnrankedCheck->isChecked());
}

void ProjectEditor::onOk()
{
    if (!validate())
        return;
    // saved stays false when assignToProject or save throws, so a failure of either shows the
    // message and keeps the dialog open.
    bool saved = false;
    try {
        assignToProject();
        saved = m_project.save();
    } catch (const platform::AppError& e) {
        ErrorLog::write(QStringLiteral("frmAccount_cmdOK_Click error: ") + e.description());
    }
    if (!saved) {
        platform::showMessage(kSaveFailed, platform::mb::Critical | platform::mb::OkOnly, kTitle);
        return;
    }
    *m_target = m_project;
    m_cancelled = false;
    accept();
}

void ProjectEditor::reject()
{
    m_cancelled = true;
    QDialog::reject();
}

void ProjectEditor::editAddresses()
{
    // m_domainEditor is a QPointer, so it reads null once the editor is gone; while one is open a
    // second click does nothing.
    if (m_domainEditor)
        return;
    // The editor starts from the addresses now in the list, including ones added earlier in this
    // dialog.
    m_domainEditor = new DomainListEditor(m_addressList->addresses(), this);
    connect(m_domainEditor, &QDialog::finished, this, &ProjectEditor::onDomainEditorFinished);
    // open() does not block: the result arrives through finished in onDomainEditorFinished.
    m_domainEditor->open();
    m_domainEditor->activateWindow();
}

void ProjectEditor::onDomainEditorFinished()
{
    DomainListEditor* editor = m_domainEditor;
    // The pointer is cleared first so a new editor can be opened; the editor is deleted later
    // because this runs from its own finished signal.
    m_domainEditor = nullptr;
    if (!editor)
        return;
    if (!editor->cancelled()) {
        // On OK the new addresses go into m_project and the list is refilled from it, replacing
        // what it showed.
        m_project.setAddresses(editor->addresses());
        m_project.fillAddressView(*m_addressList);
    }
    editor->deleteLater();
}

void ProjectEditor::deleteAddresses()
{
    const int answer =
        platform::showMessage(QStringLiteral("Are you sure you want to remove selected URLs?"),
                              platform::mb::YesNo | platform::mb::Question, QStringLiteral("URLs"));
    // Deleting a tree item removes it from the list; after No nothing is removed, yet the
    // selection is still reset below.
    if (answer == platform::mb::AnswerYes)
        qDeleteAll(m_addressList->selectedItems());
    if (m_addressList->topLevelItemCount() > 0) {
        m_addressList->clearSelection();
        m_addressList->setCurrentItem(m_addressList->topLevelItem(0));
    }
}

void ProjectEditor::setCompetitors()
{
    // Each item's icon follows its selection: selected items become competitors and all others go
    // back to normal, e.g. with only the second of three selected, only it stays a competitor.
    for (int i = 0; i < m_addressList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_addressList->topLevelItem(i);
        AddressListWidget::setIconKey(item, item->isSelected() ? AddressListWidget::CompetitorIcon
                                                               : AddressListWidget::NormalIcon);
    }
}

void ProjectEditor::toggleCompetitor(QTreeWidgetItem* item)
{
    // A double-click flips only a selected item, between competitor and normal.
    if (!item || !item->isSelected())
        return;
    AddressListWidget::setIconKey(item, AddressListWidget::iconKey(item) == AddressListWidget::CompetitorIcon
                                            ? AddressListWidget::NormalIcon
                                            : AddressListWidget::CompetitorIcon);
}
