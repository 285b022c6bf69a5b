/*
 * Runs the "Add Web Site" dialog. It loads the shared domain file as unticked rows, then ticks, or
 * adds, the project's own addresses, and lets the user add, rename, tick and delete rows.
 * findEntry keeps rows unique without regard to letter case, and loading, adding and the row-edit
 * guard all consult it. On OK, saveList sorts the rows, rewrites the whole file and replaces
 * m_addresses with the ticked rows. Cancel or closing only sets m_cancelled, leaving the file and
 * m_addresses as they were.
 */
#include "mainwindow/DomainListEditor.h"

#include "foundation/AddressChecks.h"
#include "foundation/ErrorLog.h"
#include "foundation/TextList.h"
#include "mainwindow/AddressListWidget.h"
#include "mainwindow/RowEditGuard.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/SaveFailures.h"
#include "platform/TextCodec.h"
#include "platform/UiServices.h"
#include "platform/ui/Named.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using platform::ui::named;

namespace {

const QString kTitle = QStringLiteral("Add Web Site");
const QString kExampleHost = QStringLiteral("www.example.com");

// Rows sort by text without regard to letter case (ties by exact text, so the order is
// always the same).
class DomainItem : public QTreeWidgetItem
{
public:
    // "abc.com" and "ABC.com" compare equal ignoring case, so the exact comparison decides;
    // upper-case letters have lower code values, which puts "ABC.com" first.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int c = text(0).compare(other.text(0), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : text(0) < other.text(0);
    }
};

} // namespace

QString DomainListEditor::listFile()
{
    return platform::configDir() + QStringLiteral("zorULs.dat");
}

QString DomainListEditor::instructionText()
{
    return QStringLiteral("Please enter the domain name for your web site include the sub-directory(if any). "
                          "You don't need to enter the full URL, the program will find all the matches URLs "
                          "for you. For example: if your web site is ") +
           QStringLiteral("http://") + kExampleHost + QStringLiteral("/index.html") +
           QStringLiteral(", simply enter ") + kExampleHost + QStringLiteral(":");
}

