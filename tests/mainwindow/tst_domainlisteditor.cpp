/*
 * Drives DomainListEditor, a dialog listing web addresses read from a list file in the config
 * folder, through its named controls much as a user would: typing, clicking, pressing Enter or F2.
 * Each test makes a TestEnv first. From its use here, TestEnv gives the config folder, records
 * message boxes shown, answers them from a queue and keeps a busy-cursor flag. Tests seed the list
 * file with writeList before building the dialog, which shows the file's entries right after
 * construction. The dialog takes std::nullopt or a project AddressList. After OK it writes the
 * file and returns the ticked entries as addresses; after Cancel it returns the handed-in list and
 * leaves the file as it was.
 */
#include "mainwindow/DomainListEditor.h"
#include "support/TestEnv.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using testsupport::TestEnv;

namespace {

// The competitor mark is off unless asked for.
TrackedAddress address(const QString& url, bool competitor = false)
{
    TrackedAddress a;
    a.setUrl(url);
    a.setCompetitor(competitor);
    return a;
}

// The editor's controls, found as a user finds them.
struct Controls
{
    // Finds each control by object name; a renamed control trips the assert.
    explicit Controls(DomainListEditor& d)
        : edit(d.findChild<QLineEdit*>("domainEdit")), add(d.findChild<QPushButton*>("addButton")),
          list(d.findChild<QTreeWidget*>("domainList")), remove(d.findChild<QPushButton*>("deleteButton")),
          ok(d.findChild<QPushButton*>("okButton")), cancel(d.findChild<QPushButton*>("cancelButton"))
    {
        Q_ASSERT(edit && add && list && remove && ok && cancel);
    }
    // Column 0 texts in display order.
    QStringList entries() const
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out.append(list->topLevelItem(i)->text(0));
        return out;
    }
    // Only fully checked items count.
    QStringList ticked() const
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
                out.append(list->topLevelItem(i)->text(0));
        }
        return out;
    }
    // First exact, case-sensitive match, or null.
    QTreeWidgetItem* item(const QString& text) const
    {
        const auto found = list->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
    void type(const QString& text)
    {
        // Cleared first, so the typed text replaces what was there.
        edit->clear();
        // A control character cannot be typed into the box, only pasted.
        if (text.contains(u'\t'))
            edit->insert(text);
        else
            QTest::keyClicks(edit, text);
    }
    QLineEdit* edit;
    QPushButton* add;
    QTreeWidget* list;
    QPushButton* remove;
    QPushButton* ok;
    QPushButton* cancel;
};

// Raw bytes, so a test controls line endings, blanks and case exactly.
void writeList(const QByteArray& bytes)
{
    TestEnv::writeFile(DomainListEditor::listFile(), bytes);
}

// Edits an entry in place as a user does: F2, type, Enter.
void editInPlace(QTreeWidget* list, QTreeWidgetItem* item, const QString& text)
{
    // Making the item current, with nothing else selected, is what F2 on the viewport opens the
    // editor on.
    list->clearSelection();
    list->setCurrentItem(item);
    QTest::keyClick(list->viewport(), Qt::Key_F2);
    auto* editor = list->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    // Select-all and Backspace empty the editor, so an empty or blank "text" really replaces the
    // old entry.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets the committed edit reach the list before the caller checks it.
    QCoreApplication::processEvents();
}

} // namespace

class TestDomainListEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void controlsAndTexts();
    void addEntry_data();
    void addEntry();
    void enterAdds();
    void deleteSeveral();
    void okWritesSortedFile();
    void emptyListWritesEmptyFile();
    void cancelChangesNothing();
    void projectAddressesKept();
    void inPlaceEdits_data();
    void inPlaceEdits();
};

