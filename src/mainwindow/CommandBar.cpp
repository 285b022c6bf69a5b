/*
 * Builds the six menus from caption lists, two pop-up menus and the toolbar. Each choice becomes a
 * signal carrying a position (menu item index, button key, drop-down entry index), and nothing is
 * run here. Positions are 1-based and count separators, so a drop-down built from the same list as
 * a menu shares its indices. Menu items hold the enabled state, and the mirror list pairs each
 * toolbar button or drop-down entry with one item. applyMirrors runs after construction and again
 * on every change of any menu item, copying each item's enabled state onto its target.
 */
#include "mainwindow/CommandBar.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {
// A caption equal to this string becomes a separator in a menu or drop-down, but it still takes a
// position, so the items after it keep the numbers their place in the list gives them.
const QString kSeparator = QStringLiteral("-");
}

CommandBar::CommandBar(QMainWindow* window) : QObject(window)
{
    // Item i of each list is reported as index i + 1. In File, "&Edit Project" is 2, the first
    // separator is 4 and "E&xit" is 8.
    addMenu(window, Menu::File, QStringLiteral("&File"),
            {QStringLiteral("&New Project"), QStringLiteral("&Edit Project"),
             QStringLiteral("&Delete Project"), kSeparator, QStringLiteral("&Update Engine Data File"),
             QStringLiteral("&Configuration..."), kSeparator, QStringLiteral("E&xit")});
    addMenu(window, Menu::Keywords, QStringLiteral("&Keywords"),
            {QStringLiteral("Add Key&words"), QStringLiteral("Dele&te Keywords"), kSeparator,
             QStringLiteral("&Copy"), QStringLiteral("&Paste"), kSeparator,
             QStringLiteral("Keyword &Builder"), QStringLiteral("&Export Keywords")});
    addMenu(window, Menu::Show, QStringLiteral("&Show"),
            {QStringLiteral("Show &All Keywords"), QStringLiteral("Show &Optimized Keywords")});
    addMenu(window, Menu::LookUp, QStringLiteral("&LookUp"),
            {QStringLiteral("Lookup &Selected Keywords"), QStringLiteral("Lookup &All Keywords"),
             QStringLiteral("Lookup All Keyword for All Engine"), kSeparator, QStringLiteral("St&op")});
    addMenu(window, Menu::Report, QStringLiteral("&Report"),
            {QStringLiteral("&HTML Format"), QStringLiteral("&Text Format"), QStringLiteral("&Excel Format"),
             kSeparator, QStringLiteral("&Send Report"), kSeparator, QStringLiteral("Optimizer")});
    addMenu(window, Menu::Help, QStringLiteral("&Help"),
            {QStringLiteral("&Contents"), kSeparator, QStringLiteral("&Support"),
             QStringLiteral("&Zenthal Software on the Web"), kSeparator,
             QStringLiteral("&About Zenthal Orvanta")});
    // Only the two Show items carry check marks; the property set here is read by the trigger
    // handler built in addMenu.
    for (QAction* a : m_items.value(int(Menu::Show))) {
        a->setCheckable(true);
        // The handler decides whether the mark moves: undo the toggle before it runs.
        a->setProperty("zoUndoToggle", true);
    }

    // The address pop-up reports "Show Position" as 1 and the web-site item as 2. It is parented
    // to window but not put on the menu bar, so its owner must pop it up.
    m_addressMenu = new QMenu(window);
    const QStringList addressItems{QStringLiteral("&Show Position"),
                                   QStringLiteral("&Go to Competitor Web Site")};
    for (int i = 0; i < addressItems.size(); ++i) {
        QAction* a = m_addressMenu->addAction(addressItems[i]);
        connect(a, &QAction::triggered, this, [this, i] { Q_EMIT addressMenuChosen(i + 1); });
    }
    // Its single item is reported as 1.
    m_enginePageMenu = new QMenu(window);
    QAction* goTo = m_enginePageMenu->addAction(QStringLiteral("Go to Engine"));
    connect(goTo, &QAction::triggered, this, [this] { Q_EMIT enginePageMenuChosen(1); });

    // The toolbar must exist before any addButton call, and buttons appear, and enter
    // buttonKeys(), in call order.
    m_toolBar = new QToolBar(QStringLiteral("Toolbar"), window);
    m_toolBar->setObjectName(QStringLiteral("tlbToolbar"));
    m_toolBar->setMovable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    window->addToolBar(m_toolBar);
    // Each entry pair is a caption and an object name, and an empty list gives a plain button
    // without a drop-down.
    addButton(QStringLiteral("NewAccount"), QStringLiteral("Project"), QStringLiteral("Create a new account"),
              QStyle::SP_FileDialogNewFolder,
              {{QStringLiteral("New Project"), QStringLiteral("NewAccount")},
               {QStringLiteral("Edit Project"), QStringLiteral("EditAccount")}});
    addButton(QStringLiteral("AddKW"), QStringLiteral("Add KW"),
              QStringLiteral("Load keywords from your search engine account"),
              QStyle::SP_FileDialogDetailedView, {});
    m_toolBar->addSeparator();
    addButton(QStringLiteral("Show"), QStringLiteral("Show"), QStringLiteral("Show all or selected keywords"),
              QStyle::SP_FileDialogListView,
              {{QStringLiteral("Show All Keywords"), QStringLiteral("ShowAll")},
               {QStringLiteral("Show Optimized Keywords"), QStringLiteral("ShowOptimize")}});
    addButton(QStringLiteral("LookUp"), QStringLiteral("LookUp"),
              QStringLiteral("Update keyword bids manually"), QStyle::SP_BrowserReload,
              {{QStringLiteral("Look Up Selected Keywords"), QStringLiteral("Lookup")},
               {QStringLiteral("Look Up All Keywords"), QStringLiteral("LookUpAll")},
               {QStringLiteral("Look up all keyword for all engine"),
                QStringLiteral("LookUpAllEngineALLKeyword")}});
    addButton(QStringLiteral("Stop"), QStringLiteral("Stop"), QStringLiteral("Stop"), QStyle::SP_BrowserStop,
              {});
    m_toolBar->addSeparator();
    addButton(QStringLiteral("Report"), QStringLiteral("Report"), QStringLiteral("Create keyword bid report"),
              QStyle::SP_FileDialogContentsView,
              {{QStringLiteral("HTML Format"), QStringLiteral("HTML")},
               {QStringLiteral("Text Format"), QStringLiteral("Text")},
               {QStringLiteral("Excel Format"), QStringLiteral("Excel")},
               {kSeparator, QString()},
               {QStringLiteral("Send Report"), QStringLiteral("Send Report")},
               {kSeparator, QString()},
               {QStringLiteral("Optimizer"), QStringLiteral("Optimizer")}});
    addButton(QStringLiteral("Stats"), QStringLiteral("Stats"), QStringLiteral("Traffic Tracking Stats"),
              QStyle::SP_ComputerIcon, {});
    addButton(QStringLiteral("Help"), QStringLiteral("Help"), QStringLiteral("Help"),
              QStyle::SP_DialogHelpButton, {});

    // The one mirror table: toolbar element (button = entry 0) <- menu item.
    mirror(QStringLiteral("NewAccount"), 0, Menu::File, 1);
    // The button and its first entry both follow New Project (File 1); the second entry follows
    // Edit Project (File 2).
    mirror(QStringLiteral("NewAccount"), 1, Menu::File, 1);
    mirror(QStringLiteral("NewAccount"), 2, Menu::File, 2);
    mirror(QStringLiteral("AddKW"), 0, Menu::Keywords, 1);
    mirror(QStringLiteral("Show"), 0, Menu::Show, 1);
    mirror(QStringLiteral("Show"), 1, Menu::Show, 1);
    mirror(QStringLiteral("Show"), 2, Menu::Show, 2);
    mirror(QStringLiteral("LookUp"), 0, Menu::LookUp, 1);
    // The LookUp drop-down repeats the menu's first three items, so entry i follows item i.
    for (int i = 1; i <= 3; ++i)
        mirror(QStringLiteral("LookUp"), i, Menu::LookUp, i);
    // Stop follows item 5, not 4, because item 4 is the separator before "St&op".
    mirror(QStringLiteral("Stop"), 0, Menu::LookUp, 5);
    mirror(QStringLiteral("Report"), 0, Menu::Report, 1);
    // Report's drop-down copies the menu's layout, with separators at 4 and 6, so only the real
    // items 1, 2, 3, 5 and 7 are paired. Stats and Help follow no item and keep their own state.
    for (int i : {1, 2, 3, 5, 7})
        mirror(QStringLiteral("Report"), i, Menu::Report, i);
    // No menu item has changed since it was built, so this first pass is called directly to bring
    // every target in step with its item.
    applyMirrors();
}