// m_original keeps the handed-in addresses, or an empty list for nullopt, for the initial ticks
// and the competitor marks at save time. m_addresses stays as handed in until OK.
DomainListEditor::DomainListEditor(const std::optional<Project::AddressList>& addresses, QWidget* parent)
    : QDialog(parent), m_addresses(addresses), m_original(addresses.value_or(Project::AddressList()))
{
    setWindowTitle(kTitle);
    setFont(QFont(QStringLiteral("Tahoma"), font().pointSize()));

    m_instruction = new QLabel(instructionText(), this);
    m_instruction->setObjectName(QStringLiteral("instructionLabel"));
    m_instruction->setWordWrap(true);
    m_instruction->setTextFormat(Qt::PlainText);

    m_domainEdit = new QLineEdit(this);
    m_domainEdit->setObjectName(QStringLiteral("domainEdit"));
    m_addButton = new QPushButton(QStringLiteral("&Add"), this);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_addButton->setToolTip(QStringLiteral("Add URL to the list"));
    // Being the default button, Add takes Enter pressed in the entry box. The other buttons have
    // autoDefault off, so they never take Enter.
    m_addButton->setDefault(true);

    m_domainList = new QTreeWidget(this);
    m_domainList->setObjectName(QStringLiteral("domainList"));
    m_domainList->setColumnCount(1);
    m_domainList->setHeaderLabels({QStringLiteral("URLs")});
    m_domainList->setRootIsDecorated(false);
    m_domainList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only a click on an already selected row or the platform's edit key starts a rename, which
    // keeps a plain click free for selection and ticking.
    m_domainList->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    m_domainList->header()->setStretchLastSection(true);
    // With sorting on, addTopLevelItem puts each row at its sorted place, so loading and adding
    // need no sort pass of their own.
    m_domainList->setSortingEnabled(true);
    m_domainList->sortByColumn(0, Qt::AscendingOrder);

    m_deleteButton = new QPushButton(QStringLiteral("&Delete"), this);
    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    m_deleteButton->setToolTip(QStringLiteral("Delete URLs"));
    m_deleteButton->setAutoDefault(false);
    // Delete works on the list, so it stays beside the dialog's buttons, not among them.
    auto* buttonBox = new QDialogButtonBox(this);
    named(buttonBox->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole), "okButton")
        ->setAutoDefault(false);
    named(buttonBox->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), "cancelButton")
        ->setAutoDefault(false);

    auto* entryRow = new QHBoxLayout;
    entryRow->addWidget(m_domainEdit, 1);
    entryRow->addWidget(m_addButton);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_deleteButton);
    buttons->addWidget(buttonBox, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_instruction);
    layout->addLayout(entryRow);
    layout->addWidget(m_domainList, 1);
    layout->addLayout(buttons);
    resize(440, 400);

    // Add is enabled only while the box holds text, and Delete only while rows are selected.
    connect(m_domainEdit, &QLineEdit::textChanged, this, &DomainListEditor::enableButtons);
    connect(m_domainList, &QTreeWidget::itemSelectionChanged, this, &DomainListEditor::enableButtons);
    // An edit that would leave the entry blank, repeat another entry or hold what the
    // project file cannot store goes back to the entry's previous text.
    new RowEditGuard(m_domainList, [this](const QString& text, const QTreeWidgetItem* row) {
        // The edited row is passed as except, so changing only the letter case of a row's own text
        // is accepted.
        return AddressListWidget::isUsableAddress(text) && !findEntry(text, row);
    });
    // A header click sorts ascending again; the list has no other order.
    connect(m_domainList->header(), &QHeaderView::sortIndicatorChanged, this,
            [this](int, Qt::SortOrder order) {
                if (order != Qt::AscendingOrder)
                    m_domainList->sortByColumn(0, Qt::AscendingOrder);
            });
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        if (validateEntry())
            addEntry();
    });
    connect(m_deleteButton, &QPushButton::clicked, this, &DomainListEditor::deleteSelected);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &DomainListEditor::onOk);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &DomainListEditor::reject);

    // Runs last, after the widgets and connections exist; its closing enableButtons sets the first
    // button states.
    load();
}

QTreeWidgetItem* DomainListEditor::findEntry(const QString& text, const QTreeWidgetItem* except) const
{
    for (int i = 0; i < m_domainList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_domainList->topLevelItem(i);
        // Linear search over all rows, case-insensitive; except lets a row skip itself.
        if (item != except && item->text(0).compare(text, Qt::CaseInsensitive) == 0)
            return item;
    }
    return nullptr;
}

QTreeWidgetItem* DomainListEditor::appendEntry(const QString& text, bool ticked)
{
    auto* item = new DomainItem;
    item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    item->setText(0, text);
    // Records the text that a rejected rename goes back to.
    RowEditGuard::setAcceptedText(item, text);
    item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    m_domainList->addTopLevelItem(item);
    return item;
}

void DomainListEditor::load()
{
    // A missing or unreadable file (nullopt) gives an empty list, not an error.
    const std::optional<QStringList> domains = TextList::loadFile(listFile());
    for (const QString& domain : domains.value_or(QStringList()))
        appendEntry(domain, false);
    // The project's addresses are ticked; one the list does not hold yet is added, so that
    // OK does not drop an address the user never saw.
    for (const TrackedAddress& address : m_original) {
        // An address with an empty URL is neither ticked nor added.
        if (address.url().isEmpty())
            continue;
        QTreeWidgetItem* item = findEntry(address.url());
        if (item) {
            item->setCheckState(0, Qt::Checked);
        } else {
            appendEntry(address.url(), true);
        }
    }
    enableButtons();
}

