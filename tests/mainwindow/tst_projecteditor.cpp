/*
 * Drives the project editor dialog through its widgets, as a user would, and checks what it shows
 * and what it writes to the project settings file. Each test builds a TestEnv, loads an engine
 * table (the test engine file, the shipped data file or a small inline INI), and opens a
 * ProjectEditor on a shared Project with the list of names already in use. The helpers in the
 * anonymous namespace find controls by object name, read tree rows and competitor marks, and add
 * domains through the DomainListEditor child dialog. Messages the editor shows are collected in
 * env.messages(), and queued answers there stand in for the user's replies. The clock is pinned in
 * init() so that date defaults and date validation have a fixed "today".
 */
#include "foundation/ProjectFiles.h"
#include "foundation/Startup.h"
#include "lookup/EngineTable.h"
#include "mainwindow/DomainListEditor.h"
#include "mainwindow/ProjectEditor.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "support/TestEngines.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using testsupport::TestEnv;

namespace {

// Day the pinned clock reports. A new project's start date defaults to it, and validation rows are
// offsets from it.
const QDate kToday(2026, 12, 14);

// Builds a tracked address; the competitor flag is the one the address list shows as the
// "Competitor" mark.
TrackedAddress address(const QString& url, bool competitor = false)
{
    TrackedAddress a;
    a.setUrl(url);
    a.setCompetitor(competitor);
    return a;
}

// Writes the test engine definitions file and loads a fresh table from it. Engine names such as
// "Local GET" in later tests come from that file.
std::shared_ptr<EngineTable> loadTestEngines()
{
    testsupport::writeTestEngineFile(1);
    auto table = std::make_shared<EngineTable>();
    table->load();
    return table;
}

// An engine definitions file of markets and engine names only.
std::shared_ptr<EngineTable> loadEngines(const QByteArray& ini)
{
    // Replaces the engine data file in one step, so the table never reads a half-written file.
    platform::writeFileAtomically(startup::engineDataFile, ini);
    // Without this, a cached copy of an earlier engine file could be read instead of the one just
    // written.
    platform::IniFile::clearCache();
    auto table = std::make_shared<EngineTable>();
    table->load();
    return table;
}

// Looks up a control by object name. A missing name aborts the whole run through qFatal rather
// than failing one test, so a renamed control surfaces at once.
template <typename T> T* child(QWidget& w, const char* name)
{
    // findChild searches recursively, so controls nested inside tab pages are found as well.
    T* found = w.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// Top-level texts of column 0, in view order. The address list keeps its rows sorted, as the
// expected lists in the tests show.
QStringList rows(QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out.append(list->topLevelItem(i)->text(0));
    return out;
}

// Reads the mark each address row keeps under its own item data role, "Normal" or "Competitor" in
// these tests.
QStringList icons(QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out.append(list->topLevelItem(i)->data(0, Qt::UserRole + 2).toString());
    return out;
}

// Finds the first item anywhere in the tree whose text matches exactly, or null. A market item and
// an engine item with the same text would resolve to whichever comes first.
QTreeWidgetItem* node(QTreeWidget* tree, const QString& text)
{
    // MatchRecursive is needed because engines are children of market items, not top-level rows.
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

QStringList engineNames(QTreeWidgetItem* market)
{
    QStringList out;
    for (int i = 0; i < market->childCount(); ++i)
        out.append(market->child(i)->text(0));
    return out;
}

// A real mouse click, so the button's clicked signal and any default-button handling run as they
// do for a user.
void click(QWidget& dialog, const char* button)
{
    QTest::mouseClick(child<QPushButton>(dialog, button), Qt::LeftButton);
}

// Adds domains through the domain list editor, as a user does: "&Add URL", type, "&Add",
// "&OK".
void addDomains(ProjectEditor& editor, const QStringList& domains)
{
    // Opening the domain list editor has to leave it reachable through domainListEditor() and
    // visible before any domain is typed.
    click(editor, "addUrlButton");
    DomainListEditor* domainEditor = editor.domainListEditor();
    QVERIFY(domainEditor);
    QVERIFY(domainEditor->isVisible());
    // The line edit is fetched again on each pass; the loop does not assume it survives an "&Add".
    auto* list = child<QTreeWidget>(*domainEditor, "domainList");
    for (const QString& d : domains) {
        auto* edit = child<QLineEdit>(*domainEditor, "domainEdit");
        QTest::keyClicks(edit, d);
        click(*domainEditor, "addButton");
        // A domain listed already is not added again: the user ticks it.
        const auto found = list->findItems(d, Qt::MatchFixedString);
        // Whether the domain was new or already listed, a row for it must exist before it is
        // ticked.
        QVERIFY(!found.isEmpty());
        // Only ticked rows are taken back into the project editor when "&OK" is chosen.
        found.first()->setCheckState(0, Qt::Checked);
    }
    // After "&OK" the project editor no longer holds the child editor, so a later call opens a
    // fresh one.
    click(*domainEditor, "okButton");
    QVERIFY(!editor.domainListEditor());
}

// Focus counts as on a control when it is on the control itself or on one of its children, such as
// the line edit inside an editable combo box.
bool hasFocus(QWidget& dialog, QWidget* expected)
{
    QWidget* focus = dialog.focusWidget();
    return focus && (focus == expected || expected->isAncestorOf(focus));
}

// Saves a project with every field set to a value other than its default, so editShowsEveryField
// can tell loaded values from defaults.
std::shared_ptr<Project> savedProject(const QString& name)
{
    auto project = std::make_shared<Project>();
    project->setName(name);
    project->setAddresses(
        Project::AddressList{address("mine.example.com"), address("rival.example.org", true)});
    // The first engine name differs from the table's "Local POST" in letter case and surrounding
    // blanks. The editor is expected to tick it anyway.
    project->setEngines(QStringList{" local post ", "Local Shared"});
    project->setLinksLimit(40);
    project->setSchedulerEnabled(true);
    // Frequency 2 is expected to show as the monthly radio button.
    project->setFrequency(2);
    project->setStartDate(QDate(2026, 11, 3));
    project->setNextLookup(QDate(2026, 12, 3));
    project->setLastLookup(QDate(2026, 12, 1));
    project->setSendReport(true);
    // Report format 1 is expected to show as the text radio button, and fortnightly maps to stored
    // frequency 1 in okWritesProjectFile.
    project->setReportFormat(1);
    project->setReportTo("boss@example.com");
    project->setCc("cc@example.com");
    project->setSubject("Weekly ranks");
    project->setEngineSummaryReport(true);
    project->setKeywordSummaryReport(false);
    // The ranking detail setting is stored as a string and read back as "True".
    project->setRankingDetailReport("True");
    project->setExcludeUnranked(true);
    // The file written here is the one that cancelKeepsProject compares byte for byte after
    // cancelling.
    project->save();
    return project;
}

} // namespace

// Each slot runs once per data row. init() and cleanup() wrap every run, so the pinned clock never
// leaks into the next test.
class TestProjectEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Pins "now" to 10:00 on the fixed day. Date checks in the editor compare against this value.
    void init() { platform::Clock::setNowForTest(QDateTime(kToday, QTime(10, 0))); }
    void cleanup() { platform::Clock::reset(); }

    void newProjectDefaults();
    void editShowsEveryField();
    void validation_data();
    void validation();
    void okWritesProjectFile();
    void enterKeepsShownLinks_data();
    void enterKeepsShownLinks();
    void arrowStepsFromLoadedLinks_data();
    void arrowStepsFromLoadedLinks();
    void failedSaveKeepsDialogAndProject();
    void longNames_data();
    void longNames();
    void cancelKeepsProject();
    void marketTicks();
    void shippedEngineFile();
    void storedEngineOrder();
    void marketNamedEngines();
    void doubleClickToggles();
    void competitorsFromSelection();
    void inPlaceEdits_data();
    void inPlaceEdits();
};

// A new project opens on the Details tab with empty fields and the scheduler and report groups
// off. Ticking their switches is what enables those groups.
void TestProjectEditor::newProjectDefaults()
{
    TestEnv env;
    platform::Clock::setNowForTest(QDateTime(kToday, QTime(10, 0)));
    auto project = std::make_shared<Project>();
    ProjectEditor editor(project, loadTestEngines(), {});
    // The title is the same for new and existing projects; validation messages carry the same
    // title.
    QCOMPARE(editor.windowTitle(), QStringLiteral("Project"));
    QVERIFY(editor.isNewProject());
    auto* tabs = child<QTabWidget>(editor, "tabs");
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Details"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Engines"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Scheduler"));
    QCOMPARE(tabs->tabText(3), QStringLiteral("Report"));
    QCOMPARE(child<QLineEdit>(editor, "nameEdit")->text(), QString());
    QVERIFY(!child<QLineEdit>(editor, "nameEdit")->isReadOnly());
    auto* links = child<QComboBox>(editor, "linksCombo");
    QCOMPARE(links->currentText(), QStringLiteral("10"));
    // Ten choices, with the last one 100. Index 2 stores NumLink=30 in okWritesProjectFile, which
    // fits steps of ten starting at 10.
    QCOMPARE(links->count(), 10);
    QCOMPARE(links->itemText(9), QStringLiteral("100"));
    QCOMPARE(child<QDateEdit>(editor, "startDateEdit")->date(), kToday);
    QVERIFY(child<QRadioButton>(editor, "weeklyRadio")->isChecked());
    QVERIFY(child<QRadioButton>(editor, "htmlRadio")->isChecked());
    QVERIFY(!child<QCheckBox>(editor, "schedulerCheck")->isChecked());
    QVERIFY(!child<QCheckBox>(editor, "sendReportCheck")->isChecked());
    // Every control of the scheduler and report groups starts disabled while its switch is off.
    for (const char* off : {"weeklyRadio", "fortnightRadio", "monthlyRadio", "quarterlyRadio",
                            "startDateEdit", "htmlRadio", "textRadio", "emailEdit", "ccEdit", "subjectEdit",
                            "engineSummaryCheck", "keywordSummaryCheck", "rankingDetailsCheck"})
        QVERIFY2(!child<QWidget>(editor, off)->isEnabled(), off);
    // Excluding unranked results sits outside both groups and stays usable.
    QVERIFY(child<QCheckBox>(editor, "excludeUnrankedCheck")->isEnabled());
    QCOMPARE(child<QTreeWidget>(editor, "addressList")->topLevelItemCount(), 0);
    auto* tree = child<QTreeWidget>(editor, "engineTree");
    // No engine is ticked for a new project.
    for (QTreeWidgetItem* engine : {node(tree, "Local GET"), node(tree, "Local POST")})
        QCOMPARE(engine->checkState(0), Qt::Unchecked);
    // The first market row is current, so keyboard moves in the tree start from it.
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0));

    // Turning the switches on enables their groups.
    child<QCheckBox>(editor, "schedulerCheck")->click();
    child<QCheckBox>(editor, "sendReportCheck")->click();
    QVERIFY(child<QDateEdit>(editor, "startDateEdit")->isEnabled());
    QVERIFY(child<QRadioButton>(editor, "quarterlyRadio")->isEnabled());
    QVERIFY(child<QLineEdit>(editor, "emailEdit")->isEnabled());
    QVERIFY(child<QCheckBox>(editor, "rankingDetailsCheck")->isEnabled());
    // cancelled() stays false until the user cancels or closes the dialog.
    QVERIFY(!editor.cancelled());
}