// Adds the menu to window's menu bar and wires each real item: it reports menuItemChosen with its
// 1-based position, and any change to it re-runs the mirrors.
QMenu* CommandBar::addMenu(QMainWindow* window, Menu menu, const QString& title, const QStringList& items)
{
    QMenu* m = window->menuBar()->addMenu(title);
    QList<QAction*> actions;
    for (int i = 0; i < items.size(); ++i) {
        if (items[i] == kSeparator) {
            actions.append(m->addSeparator());
            continue;
        }
        QAction* a = m->addAction(items[i]);
        const int index = i + 1;
        // Qt flips a checkable item's mark before triggered is emitted. For items marked
        // zoUndoToggle this flips it back, so the signal's receivers see the marks as they were
        // before the choice.
        connect(a, &QAction::triggered, this, [this, a, menu, index](bool checked) {
            if (a->property("zoUndoToggle").toBool())
                a->setChecked(!checked);
            Q_EMIT menuItemChosen(menu, index);
        });
        // Whatever code enables or disables an item, its changed signal re-runs the whole mirror
        // list, so the targets follow without a separate call.
        connect(a, &QAction::changed, this, &CommandBar::applyMirrors);
        actions.append(a);
    }
    // Stored under int(menu), the same key that menu(), item() and itemCount() read.
    m_menus.insert(int(menu), m);
    m_items.insert(int(menu), actions);
    return m;
}