void TestDomainListEditor::controlsAndTexts()
{
    TestEnv env;
    // No project addresses.
    DomainListEditor dialog(std::nullopt);
    Controls c(dialog);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Web Site"));
    QCOMPARE(DomainListEditor::listFile(), env.configDir() + "zorULs.dat");
    QCOMPARE(dialog.findChild<QLabel*>("instructionLabel")->text(),
             QStringLiteral(
                 "Please enter the domain name for your web site include the sub-directory(if any). You "
                 "don't need to enter the full URL, the program will find all the matches URLs for you. "
                 "For example: if your web site is http://www.example.com/index.html, simply enter "
                 "www.example.com:"));
    QCOMPARE(c.add->text(), QStringLiteral("&Add"));
    QCOMPARE(c.add->toolTip(), QStringLiteral("Add URL to the list"));
    QVERIFY(c.add->isDefault());
    QCOMPARE(c.remove->text(), QStringLiteral("&Delete"));
    QCOMPARE(c.remove->toolTip(), QStringLiteral("Delete URLs"));
    QCOMPARE(c.ok->text(), QStringLiteral("&OK"));
    QCOMPARE(c.cancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(c.list->headerItem()->text(0), QStringLiteral("URLs"));
    // Nothing typed, nothing selected: both buttons off.
    QVERIFY(!c.add->isEnabled());
    QVERIFY(!c.remove->isEnabled());
    // A fresh dialog is not yet marked cancelled.
    QVERIFY(!dialog.cancelled());
}

void TestDomainListEditor::addEntry_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<bool>("refused");

    // The seeded file "zeta.net\r\nexample.com\r\n" as displayed, sorted. Refused rows leave it
    // unchanged.
    const QStringList before = {"example.com", "zeta.net"};
    QTest::newRow("no dot") << "example" << before << QStringList() << true;
    QTest::newRow("two dots together") << "www..example.com" << before << QStringList() << true;
    QTest::newRow("one letter after the last dot") << "example.c" << before << QStringList() << true;
    QTest::newRow("bar") << "shop|x.com" << before << QStringList() << true;
    QTest::newRow("tab") << "shop\tx.com" << before << QStringList() << true;
    QTest::newRow("scheme cut, path kept")
        << "http://www.site.org/shop/" << QStringList{"example.com", "www.site.org/shop/", "zeta.net"}
        << QStringList{"www.site.org/shop/"} << false;
    QTest::newRow("sorted in without regard to case")
        << "Middle.org" << QStringList{"example.com", "Middle.org", "zeta.net"} << QStringList{"Middle.org"}
        << false;
    // A case-only duplicate is dropped silently: no message, no new row, nothing ticked.
    QTest::newRow("duplicate by letter case") << "Example.COM" << before << QStringList() << false;
}

void TestDomainListEditor::addEntry()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, ticked);
    QFETCH(bool, refused);
    TestEnv env;
    writeList("zeta.net\r\nexample.com\r\n");
    DomainListEditor dialog(std::nullopt);
    Controls c(dialog);
    c.type(typed);
    // Add turns on for any non-empty text, invalid or not; validity is checked only on click.
    QVERIFY(c.add->isEnabled());
    QTest::mouseClick(c.add, Qt::LeftButton);
    QCOMPARE(c.entries(), entries);
    QCOMPARE(c.ticked(), ticked);
    if (refused) {
        QCOMPARE(env.messages().shown.size(), 1);
        QCOMPARE(env.messages().shown[0].text, QStringLiteral("Invalid URL."));
        QCOMPARE(env.messages().shown[0].style, 16);
        QCOMPARE(env.messages().shown[0].title, QStringLiteral("Add Web Site"));
        // On refusal the typed text stays in the box for the user to correct.
        QCOMPARE(c.edit->text(), typed); // kept for correcting
    } else {
        QVERIFY(env.messages().shown.isEmpty());
        QCOMPARE(c.edit->text(), QString());
        // After an add or a silent duplicate, the box is emptied and Add turns off again.
        QVERIFY(!c.add->isEnabled());
    }
}

void TestDomainListEditor::enterAdds()
{
    TestEnv env;
    DomainListEditor dialog(std::nullopt);
    // Shown, so Return goes through the dialog's default-button handling.
    dialog.show();
    Controls c(dialog);
    c.type("www.example.org");
    QTest::keyClick(c.edit, Qt::Key_Return);
    QCOMPARE(c.entries(), QStringList{"www.example.org"});
    // Enter adds through the default Add button without closing the dialog.
    QVERIFY(dialog.isVisible());
}