void TestProjectEditor::editShowsEveryField()
{
    TestEnv env;
    auto engines = loadTestEngines();
    auto project = savedProject("Shop");
    // The name being edited is in the list of used names. The editor must not treat it as a clash,
    // and the name field becomes read-only.
    ProjectEditor editor(project, engines, {"Shop"});
    QVERIFY(!editor.isNewProject());
    QCOMPARE(child<QLineEdit>(editor, "nameEdit")->text(), QStringLiteral("Shop"));
    // An existing project's name cannot be changed in the dialog.
    QVERIFY(child<QLineEdit>(editor, "nameEdit")->isReadOnly());
    QCOMPARE(child<QComboBox>(editor, "linksCombo")->currentText(), QStringLiteral("40"));
    auto* list = child<QTreeWidget>(editor, "addressList");
    QCOMPARE(rows(list), (QStringList{"mine.example.com", "rival.example.org"}));
    // Marks follow the competitor flag that savedProject set on each address.
    QCOMPARE(icons(list), (QStringList{"Normal", "Competitor"}));
    QVERIFY(child<QCheckBox>(editor, "schedulerCheck")->isChecked());
    // Stored frequency 2 selects the monthly button.
    QVERIFY(child<QRadioButton>(editor, "monthlyRadio")->isChecked());
    QCOMPARE(child<QDateEdit>(editor, "startDateEdit")->date(), QDate(2026, 11, 3));
    QVERIFY(child<QCheckBox>(editor, "sendReportCheck")->isChecked());
    // Stored report format 1 selects the text button.
    QVERIFY(child<QRadioButton>(editor, "textRadio")->isChecked());
    QCOMPARE(child<QLineEdit>(editor, "emailEdit")->text(), QStringLiteral("boss@example.com"));
    QCOMPARE(child<QLineEdit>(editor, "ccEdit")->text(), QStringLiteral("cc@example.com"));
    QCOMPARE(child<QLineEdit>(editor, "subjectEdit")->text(), QStringLiteral("Weekly ranks"));
    QVERIFY(child<QCheckBox>(editor, "engineSummaryCheck")->isChecked());
    QVERIFY(!child<QCheckBox>(editor, "keywordSummaryCheck")->isChecked());
    QVERIFY(child<QCheckBox>(editor, "rankingDetailsCheck")->isChecked());
    QVERIFY(child<QCheckBox>(editor, "excludeUnrankedCheck")->isChecked());
    QVERIFY(child<QLineEdit>(editor, "emailEdit")->isEnabled());
    QVERIFY(child<QDateEdit>(editor, "startDateEdit")->isEnabled());
    // Engines stored with other letter case and blanks are ticked.
    auto* tree = child<QTreeWidget>(editor, "engineTree");
    // Stored as " local post ", matched after trimming and ignoring letter case.
    QCOMPARE(node(tree, "Local POST")->checkState(0), Qt::Checked);
    QCOMPARE(node(tree, "Local Shared")->checkState(0), Qt::Checked);
    QCOMPARE(node(tree, "Local GET")->checkState(0), Qt::Unchecked);
}