void CommandBar::addButton(const QString& key, const QString& caption, const QString& tip, int icon,
                           const QList<std::pair<QString, QString>>& entries)
{
    QIcon picture = QApplication::style()->standardIcon(QStyle::StandardPixmap(icon));
    // Every button shows its picture at the toolbar's size, so that the captions line up: a
    // picture the style draws only smaller ("Stats") is scaled from its largest drawing.
    const QSize size = m_toolBar->iconSize();
    // The toolbar is 24x24 and the style draws this picture only at 16x16. The picture is then
    // drawn at 96x96, which gives its largest drawing, and scaled down to 24x24 keeping its
    // proportions.
    if (picture.actualSize(size).width() < size.width())
        picture = QIcon(picture.pixmap(size * 4).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    QAction* action = new QAction(picture, caption, this);
    action->setToolTip(tip);
    action->setObjectName(key);
    // Clicking the button face reports only the key; the drop-down entries report through
    // dropDownChosen.
    connect(action, &QAction::triggered, this, [this, key] { Q_EMIT buttonClicked(key); });
    QList<QAction*> entryActions;
    if (!entries.isEmpty()) {
        QMenu* dropDown = new QMenu(m_toolBar);
        for (int i = 0; i < entries.size(); ++i) {
            // Separators are stored too, so entry numbers match positions in the list and the menu
            // indices used by mirror().
            if (entries[i].first == kSeparator) {
                entryActions.append(dropDown->addSeparator());
                continue;
            }
            QAction* entry = dropDown->addAction(entries[i].first);
            entry->setObjectName(entries[i].second);
            const int index = i + 1;
            connect(entry, &QAction::triggered, this,
                    [this, key, index] { Q_EMIT dropDownChosen(key, index); });
            entryActions.append(entry);
        }
        action->setMenu(dropDown);
    }
    m_toolBar->addAction(action);
    // The toolbar makes the button widget in addAction, so the popup mode can only be set
    // afterwards. With MenuButtonPopup the face triggers the button's action and the arrow opens
    // the drop-down.
    if (!entries.isEmpty()) {
        if (auto* b = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(action)))
            b->setPopupMode(QToolButton::MenuButtonPopup);
    }
    m_buttonKeys.append(key);
    m_buttonActions.insert(key, action);
    m_entries.insert(key, entryActions);
}

void CommandBar::mirror(const QString& key, int entry, Menu menu, int index)
{
    // Entry 0 names the button itself, and 1 and up name its drop-down entries.
    QAction* target = entry == 0 ? buttonAction(key) : dropDownEntry(key, entry);
    // Checked only in debug builds. The pair is stored as given and takes effect at the next
    // applyMirrors.
    Q_ASSERT(target && item(menu, index));
    m_mirrors.append({target, menu, index});
}

void CommandBar::applyMirrors()
{
    for (const Mirror& m : m_mirrors) {
        // A missing item counts as disabled, so its target would be disabled.
        const bool enabled = isItemEnabled(m.menu, m.index);
        // Setting only on a difference keeps targets from emitting changed when nothing moved.
        if (m.target->isEnabled() != enabled)
            m.target->setEnabled(enabled);
    }
}

QMenu* CommandBar::menu(Menu menu) const
{
    return m_menus.value(int(menu));
}

QAction* CommandBar::item(Menu menu, int index) const
{
    const QList<QAction*> items = m_items.value(int(menu));
    // In LookUp, which has five items, index 5 is Stop, while 0 or 6 yields nullptr.
    return index >= 1 && index <= items.size() ? items[index - 1] : nullptr;
}

int CommandBar::itemCount(Menu menu) const
{
    // Separators are counted, so LookUp gives 5.
    return int(m_items.value(int(menu)).size());
}

void CommandBar::setItemEnabled(Menu menu, int index, bool enabled)
{
    // An index outside the menu is ignored.
    if (QAction* a = item(menu, index))
        a->setEnabled(enabled);
}

bool CommandBar::isItemEnabled(Menu menu, int index) const
{
    const QAction* a = item(menu, index);
    return a && a->isEnabled();
}

QToolButton* CommandBar::button(const QString& key) const
{
    QAction* a = buttonAction(key);
    // Yields nullptr for an unknown key, or when the toolbar has no tool button for the action.
    return a ? qobject_cast<QToolButton*>(m_toolBar->widgetForAction(a)) : nullptr;
}

QAction* CommandBar::buttonAction(const QString& key) const
{
    return m_buttonActions.value(key);
}

QAction* CommandBar::dropDownEntry(const QString& key, int index) const
{
    const QList<QAction*> entries = m_entries.value(key);
    // Same 1-based numbering with separators as item(), so Report's entry 5 is "Send Report".
    return index >= 1 && index <= entries.size() ? entries[index - 1] : nullptr;
}