void TestDomainListEditor::deleteSeveral()
{
    TestEnv env;
    writeList("a.com\r\nb.com\r\nc.com\r\nd.com\r\n");
    DomainListEditor dialog(std::nullopt);
    Controls c(dialog);
    c.item("b.com")->setSelected(true);
    c.item("d.com")->setSelected(true);
    QVERIFY(c.remove->isEnabled());

    // "No" keeps everything.
    QTest::mouseClick(c.remove, Qt::LeftButton);
    QCOMPARE(c.entries(), (QStringList{"a.com", "b.com", "c.com", "d.com"}));
    QCOMPARE(env.messages().shown[0].text, QStringLiteral("Are you sure you want to remove selected URLs?"));
    QCOMPARE(env.messages().shown[0].style, 36);
    QCOMPARE(env.messages().shown[0].title, QStringLiteral("URLs"));

    // After a declined delete, the selection moves to the first entry.
    QCOMPARE(c.list->selectedItems(), QList<QTreeWidgetItem*>{c.item("a.com")}); // the first is selected
    c.list->clearSelection();
    c.item("b.com")->setSelected(true);
    c.item("d.com")->setSelected(true);
    env.messages().answers.enqueue(platform::mb::AnswerYes);
    QTest::mouseClick(c.remove, Qt::LeftButton);
    QCOMPARE(c.entries(), (QStringList{"a.com", "c.com"}));
    // After deleting, the first remaining entry becomes current.
    QCOMPARE(c.list->currentItem(), c.item("a.com"));
    // The file changes only on OK.
    QCOMPARE(TestEnv::readFile(DomainListEditor::listFile()),
             QByteArray("a.com\r\nb.com\r\nc.com\r\nd.com\r\n"));
}

void TestDomainListEditor::okWritesSortedFile()
{
    TestEnv env;
    // Surrounding blanks are trimmed and the empty line is dropped. "ALPHA.com" duplicates an
    // earlier entry by case and is dropped too. The rest sort without regard to case: alpha, Zeta.
    writeList("Zeta.com\r\n  alpha.com  \r\n\r\nALPHA.com\r\n");
    // An empty list rather than nullopt, so addresses() has a value.
    DomainListEditor dialog(Project::AddressList{});
    Controls c(dialog);
    QCOMPARE(c.entries(), (QStringList{"alpha.com", "Zeta.com"}));
    c.type("beta.org");
    QTest::mouseClick(c.add, Qt::LeftButton);
    // beta.org is already ticked from being added; ticking Zeta.com gives two addresses.
    c.item("Zeta.com")->setCheckState(0, Qt::Checked);
    QTest::mouseClick(c.ok, Qt::LeftButton);
    QVERIFY(!dialog.cancelled());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Every entry is written, ticked or not, sorted, each line ending in CRLF.
    QCOMPARE(TestEnv::readFile(DomainListEditor::listFile()),
             QByteArray("alpha.com\r\nbeta.org\r\nZeta.com\r\n"));
    QVERIFY(dialog.addresses().has_value());
    QStringList urls;
    for (const TrackedAddress& a : *dialog.addresses()) {
        urls.append(a.url());
        QVERIFY(!a.isCompetitor());
    }
    QCOMPARE(urls, (QStringList{"beta.org", "Zeta.com"}));
    // The busy cursor is reset after the save.
    QVERIFY(!env.cursor().busy);
}

void TestDomainListEditor::emptyListWritesEmptyFile()
{
    TestEnv env;
    writeList("a.com\r\n");
    DomainListEditor dialog(Project::AddressList{address("a.com")});
    Controls c(dialog);
    c.item("a.com")->setSelected(true);
    env.messages().answers.enqueue(platform::mb::AnswerYes);
    QTest::mouseClick(c.remove, Qt::LeftButton);
    QTest::mouseClick(c.ok, Qt::LeftButton);
    // Deleting the last entry still writes the file, with zero bytes.
    QVERIFY(QFileInfo::exists(DomainListEditor::listFile()));
    QCOMPARE(TestEnv::readFile(DomainListEditor::listFile()), QByteArray());
    QVERIFY(dialog.addresses().has_value());
    QVERIFY(dialog.addresses()->isEmpty());
}