// One row per rule the OK button checks. Each row fills the dialog, chooses OK, and expects either
// a save or exactly one message, plus the tab and control left in front.
void TestProjectEditor::validation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withAddress");
    QTest::addColumn<QString>("links");
    QTest::addColumn<bool>("withEngine");
    QTest::addColumn<int>("startOffset"); // days from today
    QTest::addColumn<bool>("scheduler");
    QTest::addColumn<bool>("mail");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("message"); // "" when OK saves
    QTest::addColumn<int>("tab");         // the tab in front afterwards
    QTest::addColumn<QString>("focus");

    // One message covers both the empty name and the name made only of blanks, so the name is
    // trimmed before it is tested.
    const QString name = QStringLiteral("Please enter a Project Name.");
    QTest::newRow("empty name") << "" << true << "10" << true << 0 << false << false << "" << name << 0
                                << "nameEdit";
    QTest::newRow("blank name") << "   " << true << "10" << true << 0 << false << false << "" << name << 0
                                << "nameEdit";
    // A control character makes the name unusable even though it is not blank.
    QTest::newRow("control character in name")
        << "Shop\x01" << true << "10" << true << 0 << false << false << ""
        << "This name cannot be used for a project. Please enter another Project Name." << 0 << "nameEdit";
    // The used name is "Existing". This row's name is upper case with blanks around it, so the
    // clash check trims and ignores letter case.
    QTest::newRow("name of a listed project, other case")
        << " EXISTING " << true << "10" << true << 0 << false << false << ""
        << "A project with this name already exists. Please enter another Project Name." << 0 << "nameEdit";
    // Focus goes to the address list, which the user fills through "&Add URL".
    QTest::newRow("no address") << "Shop" << false << "10" << true << 0 << false << false << ""
                                << "Please add an URL." << 0 << "addressList";
    const QString links = QStringLiteral("Please specify the number of links you want to scan.");
    QTest::newRow("links abc") << "Shop" << true << "abc" << true << 0 << false << false << "" << links << 0
                               << "linksCombo";
    QTest::newRow("links empty") << "Shop" << true << "" << true << 0 << false << false << "" << links << 0
                                 << "linksCombo";
    // A number far above the list's largest choice is rejected like text that is not a number.
    QTest::newRow("links 70000") << "Shop" << true << "70000" << true << 0 << false << false << "" << links
                                 << 0 << "linksCombo";
    // A number that is not one of the list's choices is accepted when typed, and stored as typed.
    QTest::newRow("links 25") << "Shop" << true << "25" << true << 0 << false << false << ""
                              << "" << 0 << "";
    // This check moves the Engines tab (index 1) to the front and focuses the tree.
    QTest::newRow("no engine") << "Shop" << true << "10" << false << 0 << false << false << ""
                               << "Please select the engines you want to rank." << 1 << "engineTree";
    // A start date after today is invalid while the scheduler is on; the Scheduler tab (index 2)
    // comes to the front with the date box focused.
    QTest::newRow("tomorrow, scheduler on") << "Shop" << true << "10" << true << 1 << true << false << ""
                                            << "Please select a valid date." << 2 << "startDateEdit";
    // The date box is disabled: the message comes, the tab stays where the user was.
    QTest::newRow("tomorrow, scheduler off") << "Shop" << true << "10" << true << 1 << false << false << ""
                                             << "Please select a valid date." << 3 << "";
    // A start date before today is accepted, and becomes the next lookup date as well.
    QTest::newRow("yesterday") << "Shop" << true << "10" << true << -1 << true << false << ""
                               << "" << 0 << "";
    const QString email = QStringLiteral("Please enter a valid email address.");
    // An address with two letters before the @ is accepted.
    QTest::newRow("mail on, good address")
        << "Shop" << true << "10" << true << 0 << false << true << "ab@cd.com"
        << "" << 0 << "";
    // One letter before the @ is rejected; the Report tab stays in front and the address box takes
    // focus.
    QTest::newRow("mail on, one letter before @")
        << "Shop" << true << "10" << true << 0 << false << true << "a@cd.com" << email << 3 << "emailEdit";
    QTest::newRow("mail off, any text") << "Shop" << true << "10" << true << 0 << false << false << "x"
                                        << "" << 0 << "";
}