void DomainListEditor::enableButtons()
{
    m_addButton->setEnabled(!m_domainEdit->text().isEmpty());
    m_deleteButton->setEnabled(!m_domainList->selectedItems().isEmpty());
}

bool DomainListEditor::validateEntry()
{
    const QString text = m_domainEdit->text();
    // Both checks must pass; otherwise a message is shown, nothing is added and the text stays in
    // the box for correction.
    if (AddressChecks::isValidDomain(text) && AddressListWidget::isUsableAddress(text))
        return true;
    platform::showMessage(QStringLiteral("Invalid URL."), platform::mb::Critical | platform::mb::OkOnly,
                          kTitle);
    return false;
}

void DomainListEditor::addEntry()
{
    const QString text = m_domainEdit->text();
    if (text.isEmpty())
        return;
    const qsizetype scheme = text.indexOf(QStringLiteral("://"));
    const QString domain = scheme >= 0 ? text.mid(scheme + 3) : text;
    // A domain already listed (letter case ignored) is not added again and keeps its tick.
    if (!domain.isEmpty() && !findEntry(domain))
        appendEntry(domain, true);
    // The box is cleared even when nothing was added, for example for a duplicate or for text that
    // is only a scheme.
    m_domainEdit->clear();
    enableButtons();
}

void DomainListEditor::deleteSelected()
{
    const int answer =
        platform::showMessage(QStringLiteral("Are you sure you want to remove selected URLs?"),
                              platform::mb::YesNo | platform::mb::Question, QStringLiteral("URLs"));
    // With No, nothing is deleted. Deleting an item also removes it from the tree.
    if (answer == platform::mb::AnswerYes)
        qDeleteAll(m_domainList->selectedItems());
    // Whatever the answer, the selection is cleared and the first row becomes current, so Delete
    // stays off until the user selects again.
    if (m_domainList->topLevelItemCount() > 0) {
        m_domainList->clearSelection();
        m_domainList->setCurrentItem(m_domainList->topLevelItem(0));
    }
    enableButtons();
}

void DomainListEditor::saveList()
{
    // Everything is gathered first; the file is then replaced in one step.
    m_domainList->sortItems(0, Qt::AscendingOrder);
    // Sorting first makes the file and the ticked list follow the order the user sees. With
    // "b.com" unticked and "A.com" ticked, the file gets "A.com\r\nb.com\r\n" and the ticked list
    // holds only A.com.
    QString fileText;
    Project::AddressList ticked;
    for (int i = 0; i < m_domainList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_domainList->topLevelItem(i);
        const QString text = item->text(0);
        if (text.isEmpty())
            continue;
        fileText += text + QStringLiteral("\r\n");
        if (item->checkState(0) != Qt::Checked)
            continue;
        TrackedAddress address;
        address.setUrl(text);
        // The competitor mark comes from a handed-in address matching without regard to case; if
        // several match, the last one wins.
        for (const TrackedAddress& before : m_original) {
            if (before.url().compare(text, Qt::CaseInsensitive) == 0)
                address.setCompetitor(before.isCompetitor());
        }
        ticked.append(address);
    }
    QString error;
    // On a failed write the error is logged and reported, but the ticked list still replaces
    // m_addresses and OK still closes the dialog.
    if (!platform::writeFileAtomically(listFile(), platform::encodeText(fileText), &error)) {
        ErrorLog::write(QStringLiteral("frmURLs_SaveForm error:  ") +
                        platform::fileErrorText(listFile(), error));
        platform::reportSaveFailure(listFile(), error);
    }
    m_addresses = ticked;
}

void DomainListEditor::onOk()
{
    // The busy cursor covers only the save and is cleared before accept().
    platform::setBusyCursor(true);
    saveList();
    m_cancelled = false;
    platform::setBusyCursor(false);
    accept();
}

void DomainListEditor::reject()
{
    // The Cancel button, Escape and closing the window all arrive here, so each of them counts as
    // cancelled.
    m_cancelled = true;
    QDialog::reject();
}
