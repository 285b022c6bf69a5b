/*
 * Builds the main window's menus, two context menus and the toolbar, and makes one QAction per
 * command, named by commandName. Toolbar button faces and drop-down entries are separate actions.
 * Each one mirrors its command action's enabled state, and onTriggered wires it to the same
 * handler. The Show commands carry a check mark that only their handler moves, through
 * checkShowCommand.
 */
#include "mainwindow/CommandActions.h"

#include "platform/AppError.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {
// A separator in an item list.
constexpr Command kSeparator = Command(-1);
} // namespace

// The menus come before the toolbar: button faces and drop-down entries copy the state of their
// command's action, which must already exist.
CommandActions::CommandActions(QMainWindow* window) : QObject(window)
{
    const Item separator{kSeparator, nullptr};
    addMenu(window, QStringLiteral("fileMenu"), QStringLiteral("&File"),
            {{Command::NewProject, "&New Project"},
             {Command::EditProject, "&Edit Project"},
             {Command::DeleteProject, "&Delete Project"},
             separator,
             {Command::UpdateEngineData, "&Update Engine Data File"},
             {Command::Configuration, "&Configuration..."},
             separator,
             {Command::Exit, "E&xit"}});
    addMenu(window, QStringLiteral("keywordsMenu"), QStringLiteral("&Keywords"),
            {{Command::AddKeywords, "Add Key&words"},
             {Command::DeleteKeywords, "Dele&te Keywords"},
             separator,
             {Command::CopyKeywords, "&Copy"},
             {Command::PasteKeywords, "&Paste"},
             separator,
             {Command::KeywordBuilder, "Keyword &Builder"},
             {Command::ExportKeywords, "&Export Keywords"}});
    addMenu(window, QStringLiteral("showMenu"), QStringLiteral("&Show"),
            {{Command::ShowAll, "Show &All Keywords"}, {Command::ShowOptimized, "Show &Optimized Keywords"}});
    addMenu(window, QStringLiteral("lookUpMenu"), QStringLiteral("&LookUp"),
            {{Command::LookUpSelected, "Lookup &Selected Keywords"},
             {Command::LookUpAll, "Lookup &All Keywords"},
             {Command::LookUpAllEngines, "Lookup All Keyword for All Engine"},
             separator,
             {Command::StopLookup, "St&op"}});
    addMenu(window, QStringLiteral("reportMenu"), QStringLiteral("&Report"),
            {{Command::HtmlReport, "&HTML Format"},
             {Command::TextReport, "&Text Format"},
             {Command::SpreadsheetReport, "&Excel Format"},
             separator,
             {Command::SendReport, "&Send Report"},
             separator,
             {Command::Optimizer, "Optimizer"}});
    addMenu(window, QStringLiteral("helpMenu"), QStringLiteral("&Help"),
            {{Command::HelpContents, "&Contents"},
             separator,
             {Command::Support, "&Support"},
             {Command::WebSite, "&Zenthal Software on the Web"},
             separator,
             {Command::About, "&About Zenthal Orvanta"}});
    // This lambda is connected before any onTriggered handler, so Qt runs it first and the handler
    // still sees the old mark.
    for (Command show : {Command::ShowAll, Command::ShowOptimized}) {
        QAction* a = action(show);
        a->setCheckable(true);
        // The handler decides whether the mark moves: the toggle is undone before it runs.
        connect(a, &QAction::triggered, a, [a](bool checked) { a->setChecked(!checked); });
    }

    // Both context menus stay off the menu bar, but their actions are made by addAction like the
    // menus' actions.
    m_addressMenu = new QMenu(window);
    m_addressMenu->setObjectName(QStringLiteral("addressMenu"));
    m_addressMenu->addAction(addAction(Command::ShowPosition, QStringLiteral("&Show Position")));
    m_addressMenu->addAction(
        addAction(Command::GoToCompetitorSite, QStringLiteral("&Go to Competitor Web Site")));
    m_enginePageMenu = new QMenu(window);
    m_enginePageMenu->setObjectName(QStringLiteral("enginePageMenu"));
    m_enginePageMenu->addAction(addAction(Command::GoToEngine, QStringLiteral("Go to Engine")));

    m_toolBar = new QToolBar(QStringLiteral("Toolbar"), window);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    window->addToolBar(m_toolBar);
    // The face is an extra action named after its command with "Button" appended. Clicking it runs
    // that command's handlers, but it shows no check mark.
    addButton(buttonFace(Command::NewProject, QStringLiteral("Project")),
              QStringLiteral("Create a new account"), QStyle::SP_FileDialogNewFolder,
              {{Command::NewProject, "New Project"}, {Command::EditProject, "Edit Project"}});
    addButton(buttonFace(Command::AddKeywords, QStringLiteral("Add KW")),
              QStringLiteral("Load keywords from your search engine account"),
              QStyle::SP_FileDialogDetailedView, {});
    m_toolBar->addSeparator();
    addButton(buttonFace(Command::ShowAll, QStringLiteral("Show")),
              QStringLiteral("Show all or selected keywords"), QStyle::SP_FileDialogListView,
              {{Command::ShowAll, "Show All Keywords"}, {Command::ShowOptimized, "Show Optimized Keywords"}});
    addButton(buttonFace(Command::LookUpSelected, QStringLiteral("LookUp")),
              QStringLiteral("Update keyword bids manually"), QStyle::SP_BrowserReload,
              {{Command::LookUpSelected, "Look Up Selected Keywords"},
               {Command::LookUpAll, "Look Up All Keywords"},
               {Command::LookUpAllEngines, "Look up all keyword for all engine"}});
    addButton(buttonFace(Command::StopLookup, QStringLiteral("Stop")), QStringLiteral("Stop"),
              QStyle::SP_BrowserStop, {});
    m_toolBar->addSeparator();
    addButton(buttonFace(Command::HtmlReport, QStringLiteral("Report")),
              QStringLiteral("Create keyword bid report"), QStyle::SP_FileDialogContentsView,
              {{Command::HtmlReport, "HTML Format"},
               {Command::TextReport, "Text Format"},
               {Command::SpreadsheetReport, "Excel Format"},
               separator,
               {Command::SendReport, "Send Report"},
               separator,
               {Command::Optimizer, "Optimizer"}});
    // Only on the toolbar: the button is the command's own action.
    addButton(addAction(Command::SiteStats, QStringLiteral("Stats")),
              QStringLiteral("Traffic Tracking Stats"), QStyle::SP_ComputerIcon, {});
    addButton(buttonFace(Command::HelpContents, QStringLiteral("Help")), QStringLiteral("Help"),
              QStyle::SP_DialogHelpButton, {});
}