// Fills the dialog from one data row, chooses OK while the Report tab is in front, then checks
// either the saved project or the single message, the tab in front and the focus.
void TestProjectEditor::validation()
{
    QFETCH(QString, name);
    QFETCH(bool, withAddress);
    QFETCH(QString, links);
    QFETCH(bool, withEngine);
    QFETCH(int, startOffset);
    QFETCH(bool, scheduler);
    QFETCH(bool, mail);
    QFETCH(QString, email);
    QFETCH(QString, message);
    QFETCH(int, tab);
    QFETCH(QString, focus);
    TestEnv env;
    platform::Clock::setNowForTest(QDateTime(kToday, QTime(10, 0)));
    auto project = std::make_shared<Project>();
    // "Existing" is the only used name, which the clash row compares against.
    ProjectEditor editor(project, loadTestEngines(), {"Existing"});
    editor.show();

    // insert() puts the text in without key events, so control characters and blanks reach the
    // field unchanged.
    child<QLineEdit>(editor, "nameEdit")->insert(name);
    if (withAddress)
        addDomains(editor, {"www.example.com"});
    auto* linksCombo = child<QComboBox>(editor, "linksCombo");
    // The combo opens showing "10". It is cleared so the keys typed replace it rather than add to
    // it.
    linksCombo->clearEditText();
    QTest::keyClicks(linksCombo->lineEdit(), links);
    if (withEngine)
        node(child<QTreeWidget>(editor, "engineTree"), "Local GET")->setCheckState(0, Qt::Checked);
    // The scheduler is switched on first so the date box is enabled while its date is set, then
    // put to the row's value on the next lines.
    child<QCheckBox>(editor, "schedulerCheck")->setChecked(true);
    child<QDateEdit>(editor, "startDateEdit")->setDate(kToday.addDays(startOffset));
    // With the scheduler off, the chosen date stays in the box but the box is disabled. The
    // "scheduler off" row shows the date is still checked then.
    child<QCheckBox>(editor, "schedulerCheck")->setChecked(scheduler);
    child<QCheckBox>(editor, "sendReportCheck")->setChecked(mail);
    child<QLineEdit>(editor, "emailEdit")->setText(email);
    // The user stands on the Report tab when choosing OK.
    auto* tabs = child<QTabWidget>(editor, "tabs");
    tabs->setCurrentIndex(3);
    // Messages shown while domains were added are dropped, so only the ones from OK are counted.
    env.messages().shown.clear();

    // OK goes through validation and, when that passes, saving and closing.
    click(editor, "okButton");
    if (message.isEmpty()) {
        QVERIFY2(env.messages().shown.isEmpty(), qPrintable(env.messages().shown.value(0).text));
        QVERIFY(!editor.isVisible());
        QVERIFY(!editor.cancelled());
        // The name stored is the trimmed one only when the row's name had no blanks; every passing
        // row uses "Shop".
        QCOMPARE(project->name(), name);
        QCOMPARE(project->linksLimit(), links.toInt());
        QCOMPARE(project->startDate(), kToday.addDays(startOffset));
        // For a new project the next lookup equals the start date.
        QCOMPARE(project->nextLookup(), kToday.addDays(startOffset));
        QCOMPARE(project->reportTo(), email);
        return;
    }
    // A failed check shows exactly one message and stops there.
    QCOMPARE(env.messages().shown.size(), 1);
    QCOMPARE(env.messages().shown[0].text, message);
    // The message style value is fixed for every validation message.
    QCOMPARE(env.messages().shown[0].style, 64);
    QCOMPARE(env.messages().shown[0].title, QStringLiteral("Project"));
    // Either the tab of the failing control or, when that control is disabled, the tab the user
    // stood on.
    QCOMPARE(tabs->currentIndex(), tab);
    // An empty focus column means the failing control could not take focus. In that case the
    // editor is expected to have written the line checked below to its log.
    if (!focus.isEmpty())
        QVERIFY(hasFocus(editor, child<QWidget>(editor, qPrintable(focus))));
    else
        QVERIFY(env.log().contains("frmAccount_ValidForm error: "));
    // The dialog stays open so the user can correct the field.
    QVERIFY(editor.isVisible());
    // Nothing reached the project or its file.
    QCOMPARE(project->name(), QString());
    // Failed validation leaves no project folder behind.
    QVERIFY(!QFileInfo::exists(ProjectFiles::projectsFolder() + "/Shop"));
}