void TestDomainListEditor::cancelChangesNothing()
{
    TestEnv env;
    writeList("a.com\r\nb.com\r\n");
    const Project::AddressList handedIn{address("a.com", true)};
    // Runs once through the Cancel button and once through the close box. Each pass queues its own
    // Yes for the delete.
    for (bool closeBox : {false, true}) {
        DomainListEditor dialog(handedIn);
        dialog.show();
        Controls c(dialog);
        c.type("c.com");
        QTest::mouseClick(c.add, Qt::LeftButton);
        c.item("b.com")->setSelected(true);
        env.messages().answers.enqueue(platform::mb::AnswerYes);
        QTest::mouseClick(c.remove, Qt::LeftButton);
        if (closeBox)
            dialog.close();
        else
            QTest::mouseClick(c.cancel, Qt::LeftButton);
        QVERIFY(dialog.cancelled());
        QVERIFY(!dialog.isVisible());
        QCOMPARE(TestEnv::readFile(DomainListEditor::listFile()), QByteArray("a.com\r\nb.com\r\n"));
        // Cancel returns the handed-in list unchanged, competitor mark included.
        QCOMPARE(dialog.addresses()->size(), 1);
        QVERIFY(dialog.addresses()->at(0).isCompetitor());
    }
}

void TestDomainListEditor::projectAddressesKept()
{
    TestEnv env;
    writeList("shop.example.com\r\nother.org\r\n");
    // One address in other letter case than the list, one the list lacks, one competitor.
    DomainListEditor dialog(
        Project::AddressList{address("Shop.Example.com", true), address("hidden.net"), address("other.org")});
    Controls c(dialog);
    // Project addresses join the list. hidden.net is added, and "Shop.Example.com" matches the
    // file's entry without regard to case, so it shows in the file's case. Every project address
    // comes ticked.
    QCOMPARE(c.entries(), (QStringList{"hidden.net", "other.org", "shop.example.com"}));
    QCOMPARE(c.ticked(), c.entries());
    c.item("other.org")->setCheckState(0, Qt::Unchecked);
    QTest::mouseClick(c.ok, Qt::LeftButton);
    // hidden.net, absent from the seeded file, is saved into it.
    QCOMPARE(TestEnv::readFile(DomainListEditor::listFile()),
             QByteArray("hidden.net\r\nother.org\r\nshop.example.com\r\n"));
    // Only ticked entries come back, in list order and in the list's letter case.
    const Project::AddressList result = *dialog.addresses();
    QCOMPARE(result.size(), 2);
    QCOMPARE(result[0].url(), QStringLiteral("hidden.net"));
    QVERIFY(!result[0].isCompetitor());
    QCOMPARE(result[1].url(), QStringLiteral("shop.example.com"));
    QVERIFY(result[1].isCompetitor()); // the mark stays with the address
}

void TestDomainListEditor::inPlaceEdits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("entries");
    // Each row edits b.com. A refused edit, whether empty, blank, a case duplicate of a.com or
    // containing '|', leaves b.com in place.
    QTest::newRow("accepted") << "c.com" << QStringList{"a.com", "c.com"};
    QTest::newRow("empty") << "" << QStringList{"a.com", "b.com"};
    QTest::newRow("blanks") << "   " << QStringList{"a.com", "b.com"};
    QTest::newRow("same as another by case") << "A.COM" << QStringList{"a.com", "b.com"};
    QTest::newRow("bar") << "b|c.com" << QStringList{"a.com", "b.com"};
}

void TestDomainListEditor::inPlaceEdits()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, entries);
    TestEnv env;
    writeList("a.com\r\nb.com\r\n");
    DomainListEditor dialog(std::nullopt);
    dialog.show();
    Controls c(dialog);
    editInPlace(c.list, c.item("b.com"), typed);
    QCOMPARE(c.entries(), entries);
    QTest::mouseClick(c.ok, Qt::LeftButton);
    // After OK the file matches the list, each line ending in CRLF.
    QCOMPARE(QString::fromUtf8(TestEnv::readFile(DomainListEditor::listFile())),
             entries.join("\r\n") + "\r\n");
}

QTEST_MAIN(TestDomainListEditor)
#include "tst_domainlisteditor.moc"