QAction* CommandActions::addAction(Command command, const QString& text)
{
    // Owned by this object and named by commandName, so action(name) finds it among the direct
    // children. The suffixed names of faces and entries keep those apart.
    auto* a = new QAction(text, this);
    a->setObjectName(commandName(command));
    m_actions.insert(command, a);
    return a;
}

QMenu* CommandActions::addMenu(QMainWindow* window, const QString& name, const QString& title,
                               const QList<Item>& items)
{
    // Each Item's UTF-8 text becomes an action of its own, and a kSeparator item becomes a
    // separator.
    QMenu* menu = window->menuBar()->addMenu(title);
    menu->setObjectName(name);
    for (const Item& item : items) {
        if (item.command == kSeparator)
            menu->addSeparator();
        else
            menu->addAction(addAction(item.command, QString::fromUtf8(item.text)));
    }
    m_menus.append(menu);
    return menu;
}

QAction* CommandActions::addEntry(Command command, const QString& text, const QString& name)
{
    // The command's own action must have been made first, since owner is used without a check.
    QAction* owner = action(command);
    auto* entry = new QAction(text, this);
    entry->setObjectName(name);
    entry->setEnabled(owner->isEnabled());
    // From here on the entry follows its owner, so setEnabled on a command greys every face and
    // drop-down entry made for it.
    connect(owner, &QAction::enabledChanged, entry, &QAction::setEnabled);
    m_entries[command].append(entry);
    return entry;
}

QAction* CommandActions::buttonFace(Command command, const QString& caption)
{
    // Example: the Report button's face is an entry of HtmlReport, so clicking the face itself
    // runs the HTML report.
    return addEntry(command, caption, commandName(command) + QStringLiteral("Button"));
}

void CommandActions::addButton(QAction* button, const QString& tip, int icon, const QList<Item>& entries)
{
    QIcon picture = QApplication::style()->standardIcon(QStyle::StandardPixmap(icon));
    // Every button shows its picture at the toolbar's size, so that the captions line up: a
    // picture the style draws only smaller ("Stats") is scaled from its largest drawing.
    const QSize size = m_toolBar->iconSize();
    // Example: with a 24-pixel toolbar and a picture drawn at most 16 wide, the pixmap is asked
    // for at 96 pixels. That gives the largest drawing the style has up to that size, which is
    // then smoothly scaled to 24.
    if (picture.actualSize(size).width() < size.width())
        picture = QIcon(picture.pixmap(size * 4).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    button->setIcon(picture);
    button->setToolTip(tip);
    if (!entries.isEmpty()) {
        auto* dropDown = new QMenu(m_toolBar);
        for (const Item& item : entries) {
            if (item.command == kSeparator)
                dropDown->addSeparator();
            else
                dropDown->addAction(addEntry(item.command, QString::fromUtf8(item.text),
                                             commandName(item.command) + QStringLiteral("Entry")));
        }
        button->setMenu(dropDown);
    }
    m_toolBar->addAction(button);
    // The tool button exists only once the action is on the toolbar, so the popup mode is set
    // after addAction. A click on the face runs the face's command, and the arrow opens the
    // drop-down.
    if (!entries.isEmpty())
        this->button(button)->setPopupMode(QToolButton::MenuButtonPopup);
}

QAction* CommandActions::action(const QString& name) const
{
    return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

void CommandActions::setEnabled(Command command, bool enabled)
{
    // A command with no action is passed over.
    if (QAction* a = action(command))
        a->setEnabled(enabled);
}

void CommandActions::checkShowCommand(Command command)
{
    // Any command other than the two Show commands unchecks both.
    for (Command show : {Command::ShowAll, Command::ShowOptimized})
        action(show)->setChecked(show == command);
}

void CommandActions::onTriggered(Command command, QObject* context, std::function<void()> handler)
{
    // An AppError thrown by the handler stops here and goes no further; any other exception passes
    // on.
    auto run = [handler = std::move(handler)] {
        try {
            handler();
        } catch (const platform::AppError&) {
        }
    };
    // Connects the command's action and every face and entry made for it so far. The connections
    // end when context is destroyed.
    connect(action(command), &QAction::triggered, context, run);
    for (QAction* entry : m_entries.value(command))
        connect(entry, &QAction::triggered, context, run);
}

QToolButton* CommandActions::button(QAction* action) const
{
    // Gives null when the action has no widget on the toolbar.
    return qobject_cast<QToolButton*>(m_toolBar->widgetForAction(action));
}