// Sets every field through the controls and checks each key the project settings file must hold,
// then reads the file back into a new Project.
void TestProjectEditor::okWritesProjectFile()
{
    TestEnv env;
    platform::Clock::setNowForTest(QDateTime(kToday, QTime(10, 0)));
    auto project = std::make_shared<Project>();
    ProjectEditor editor(project, loadTestEngines(), {"Other"});
    editor.show();
    // Blanks around the name are typed in; the saved name and the file name come out trimmed.
    QTest::keyClicks(child<QLineEdit>(editor, "nameEdit"), "  Garden Shop ");
    addDomains(editor, {"www.garden.example", "rival.example.org"});
    auto* list = child<QTreeWidget>(editor, "addressList");
    // Only the rival row is selected, so the competitor button marks it alone.
    list->findItems("rival.example.org", Qt::MatchExactly).first()->setSelected(true);
    // The button makes the marks follow the selection, as competitorsFromSelection shows.
    click(editor, "competitorButton");
    auto* linksCombo = child<QComboBox>(editor, "linksCombo");
    // Index 2 is the third choice; the file must then hold NumLink=30.
    linksCombo->setCurrentIndex(2);
    auto* tree = child<QTreeWidget>(editor, "engineTree");
    // Ticked out of table order; the file lists engines in table order, "Local GET" first.
    node(tree, "Local Shared")->setCheckState(0, Qt::Checked);
    node(tree, "Local GET")->setCheckState(0, Qt::Checked);
    child<QCheckBox>(editor, "schedulerCheck")->click();
    // Fortnightly is stored as Frequency=1.
    child<QRadioButton>(editor, "fortnightRadio")->click();
    child<QDateEdit>(editor, "startDateEdit")->setDate(QDate(2026, 12, 1));
    child<QCheckBox>(editor, "sendReportCheck")->click();
    QTest::keyClicks(child<QLineEdit>(editor, "emailEdit"), "me@garden.example");
    QTest::keyClicks(child<QLineEdit>(editor, "ccEdit"), "you@garden.example");
    QTest::keyClicks(child<QLineEdit>(editor, "subjectEdit"), "Ranks");
    child<QRadioButton>(editor, "textRadio")->click();
    // Keyword summary and ranking details start unticked, so these clicks turn them on. Engine
    // summary stays off and is stored as False.
    child<QCheckBox>(editor, "keywordSummaryCheck")->click();
    child<QCheckBox>(editor, "rankingDetailsCheck")->click();
    child<QCheckBox>(editor, "excludeUnrankedCheck")->click();
    // With every field valid, OK saves at once and shows no message.
    click(editor, "okButton");
    QVERIFY2(env.messages().shown.isEmpty(), qPrintable(env.messages().shown.value(0).text));
    QVERIFY(!editor.cancelled());
    QCOMPARE(editor.result(), int(QDialog::Accepted));

    // Trimmed name, and the same name selects the settings file.
    QCOMPARE(project->name(), QStringLiteral("Garden Shop"));
    const QString file = ProjectFiles::settingsFile("Garden Shop");
    const QString text = QString::fromUtf8(TestEnv::readFile(file));
    // Expected lines as the file spells them, key names included. Addresses are numbered in sorted
    // order with "|" before the competitor flag; engines are numbered in engine table order.
    for (const char* line :
         {"SchedlerEnable=True", "Frequency=1", "StartDate=December,01 2026", "NextLookup=December,01 2026",
          "SentReport=True", "ExcludeUnRanking=True", "KeywordSummary=True", "EngineSummary=False",
          "Reportformat=1", "ReportTo=me@garden.example", "Subject=Ranks", "CC=you@garden.example",
          "NumLink=30", "1=rival.example.org|True", "2=www.garden.example|False", "NumURL=2", "1=Local GET",
          "2=Local Shared", "NumEngine=2"})
        QVERIFY2(text.contains(QLatin1String(line)), line);

    // A fresh Project reads only the file, so equal engines and two addresses show the save was
    // complete.
    Project reread;
    reread.setName("Garden Shop");
    reread.load();
    // The ranking detail setting is not among the lines checked above, so it is checked after
    // reading back.
    QCOMPARE(reread.rankingDetailReport(), QStringLiteral("True"));
    QCOMPARE(reread.engines(), project->engines());
    QCOMPARE(reread.addresses()->size(), 2);
}

// Enter in the links box, where the dialog opens its focus, accepts the dialog with the number
// the box shows: the loaded one, whether the list holds it or not, or the one typed over it.
void TestProjectEditor::enterKeepsShownLinks_data()
{
    // The links limit the project is saved with before the editor opens.
    QTest::addColumn<int>("loaded");
    QTest::addColumn<QString>("typed"); // "" when the user types nothing
    QTest::addColumn<QString>("stored");

    QTest::newRow("loaded, in the list") << 30 << ""
                                         << "NumLink=30";
    QTest::newRow("loaded, not in the list") << 35 << ""
                                             << "NumLink=35";
    // 100 is the list's last choice.
    QTest::newRow("loaded, the list's last") << 100 << ""
                                             << "NumLink=100";
    // Typed values replace the loaded one, whether the list holds them or not.
    QTest::newRow("typed, not in the list") << 30 << "45"
                                            << "NumLink=45";
    QTest::newRow("typed, in the list") << 35 << "20"
                                        << "NumLink=20";
}

// Opens an existing project, optionally types over the links box, presses Return there and checks
// the NumLink line written.
void TestProjectEditor::enterKeepsShownLinks()
{
    QFETCH(int, loaded);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    TestEnv env;
    auto engines = loadTestEngines();
    auto project = savedProject("Shop");
    // Saved again so that the editor loads this limit, not the one savedProject wrote.
    project->setLinksLimit(loaded);
    QVERIFY(project->save());
    ProjectEditor editor(project, engines, {"Shop"});
    editor.show();
    // Focus is set only once the window is active, and the following focus check relies on it.
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    auto* links = child<QComboBox>(editor, "linksCombo");
    // The dialog opens with focus in the links box.
    QVERIFY(hasFocus(editor, links));
    QCOMPARE(links->currentText(), QString::number(loaded));
    if (!typed.isEmpty()) {
        // Selecting all first makes the typed keys replace the shown number.
        links->lineEdit()->selectAll();
        QTest::keyClicks(editor.focusWidget(), typed);
    }
    // Return goes to the focused line edit; the dialog must accept it as OK with the number shown.
    QTest::keyClick(editor.focusWidget(), Qt::Key_Return);
    QVERIFY2(env.messages().shown.isEmpty(), qPrintable(env.messages().shown.value(0).text));
    QVERIFY(!editor.isVisible());
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    const QString text = QString::fromUtf8(TestEnv::readFile(ProjectFiles::settingsFile("Shop")));
    // The line end is part of the match, so "NumLink=30" cannot pass on a file holding
    // "NumLink=300".
    QVERIFY2(text.contains(stored + QStringLiteral("\r\n")), qPrintable(text));
}

// The list's current item is the loaded number: the arrow keys step from it.
void TestProjectEditor::arrowStepsFromLoadedLinks_data()
{
    // Limit loaded into the combo, key pressed, and the text expected afterwards.
    QTest::addColumn<int>("loaded");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("shown");

    QTest::newRow("down from 30") << 30 << int(Qt::Key_Down) << "40";
    QTest::newRow("up from 30") << 30 << int(Qt::Key_Up) << "20";
    // Up from 100 steps to 90, so the current item is the loaded entry, not the list's first.
    QTest::newRow("up from 100") << 100 << int(Qt::Key_Up) << "90";
}

// Checks that an arrow key in the focused links box steps one choice from the loaded value.
void TestProjectEditor::arrowStepsFromLoadedLinks()
{
    QFETCH(int, loaded);
    QFETCH(int, key);
    QFETCH(QString, shown);
    TestEnv env;
    auto engines = loadTestEngines();
    auto project = savedProject("Shop");
    project->setLinksLimit(loaded);
    QVERIFY(project->save());
    ProjectEditor editor(project, engines, {"Shop"});
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    auto* links = child<QComboBox>(editor, "linksCombo");
    // The key goes to the focused widget, which is the combo or its line edit.
    QTest::keyClick(editor.focusWidget(), Qt::Key(key));
    QCOMPARE(links->currentText(), shown);
}

// When saving fails, the dialog shows one message, stays open and leaves the Project untouched.
// Once the obstacle is gone, the same OK saves.
void TestProjectEditor::failedSaveKeepsDialogAndProject()
{
    TestEnv env;
    platform::Clock::setNowForTest(QDateTime(kToday, QTime(10, 0)));
    // A regular file where the "Projects" folder must go.
    TestEnv::writeFile(ProjectFiles::projectsFolder(), "not a folder");
    // A regular file now stands where the projects folder must be created, so creating that folder
    // fails.
    auto project = std::make_shared<Project>();
    ProjectEditor editor(project, loadTestEngines(), {});
    editor.show();
    QTest::keyClicks(child<QLineEdit>(editor, "nameEdit"), "Shop");
    addDomains(editor, {"www.example.com"});
    node(child<QTreeWidget>(editor, "engineTree"), "Local GET")->setCheckState(0, Qt::Checked);
    // All input is valid, so the save itself is what fails.
    click(editor, "okButton");
    // Only the save message is shown; validation passed.
    QCOMPARE(env.messages().shown.size(), 1);
    QCOMPARE(env.messages().shown[0].text,
             QStringLiteral(
                 "The project could not be saved. Please check that the program folder can be written."));
    QCOMPARE(env.messages().shown[0].title, QStringLiteral("Project"));
    QVERIFY(editor.isVisible());
    // The name and addresses reach the Project only after the save succeeds.
    QCOMPARE(project->name(), QString());
    // addresses() is an optional; a new project that was never filled holds none.
    QVERIFY(!project->addresses().has_value());

    // Once the folder can be made, the same OK saves.
    QFile::remove(ProjectFiles::projectsFolder());
    // The same OK, with no input changed, now saves.
    click(editor, "okButton");
    // Still one message in total: the second OK showed none.
    QCOMPARE(env.messages().shown.size(), 1);
    QVERIFY(!editor.isVisible());
    QCOMPARE(project->name(), QStringLiteral("Shop"));
    QVERIFY(QFileInfo::exists(ProjectFiles::settingsFile("Shop")));
}

// Names around and well above a couple of hundred characters, plus one repeating non-ASCII text,
// must all be saved and read back under their own name.
void TestProjectEditor::longNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("233 letters") << QString(233, u'n');
    QTest::newRow("234 letters") << QString(234, u'n');
    QTest::newRow("300 letters") << QString(300, u'n');
    // The repeated text plus "end" gives the length in the row name.
    QTest::newRow("315 mixed characters")
        << QString::fromUtf8("Caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC shop ").repeated(24) + "end";
}

// A name the editor takes is saved: no message, the project file is there and reads back.
void TestProjectEditor::longNames()
{
    // Sets a long name directly, fills the rest with valid input, and checks that the project file
    // reads back and that only one project folder exists.
    QFETCH(QString, name);
    TestEnv env;
    auto project = std::make_shared<Project>();
    ProjectEditor editor(project, loadTestEngines(), {});
    editor.show();
    // setText avoids typing hundreds of key clicks.
    child<QLineEdit>(editor, "nameEdit")->setText(name);
    addDomains(editor, {"www.example.com"});
    node(child<QTreeWidget>(editor, "engineTree"), "Local GET")->setCheckState(0, Qt::Checked);
    click(editor, "okButton");
    QVERIFY2(env.messages().shown.isEmpty(), qPrintable(env.messages().shown.value(0).text));
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(project->name(), name);
    Project reread;
    reread.setName(name);
    reread.load();
    QCOMPARE(*reread.engines(), QStringList{"Local GET"});
    // Exactly one folder under the projects folder, so the long name was not split into extra
    // folders.
    QCOMPARE(QDir(ProjectFiles::projectsFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

// Makes changes, then leaves with Cancel and with the window's close box. Each time, the Project
// and its file must be unchanged.
void TestProjectEditor::cancelKeepsProject()
{
    TestEnv env;
    auto engines = loadTestEngines();
    auto project = savedProject("Shop");
    const QByteArray fileBefore = TestEnv::readFile(ProjectFiles::settingsFile("Shop"));
    // The same Project object is reused, so the second pass also proves the first left it
    // unchanged.
    for (bool closeBox : {false, true}) {
        ProjectEditor editor(project, engines, {"Shop"});
        editor.show();
        auto* list = child<QTreeWidget>(editor, "addressList");
        list->findItems("mine.example.com", Qt::MatchExactly).first()->setSelected(true);
        // Answers Yes to the confirmation the delete button asks for.
        env.messages().answers.enqueue(platform::mb::AnswerYes);
        click(editor, "deleteButton");
        // Deleting changes only the dialog's list.
        QCOMPARE(rows(list), QStringList{"rival.example.org"});
        addDomains(editor, {"new.example.net"});
        // The new domain sorts before the remaining one, and the kept row keeps its competitor
        // mark.
        QCOMPARE(rows(list), (QStringList{"new.example.net", "rival.example.org"}));
        QCOMPARE(icons(list), (QStringList{"Normal", "Competitor"}));
        child<QCheckBox>(editor, "schedulerCheck")->click();
        // Closing the window must act like Cancel.
        if (closeBox)
            editor.close();
        else
            click(editor, "cancelButton");
        // Both ways of leaving set cancelled().
        QVERIFY(editor.cancelled());
        QVERIFY(!editor.isVisible());
        // The Project still holds the two saved addresses, the deleted one first.
        QCOMPARE(project->addresses()->size(), 2);
        QCOMPARE(project->addresses()->at(0).url(), QStringLiteral("mine.example.com"));
        QVERIFY(project->schedulerEnabled());
        // Byte-for-byte equal, so cancelling wrote nothing.
        QCOMPARE(TestEnv::readFile(ProjectFiles::settingsFile("Shop")), fileBefore);
    }
}

// Ticking a market ticks all its engines and unticking it clears them. Unticking one engine leaves
// the market shown as ticked.
void TestProjectEditor::marketTicks()
{
    TestEnv env;
    ProjectEditor editor(std::make_shared<Project>(), loadTestEngines(), {});
    auto* tree = child<QTreeWidget>(editor, "engineTree");
    // "Local Shared" is listed in both markets: offered once, under the first; "Local Off"
    // is switched off.
    QCOMPARE(tree->topLevelItemCount(), 1);
    // The one market is shown expanded, so its engines are visible at once.
    QTreeWidgetItem* market = tree->topLevelItem(0);
    QCOMPARE(market->text(0), QStringLiteral("Local"));
    // Expanded on creation, with no click needed.
    QVERIFY(market->isExpanded());
    QCOMPARE(engineNames(market), (QStringList{"Local GET", "Local POST", "Local Shared"}));

    // Ticking the market ticks each engine under it.
    market->setCheckState(0, Qt::Checked);
    for (int i = 0; i < market->childCount(); ++i)
        QCOMPARE(market->child(i)->checkState(0), Qt::Checked);
    // One engine unticked by hand.
    market->child(1)->setCheckState(0, Qt::Unchecked);
    // The market does not turn partly ticked or unticked when one child is cleared.
    QCOMPARE(market->checkState(0), Qt::Checked);
    QCOMPARE(market->child(0)->checkState(0), Qt::Checked);
    // Unticking the market clears every engine, including those left ticked.
    market->setCheckState(0, Qt::Unchecked);
    for (int i = 0; i < market->childCount(); ++i)
        QCOMPARE(market->child(i)->checkState(0), Qt::Unchecked);
}

// Loads the data file shipped with the sources and checks the tree: markets in file order, engines
// sorted within each market, and every table engine exactly once.
void TestProjectEditor::shippedEngineFile()
{
    TestEnv env;
    // ZO_SOURCE_DATA_DIR is a string literal joined at compile time with the file name.
    QFile::copy(QStringLiteral(ZO_SOURCE_DATA_DIR "/zoreng4.dat"), startup::engineDataFile);
    // The cache would otherwise keep any engine file read earlier.
    platform::IniFile::clearCache();
    auto table = std::make_shared<EngineTable>();
    QVERIFY(table->load());
    ProjectEditor editor(std::make_shared<Project>(), table, {});
    auto* tree = child<QTreeWidget>(editor, "engineTree");
    QStringList markets;
    QStringList engines;
    // Each market's engine names must already be in case-insensitive order.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        markets.append(tree->topLevelItem(i)->text(0));
        const QStringList names = engineNames(tree->topLevelItem(i));
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        // Compared with a sorted copy, so any out-of-order name fails here.
        QCOMPARE(names, sorted);
        engines += names;
    }
    // Markets appear in the order the file lists them, not sorted.
    QCOMPARE(markets, (QStringList{"International", "United States", "United Kingdom", "Germany"}));
    // Every engine of the table, each once.
    QSet<QString> unique;
    // Table engines are numbered from 1 to count().
    for (int i = 1; i <= table->count(); ++i)
        unique.insert(table->engine(i).name);
    // Equal sizes plus equal sets means no engine is shown twice and none is missing.
    QCOMPARE(engines.size(), unique.size());
    QCOMPARE(QSet<QString>(engines.begin(), engines.end()), unique);
}

// Checks that ticked engines are saved in engine table order, not in the tree's sorted order.
void TestProjectEditor::storedEngineOrder()
{
    TestEnv env;
    platform::Clock::setNowForTest(QDateTime(kToday, QTime(10, 0)));
    // North lists Zed then Alpha; South lists Mid and Zed again. The tree is expected to show
    // North as Alpha, Zed and South as Mid only.
    auto table = loadEngines("[Markets]\n1=North\n2=South\n[North]\n1=Zed\n2=Alpha\n[South]\n1=Mid\n2=Zed\n");
    auto project = std::make_shared<Project>();
    ProjectEditor editor(project, table, {});
    editor.show();
    auto* tree = child<QTreeWidget>(editor, "engineTree");
    // Sorted within the market.
    QCOMPARE(engineNames(tree->topLevelItem(0)), (QStringList{"Alpha", "Zed"}));
    // Zed is already offered under North, so South shows only Mid.
    QCOMPARE(engineNames(tree->topLevelItem(1)), QStringList{"Mid"});
    node(tree, "Mid")->setCheckState(0, Qt::Checked);
    node(tree, "Alpha")->setCheckState(0, Qt::Checked);
    node(tree, "Zed")->setCheckState(0, Qt::Checked);
    QTest::keyClicks(child<QLineEdit>(editor, "nameEdit"), "Order");
    addDomains(editor, {"www.example.com"});
    click(editor, "okButton");
    QVERIFY(!editor.isVisible());
    // Engine-table order, not the tree's sorted order.
    QCOMPARE(project->engines(), (QStringList{"Zed", "Alpha", "Mid"}));
}

// A market whose name is also an INI section name. A ticked market with every engine unticked
// counts as no engine chosen.
void TestProjectEditor::marketNamedEngines()
{
    TestEnv env;
    // The single market is named "Engines", the same text a node lookup could meet elsewhere in
    // the tree.
    auto table = loadEngines("[Markets]\n1=Engines\n[Engines]\n1=Finder\n2=Seeker\n");
    ProjectEditor editor(std::make_shared<Project>(), table, {});
    editor.show();
    QTest::keyClicks(child<QLineEdit>(editor, "nameEdit"), "Markets");
    addDomains(editor, {"www.example.com"});
    auto* tree = child<QTreeWidget>(editor, "engineTree");
    // The market row is the only item with this text, so the lookup returns it.
    QTreeWidgetItem* market = node(tree, "Engines");
    market->setCheckState(0, Qt::Checked);
    node(tree, "Finder")->setCheckState(0, Qt::Unchecked);
    node(tree, "Seeker")->setCheckState(0, Qt::Unchecked);
    // The market still shows as ticked with both engines cleared.
    QCOMPARE(market->checkState(0), Qt::Checked);
    click(editor, "okButton");
    // The market's own tick does not count as a chosen engine.
    QCOMPARE(env.messages().shown.size(), 1);
    QCOMPARE(env.messages().shown[0].text, QStringLiteral("Please select the engines you want to rank."));

    // A second dialog on a fresh Project: the market is ticked and then one engine is cleared.
    auto project = std::make_shared<Project>();
    ProjectEditor second(project, table, {});
    second.show();
    QTest::keyClicks(child<QLineEdit>(second, "nameEdit"), "Markets");
    addDomains(second, {"www.example.com"});
    // Ticking the market ticks both engines before Finder is cleared.
    node(child<QTreeWidget>(second, "engineTree"), "Engines")->setCheckState(0, Qt::Checked);
    node(child<QTreeWidget>(second, "engineTree"), "Finder")->setCheckState(0, Qt::Unchecked);
    click(second, "okButton");
    // Only the engine still ticked is saved; the market's name never is.
    QCOMPARE(project->engines(), QStringList{"Seeker"});
}

// A double click on an address row flips its competitor mark and does not start an in-place edit.
void TestProjectEditor::doubleClickToggles()
{
    TestEnv env;
    auto engines = loadTestEngines();
    ProjectEditor editor(savedProject("Shop"), engines, {"Shop"});
    editor.show();
    auto* list = child<QTreeWidget>(editor, "addressList");
    QTreeWidgetItem* item = list->topLevelItem(0);
    // The centre of the first row, where the clicks land.
    const QPoint at = list->visualItemRect(item).center();
    // A double click as the window system delivers it: press, release, then the double click.
    const auto doubleClick = [&] {
        // Press and release, then the double-click event and a closing release.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    };
    // The first row turns Competitor; the second was Competitor already.
    doubleClick();
    // Only the clicked row changes.
    QCOMPARE(icons(list), (QStringList{"Competitor", "Competitor"}));
    doubleClick();
    QCOMPARE(icons(list), (QStringList{"Normal", "Competitor"}));
    // Texts unchanged, so no editor opened and took the row.
    QCOMPARE(rows(list), (QStringList{"mine.example.com", "rival.example.org"})); // no edit began
}

// The competitor button sets the marks from the selection: selected rows become Competitor and
// every other row Normal. The domain list editor keeps the marks of rows that stay.
void TestProjectEditor::competitorsFromSelection()
{
    TestEnv env;
    auto engines = loadTestEngines();
    auto project = savedProject("Shop");
    ProjectEditor editor(project, engines, {"Shop"});
    editor.show();
    auto* list = child<QTreeWidget>(editor, "addressList");
    // Nothing is selected, so the button clears every mark, the rival row's included.
    list->clearSelection();
    click(editor, "competitorButton");
    QCOMPARE(icons(list), (QStringList{"Normal", "Normal"}));
    // Now only the first row is selected.
    list->topLevelItem(0)->setSelected(true);
    click(editor, "competitorButton");
    // The first row is marked and the rival row stays Normal.
    QCOMPARE(icons(list), (QStringList{"Competitor", "Normal"}));

    // The domain list editor keeps the marks of the addresses that stay.
    addDomains(editor, {"third.example.net"});
    // The new domain sorts last.
    QCOMPARE(rows(list), (QStringList{"mine.example.com", "rival.example.org", "third.example.net"}));
    // The existing rows keep their marks and the new one starts Normal.
    QCOMPARE(icons(list), (QStringList{"Competitor", "Normal", "Normal"}));
    click(editor, "okButton");
    // OK saves all three rows with their marks.
    QCOMPARE(project->addresses()->size(), 3);
    QVERIFY(project->addresses()->at(0).isCompetitor());
    QVERIFY(!project->addresses()->at(1).isCompetitor());
}

// Text typed over the first address in place, and the text the row must hold afterwards.
void TestProjectEditor::inPlaceEdits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("accepted") << "shop.example.net"
                              << "shop.example.net";
    // An empty entry is refused and the old address comes back.
    QTest::newRow("empty") << ""
                           << "mine.example.com";
    // Equal to the other row when letter case is ignored, so it is refused.
    QTest::newRow("same as the other, other case") << "RIVAL.example.org"
                                                   << "mine.example.com";
    // The settings file separates a URL from its competitor flag with "|", and an entry holding
    // one is refused.
    QTest::newRow("bar") << "mine|x.com"
                         << "mine.example.com";
}

// Edits the first address in place with F2, then checks what the row keeps. The edited row can
// still be deleted and the result saved.
void TestProjectEditor::inPlaceEdits()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    TestEnv env;
    auto engines = loadTestEngines();
    auto project = savedProject("Shop");
    ProjectEditor editor(project, engines, {"Shop"});
    editor.show();
    auto* list = child<QTreeWidget>(editor, "addressList");
    // The selection is cleared and only the current item is set, so F2 edits that row.
    list->clearSelection();
    list->setCurrentItem(list->topLevelItem(0));
    // F2 opens the view's in-place editor on the current item.
    QTest::keyClick(list->viewport(), Qt::Key_F2);
    // The in-place editor is a QLineEdit placed inside the viewport.
    auto* lineEdit = list->viewport()->findChild<QLineEdit*>();
    QVERIFY(lineEdit);
    lineEdit->selectAll();
    // Clears the old text before the row's text is typed, so an empty row leaves the field empty.
    QTest::keyClick(lineEdit, Qt::Key_Backspace);
    QTest::keyClicks(lineEdit, typed);
    QTest::keyClick(lineEdit, Qt::Key_Return);
    // The view commits the edit from a queued call, so the events are run before the row is read.
    QCoreApplication::processEvents(); // the view commits the edit queued
    QVERIFY(editor.isVisible());
    // Either the typed text or, when refused, the old address.
    QCOMPARE(list->topLevelItem(0)->text(0), stored);

    // "&Delete" removes an edited entry as well.
    list->clearSelection();
    // Selecting the first row again selects the row as it is after the edit.
    list->topLevelItem(0)->setSelected(true);
    // Yes to the delete confirmation.
    env.messages().answers.enqueue(platform::mb::AnswerYes);
    click(editor, "deleteButton");
    QCOMPARE(rows(list), QStringList{"rival.example.org"});
    click(editor, "okButton");
    // Only the rival row is saved.
    QCOMPARE(project->addresses()->size(), 1);
    QCOMPARE(project->addresses()->at(0).url(), QStringLiteral("rival.example.org"));
}

// Creates the application object that the widgets need and runs every slot of the test class.
QTEST_MAIN(TestProjectEditor)
#include "tst_projecteditor.moc"
