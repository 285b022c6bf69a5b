/*
 * Drives PreferencesDialog through QTest as a user would, by typing into line edits, clicking
 * option buttons and pressing OK or Cancel, then checks what lands in the preference store, read
 * back raw through RegistryStore or parsed through Preferences. Each test builds a TestEnv before
 * anything else and seeds values with setPreference, so the dialog constructed afterwards loads
 * them; the log and shown messages that TestEnv collects are checked for errors. Helpers look
 * controls up by object name and stop the run when one is missing. The cases cover captions,
 * loading, round-tripping every mapped value, OK validation, the proxy prefix rule, cancelling,
 * recovery from bad stored values and keeping the proxy password out of the store in clear text.
 */
#include "foundation/Preferences.h"
#include "foundation/Startup.h"
#include "mainwindow/PreferencesDialog.h"
#include "platform/AppPaths.h"
#include "platform/RegistryStore.h"
#include "platform/SecretBox.h"
#include "support/StoredSettings.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

using testsupport::setPreference;
using testsupport::TestEnv;

namespace {

QString stored(const QString& name)
{
    return platform::RegistryStore::value(startup::preferenceKeyPath, name)
        .value_or(QStringLiteral("<none>"));
}

template <typename T> T* child(QWidget& w, const char* name)
{
    // Searches all descendants by object name and type; qFatal stops the whole run here because
    // every caller uses the result at once and would otherwise dereference null.
    T* found = w.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

QLineEdit* edit(QWidget& w, const char* name)
{
    return child<QLineEdit>(w, name);
}

void retype(QLineEdit* box, const QString& text)
{
    // Replaces the text with keystrokes (select all, Backspace, then each character), so the
    // dialog sees the same edit signals a user would cause; an empty text just leaves the box
    // cleared.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

// Clicks near the left end, where an option button's mark and caption are.
void click(QWidget& w, const char* name)
{
    QAbstractButton* button = child<QAbstractButton>(w, name);
    // x = 6 lands on the indicator of a radio or check box; y is the vertical middle, for example
    // 12 for a 24-pixel-high button.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

bool hasFocus(QWidget& dialog, QWidget* expected)
{
    // True when the focus widget is the expected control or lies inside it, which also covers a
    // control whose focus sits on an inner child; false when nothing in the dialog has focus.
    QWidget* focus = dialog.focusWidget();
    return focus && (focus == expected || expected->isAncestorOf(focus));
}

// Every value the dialog maps, stored as an earlier save would have left it.
void storeEverything()
{
    setPreference("AccessType", "2");
    setPreference("Proxy", "proxy.example");
    setPreference("Port", "3128");
    setPreference("TimeOut", "45");
    setPreference("SMTPServer", "mail.example");
    setPreference("SMTPPort", "587");
    setPreference("ConfirmConnection", "0");
    setPreference("Auth_Username", "alice");
    // The password goes through its own helper rather than setPreference, since the store keeps it
    // under Auth_Password in protected form, as roundTrip checks with SecretBox::unprotect.
    testsupport::setProxyPassword("pa55-word");
    setPreference("ReporterName", "Ann Reporter");
    setPreference("CompanyName", "Ann Ltd");
    setPreference("Email", "ann@example.com");
    setPreference("WebSite", "www.ann.example");
    setPreference("LogoURL", "http://www.ann.example/logo.png");
    // Both logo check boxes must come out ticked from this value.
    setPreference("LogoPosition", "Top&Bottom");
    // Text booleans here, unlike the 0/1 of ConfirmConnection and UpdateEngineData; roundTrip
    // expects the dialog to write back the same form each value was read in.
    setPreference("SchedlerEnable", "False");
    setPreference("UpdateEngineData", "1");
    // MaxListing, Authentication and LastUpdate are not shown by any control checked here, yet
    // roundTrip expects OK to keep them.
    setPreference("MaxListing", "77");
    setPreference("Authentication", "1");
    setPreference("LastUpdate", "01/02/2025");
    setPreference("Version", startup::versionText());
}

} // namespace

// Each slot is one QTest case; a _data slot supplies rows to the slot of the same name without the
// suffix, which then runs once per row.
class TestPreferencesDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void captions();
    void showsStoredValues();
    void roundTrip();
    void okChecks_data();
    void okChecks();
    void proxyPrefix_data();
    void proxyPrefix();
    void directKeepsProxy();
    void emptySmtpPortIs25();
    void cancelChangesNothing();
    void badStoredValues_data();
    void badStoredValues();
    void passwordNeverInClear();
    void unprotectablePassword();
};

void TestPreferencesDialog::captions()
{
    // Nothing is seeded, so the dialog shows its defaults.
    TestEnv env;
    PreferencesDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Configuration"));
    auto* tabs = child<QTabWidget>(dialog, "tabs");
    QCOMPARE(tabs->currentIndex(), 0);
    QStringList tabTexts;
    for (int i = 0; i < tabs->count(); ++i)
        tabTexts.append(tabs->tabText(i));
    // okChecks relies on this order: index 1 holds the time-out box and index 3 is the Option tab.
    QCOMPARE(tabTexts, (QStringList{"Server", "Connections", "Profile", "Option"}));
    QStringList labels;
    for (QLabel* l : dialog.findChildren<QLabel*>())
        labels.append(l->text());
    // Labels only have to contain each text, so extra labels do not fail; the long proxy text must
    // match exactly, trailing space included.
    for (const char* text :
         {"A network proxy is used to provide additional security between your computer and the Internet "
          "and/or "
          "to increase performance between networks by reducing redundant traffic via caching. ",
          "Port", "Outgoing Mail (SMTP) Server", "Port:", "Waiting time for a server to respond: ", "Seconds",
          "Username:", "Password:", "Name:", "Company name:", "Email:", "Web site:", "Logo URL:", "Position:",
          "The information you specified here will be used to customize your ranking reports."})
        QVERIFY2(labels.contains(QString::fromUtf8(text)), text);
    QStringList frames;
    for (QGroupBox* g : dialog.findChildren<QGroupBox*>())
        frames.append(g->title());
    // Compared as sets, so order and duplicate titles do not matter, but any missing or extra
    // title does.
    QCOMPARE(QSet<QString>(frames.begin(), frames.end()),
             (QSet<QString>{"HTTP Server", "SMTP Mail Server", "Time Out", "Authentication", "User Details",
                            "Logo position"}));
    // With nothing stored, the direct option is the checked one and the default option cannot be
    // chosen.
    QVERIFY(!child<QRadioButton>(dialog, "defaultRadio")->isEnabled());
    QVERIFY(child<QRadioButton>(dialog, "directRadio")->isChecked());
    QVERIFY(child<QPushButton>(dialog, "okButton")->isDefault());
    QCOMPARE(edit(dialog, "passwordEdit")->echoMode(), QLineEdit::Password);
}

void TestPreferencesDialog::showsStoredValues()
{
    TestEnv env;
    // Seeds every value so each control can be checked against it; AccessType 2 must select the
    // proxy option and enable its boxes.
    storeEverything();
    PreferencesDialog dialog;
    QVERIFY(child<QRadioButton>(dialog, "proxyRadio")->isChecked());
    QVERIFY(edit(dialog, "proxyEdit")->isEnabled());
    QCOMPARE(edit(dialog, "proxyEdit")->text(), QStringLiteral("proxy.example"));
    QCOMPARE(edit(dialog, "portEdit")->text(), QStringLiteral("3128"));
    QCOMPARE(edit(dialog, "mailServerEdit")->text(), QStringLiteral("mail.example"));
    QCOMPARE(edit(dialog, "smtpPortEdit")->text(), QStringLiteral("587"));
    QCOMPARE(edit(dialog, "timeOutEdit")->text(), QStringLiteral("45"));
    QVERIFY(!child<QCheckBox>(dialog, "confirmConnectionCheck")->isChecked());
    QCOMPARE(edit(dialog, "userNameEdit")->text(), QStringLiteral("alice"));
    QCOMPARE(edit(dialog, "passwordEdit")->text(), QStringLiteral("pa55-word"));
    QCOMPARE(edit(dialog, "reporterNameEdit")->text(), QStringLiteral("Ann Reporter"));
    QCOMPARE(edit(dialog, "companyNameEdit")->text(), QStringLiteral("Ann Ltd"));
    QCOMPARE(edit(dialog, "reporterEmailEdit")->text(), QStringLiteral("ann@example.com"));
    QCOMPARE(edit(dialog, "reporterWebEdit")->text(), QStringLiteral("www.ann.example"));
    QCOMPARE(edit(dialog, "logoUrlEdit")->text(), QStringLiteral("http://www.ann.example/logo.png"));
    QVERIFY(child<QCheckBox>(dialog, "logoTopCheck")->isChecked());
    QVERIFY(child<QCheckBox>(dialog, "logoBottomCheck")->isChecked());
    QVERIFY(!child<QCheckBox>(dialog, "schedulerCheck")->isChecked());
    QVERIFY(child<QCheckBox>(dialog, "updateEngineDataCheck")->isChecked());
    // A clean load writes nothing to the log.
    QVERIFY(env.log().isEmpty());

    // Without a proxy the proxy boxes stay empty and disabled; "top" is no position.
    setPreference("AccessType", "1");
    setPreference("LogoPosition", "top");
    // A second dialog in the same environment loads the values just changed.
    PreferencesDialog direct;
    QVERIFY(child<QRadioButton>(direct, "directRadio")->isChecked());
    QCOMPARE(edit(direct, "proxyEdit")->text(), QString());
    QVERIFY(!edit(direct, "proxyEdit")->isEnabled());
    QVERIFY(!edit(direct, "portEdit")->isEnabled());
    QVERIFY(!child<QCheckBox>(direct, "logoTopCheck")->isChecked());
    QVERIFY(!child<QCheckBox>(direct, "logoBottomCheck")->isChecked());
    // Clicking "Proxy Server" enables them.
    direct.show();
    // The dialog must be shown first for the mouse click to reach the radio.
    click(direct, "proxyRadio");
    QVERIFY(edit(direct, "proxyEdit")->isEnabled());
    QVERIFY(edit(direct, "portEdit")->isEnabled());
}

void TestPreferencesDialog::roundTrip()
{
    // Checks both directions of the mapping: OK on an unchanged dialog writes back each seeded
    // value, even those no control shows, and after every control is changed the new values are
    // written.
    TestEnv env;
    storeEverything();
    {
        // OK without a change writes back what was stored.
        PreferencesDialog dialog;
        dialog.show();
        // OK hides the dialog and leaves cancelled() false; the enclosing scope destroys it before
        // the store is read.
        click(dialog, "okButton");
        QVERIFY(!dialog.cancelled());
        QVERIFY(!dialog.isVisible());
    }
    // AccessType stays 2 because no access radio was clicked.
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"AccessType", "2"},
             {"Proxy", "proxy.example"},
             {"Port", "3128"},
             {"TimeOut", "45"},
             {"SMTPServer", "mail.example"},
             {"SMTPPort", "587"},
             {"ConfirmConnection", "0"},
             {"Auth_Username", "alice"},
             {"ReporterName", "Ann Reporter"},
             {"CompanyName", "Ann Ltd"},
             {"Email", "ann@example.com"},
             {"WebSite", "www.ann.example"},
             {"LogoURL", "http://www.ann.example/logo.png"},
             {"LogoPosition", "Top&Bottom"},
             {"SchedlerEnable", "False"},
             {"UpdateEngineData", "1"},
             {"MaxListing", "77"},
             {"Authentication", "1"},
             {"LastUpdate", "01/02/2025"}})
        QCOMPARE(stored(name), QString::fromUtf8(value));
    // The password is stored protected, so it is compared after SecretBox::unprotect rather than
    // as raw text.
    QCOMPARE(platform::SecretBox::unprotect(stored("Auth_Password")), std::optional<QString>("pa55-word"));

    // Every control changed; every value follows.
    PreferencesDialog dialog;
    dialog.show();
    retype(edit(dialog, "proxyEdit"), "cache.example");
    retype(edit(dialog, "portEdit"), "8081");
    retype(edit(dialog, "mailServerEdit"), "smtp.example");
    retype(edit(dialog, "smtpPortEdit"), "2525");
    retype(edit(dialog, "timeOutEdit"), "12");
    retype(edit(dialog, "userNameEdit"), "bob");
    retype(edit(dialog, "passwordEdit"), "n3w pass");
    // The spaces around the name must survive the save untrimmed.
    retype(edit(dialog, "reporterNameEdit"), " Bob ");
    retype(edit(dialog, "companyNameEdit"), "Bob & Co");
    retype(edit(dialog, "reporterEmailEdit"), "bob@example.com");
    retype(edit(dialog, "reporterWebEdit"), "bob.example");
    retype(edit(dialog, "logoUrlEdit"), "logo.gif");
    // Each click toggles a check box from its loaded state: ConfirmConnection 0 becomes 1, the
    // bottom logo goes off so only Top remains, the scheduler goes from False to True and engine
    // data from 1 to 0.
    child<QCheckBox>(dialog, "confirmConnectionCheck")->click();
    child<QCheckBox>(dialog, "logoBottomCheck")->click();
    child<QCheckBox>(dialog, "schedulerCheck")->click();
    child<QCheckBox>(dialog, "updateEngineDataCheck")->click();
    click(dialog, "okButton");
    // MaxListing has no control here and must still be kept as 77.
    for (const auto& [name, value] :
         std::initializer_list<std::pair<const char*, const char*>>{{"Proxy", "cache.example"},
                                                                    {"Port", "8081"},
                                                                    {"SMTPServer", "smtp.example"},
                                                                    {"SMTPPort", "2525"},
                                                                    {"TimeOut", "12"},
                                                                    {"ConfirmConnection", "1"},
                                                                    {"Auth_Username", "bob"},
                                                                    {"ReporterName", " Bob "},
                                                                    {"CompanyName", "Bob & Co"},
                                                                    {"Email", "bob@example.com"},
                                                                    {"WebSite", "bob.example"},
                                                                    {"LogoURL", "logo.gif"},
                                                                    {"LogoPosition", "Top"},
                                                                    {"SchedlerEnable", "True"},
                                                                    {"UpdateEngineData", "0"},
                                                                    {"MaxListing", "77"}})
        QCOMPARE(stored(name), QString::fromUtf8(value));
    QCOMPARE(platform::SecretBox::unprotect(stored("Auth_Password")), std::optional<QString>("n3w pass"));
}

void TestPreferencesDialog::okChecks_data()
{
    // Each row gives the typed values and either an empty message, meaning OK must save and close,
    // or the single expected error with the tab and control that must be brought forward.
    QTest::addColumn<bool>("proxy");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("smtpPort");
    QTest::addColumn<QString>("timeOut");
    QTest::addColumn<QString>("message"); // "" when OK saves
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("focus");

    // Message texts are compared character for character.
    const QString badPort = QStringLiteral("Invalid Proxy Port Number.");
    const QString badSmtp = QStringLiteral("InVaid SMTP Port number.");
    // Rows with proxy false leave the proxy boxes untouched, so their host and port columns are
    // ignored.
    QTest::newRow("proxy without host") << true << ""
                                        << "8080"
                                        << "25"
                                        << "30"
                                        << "Invalid Proxy Server address." << 0 << "proxyEdit";
    // The proxy port rows cover empty, non-digit, out-of-range (0 and 65536) and fractional input,
    // each refused with the same message and focus on the port box.
    QTest::newRow("proxy port empty") << true << "h"
                                      << ""
                                      << "25"
                                      << "30" << badPort << 0 << "portEdit";
    QTest::newRow("proxy port abc") << true << "h"
                                    << "abc"
                                    << "25"
                                    << "30" << badPort << 0 << "portEdit";
    QTest::newRow("proxy port 0") << true << "h"
                                  << "0"
                                  << "25"
                                  << "30" << badPort << 0 << "portEdit";
    QTest::newRow("proxy port 65536") << true << "h"
                                      << "65536"
                                      << "25"
                                      << "30" << badPort << 0 << "portEdit";
    QTest::newRow("proxy port 80.5") << true << "h"
                                     << "80.5"
                                     << "25"
                                     << "30" << badPort << 0 << "portEdit";
    // 65535 is the largest port accepted and is saved as typed.
    QTest::newRow("proxy port 65535") << true << "h"
                                      << "65535"
                                      << "25"
                                      << "30"
                                      << "" << 0 << "";
    // The SMTP port is checked even when no proxy is used; a negative number is refused like text.
    QTest::newRow("smtp port abc") << false << ""
                                   << ""
                                   << "abc"
                                   << "30" << badSmtp << 0 << "smtpPortEdit";
    QTest::newRow("smtp port -25") << false << ""
                                   << ""
                                   << "-25"
                                   << "30" << badSmtp << 0 << "smtpPortEdit";
    // A bad time-out switches to tab 1, where the time-out box is, away from the Option tab the
    // user stood on.
    QTest::newRow("time-out abc") << false << ""
                                  << ""
                                  << "25"
                                  << "abc"
                                  << "Invaid Time out Valid." << 1 << "timeOutEdit";
    QTest::newRow("time-out empty") << false << ""
                                    << ""
                                    << "25"
                                    << ""
                                    << "Invaid Time out Valid." << 1 << "timeOutEdit";
    // Zero and negative time-outs are accepted and saved as typed, so only empty or non-numeric
    // text is refused.
    QTest::newRow("time-out 0") << false << ""
                                << ""
                                << "25"
                                << "0"
                                << "" << 0 << "";
    QTest::newRow("time-out -5") << false << ""
                                 << ""
                                 << "25"
                                 << "-5"
                                 << "" << 0 << "";
}

void TestPreferencesDialog::okChecks()
{
    // A valid row must show no message, close, and store the time-out and proxy port as typed; an
    // invalid row must show exactly one message, switch to the row's tab, focus the named control,
    // stay open and leave the store file unchanged byte for byte.
    QFETCH(bool, proxy);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, smtpPort);
    QFETCH(QString, timeOut);
    QFETCH(QString, message);
    QFETCH(int, tab);
    QFETCH(QString, focus);
    TestEnv env;
    PreferencesDialog dialog;
    dialog.show();
    // Read before any input, so an invalid row can prove that OK wrote nothing.
    const QByteArray before = TestEnv::readFile(platform::RegistryStore::storePath());
    if (proxy) {
        click(dialog, "proxyRadio");
        retype(edit(dialog, "proxyEdit"), host);
        retype(edit(dialog, "portEdit"), port);
    }
    retype(edit(dialog, "smtpPortEdit"), smtpPort);
    retype(edit(dialog, "timeOutEdit"), timeOut);
    // The user stands on the Option tab when choosing OK.
    auto* tabs = child<QTabWidget>(dialog, "tabs");
    tabs->setCurrentIndex(3);
    click(dialog, "okButton");
    if (message.isEmpty()) {
        // On failure the first shown message is printed; value(0) yields an empty entry when none
        // was shown.
        QVERIFY2(env.messages().shown.isEmpty(), qPrintable(env.messages().shown.value(0).text));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(stored("TimeOut"), timeOut);
        if (proxy)
            QCOMPARE(stored("Port"), port);
        return;
    }
    QCOMPARE(env.messages().shown.size(), 1);
    QCOMPARE(env.messages().shown[0].text, message);
    // Every validation message uses this style and title.
    QCOMPARE(env.messages().shown[0].style, 16);
    QCOMPARE(env.messages().shown[0].title, QStringLiteral("Preference"));
    QCOMPARE(tabs->currentIndex(), tab);
    QVERIFY(hasFocus(dialog, child<QWidget>(dialog, qPrintable(focus))));
    QVERIFY(dialog.isVisible());
    QCOMPARE(TestEnv::readFile(platform::RegistryStore::storePath()), before);
}

void TestPreferencesDialog::proxyPrefix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("http:// cut") << "http://h"
                                 << "h";
    QTest::newRow("capital HTTP:// kept") << "HTTP://h"
                                          << "HTTP://h";
    QTest::newRow("http:// alone") << "http://"
                                   << "";
    QTest::newRow("plain host") << "cache.local"
                                << "cache.local";
}

void TestPreferencesDialog::proxyPrefix()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    TestEnv env;
    // A different stored proxy makes sure the saved value comes from the typed text, not from what
    // was loaded.
    setPreference("Proxy", "old.proxy");
    PreferencesDialog dialog;
    dialog.show();
    click(dialog, "proxyRadio");
    retype(edit(dialog, "proxyEdit"), typed);
    retype(edit(dialog, "portEdit"), "3128");
    click(dialog, "okButton");
    QVERIFY(env.messages().shown.isEmpty());
    // Read back through Preferences::load rather than the raw store, so the check covers how the
    // saved values parse.
    Preferences p;
    p.load();
    QCOMPARE(p.proxy(), saved);
    // Choosing the proxy option stores access type 2.
    QCOMPARE(p.accessType(), 2);
    QCOMPARE(p.port(), QStringLiteral("3128"));
}

void TestPreferencesDialog::directKeepsProxy()
{
    // With the direct option chosen, OK neither checks nor saves the proxy boxes: an invalid port
    // passes without a message and the stored proxy and port stay, while AccessType becomes 1.
    TestEnv env;
    setPreference("AccessType", "2");
    setPreference("Proxy", "proxy.example");
    setPreference("Port", "3128");
    PreferencesDialog dialog;
    dialog.show();
    // Typed while the proxy option is still on, since the box is enabled only then.
    retype(edit(dialog, "portEdit"), "not checked");
    click(dialog, "directRadio");
    click(dialog, "okButton");
    QVERIFY2(env.messages().shown.isEmpty(), qPrintable(env.messages().shown.value(0).text));
    QCOMPARE(stored("AccessType"), QStringLiteral("1"));
    QCOMPARE(stored("Proxy"), QStringLiteral("proxy.example"));
    QCOMPARE(stored("Port"), QStringLiteral("3128"));
}

void TestPreferencesDialog::emptySmtpPortIs25()
{
    // An emptied SMTP port is saved as 25 instead of being refused, unlike the proxy port, which
    // okChecks shows must not be empty.
    TestEnv env;
    setPreference("SMTPPort", "587");
    PreferencesDialog dialog;
    dialog.show();
    retype(edit(dialog, "smtpPortEdit"), "");
    click(dialog, "okButton");
    QCOMPARE(stored("SMTPPort"), QStringLiteral("25"));
}

void TestPreferencesDialog::cancelChangesNothing()
{
    // Both ways out without OK, the Cancel button and the window's close, must mark the dialog
    // cancelled, hide it and leave the store file as it was, even after the access option, a text,
    // the password and a check box changed.
    TestEnv env;
    storeEverything();
    const QByteArray before = TestEnv::readFile(platform::RegistryStore::storePath());
    // A fresh dialog each pass, so the second starts from the same unchanged store.
    for (bool closeBox : {false, true}) {
        PreferencesDialog dialog;
        dialog.show();
        click(dialog, "directRadio");
        retype(edit(dialog, "reporterNameEdit"), "Someone Else");
        retype(edit(dialog, "passwordEdit"), "other");
        child<QCheckBox>(dialog, "schedulerCheck")->click();
        if (closeBox)
            dialog.close();
        else
            click(dialog, "cancelButton");
        QVERIFY(dialog.cancelled());
        QVERIFY(!dialog.isVisible());
        QCOMPARE(TestEnv::readFile(platform::RegistryStore::storePath()), before);
    }
}

void TestPreferencesDialog::badStoredValues_data()
{
    // Each row's out-of-range or non-numeric stored value loads and then saves as 1; logged tells
    // whether the load must write an error, and AccessType 0 is replaced without one.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("savedAs");
    QTest::addColumn<bool>("logged");
    QTest::newRow("AccessType 7") << "AccessType"
                                  << "7"
                                  << "1" << true;
    QTest::newRow("AccessType -1") << "AccessType"
                                   << "-1"
                                   << "1" << true;
    QTest::newRow("AccessType 0") << "AccessType"
                                  << "0"
                                  << "1" << false;
    QTest::newRow("ConfirmConnection abc") << "ConfirmConnection"
                                           << "abc"
                                           << "1" << true;
    QTest::newRow("ConfirmConnection 5") << "ConfirmConnection"
                                         << "5"
                                         << "1" << true;
}

void TestPreferencesDialog::badStoredValues()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, savedAs);
    QFETCH(bool, logged);
    TestEnv env;
    // All other values are seeded too, so the test shows that one bad value does not stop the
    // others from loading and saving unchanged.
    storeEverything();
    setPreference(name, value);
    PreferencesDialog dialog;
    dialog.show();
    // The expected text has two spaces after the colon and is matched as a substring of the log.
    QCOMPARE(env.log().contains("frmPrefence_Form_Load error:  "), logged);
    // Every other control is still filled.
    QCOMPARE(edit(dialog, "reporterNameEdit")->text(), QStringLiteral("Ann Reporter"));
    QCOMPARE(edit(dialog, "timeOutEdit")->text(), QStringLiteral("45"));
    QVERIFY(child<QCheckBox>(dialog, "updateEngineDataCheck")->isChecked());
    click(dialog, "okButton");
    QVERIFY(env.messages().shown.isEmpty());
    QCOMPARE(stored(name), savedAs);
    QCOMPARE(stored("ReporterName"), QStringLiteral("Ann Reporter"));
    QCOMPARE(stored("LogoPosition"), QStringLiteral("Top&Bottom"));
    QCOMPARE(stored("SMTPPort"), QStringLiteral("587"));
}

void TestPreferencesDialog::passwordNeverInClear()
{
    // A typed password must come back through Preferences::httpPassword after saving, yet appear
    // neither in the raw store file nor in the log.
    TestEnv env;
    PreferencesDialog dialog;
    dialog.show();
    QTest::keyClicks(edit(dialog, "userNameEdit"), "carol");
    QTest::keyClicks(edit(dialog, "passwordEdit"), "Very-Secret-42");
    click(dialog, "okButton");
    const QByteArray store = TestEnv::readFile(platform::RegistryStore::storePath());
    // A non-empty store shows something was written, so the absence check below does not pass on
    // an empty file.
    QVERIFY(!store.isEmpty());
    QVERIFY(!store.contains("Very-Secret-42"));
    Preferences p;
    p.load();
    QCOMPARE(p.httpPassword(), QStringLiteral("Very-Secret-42"));
    QVERIFY(!env.log().contains("Very-Secret-42"));
}

void TestPreferencesDialog::unprotectablePassword()
{
    // When no key can be made the password cannot be protected: OK shows one message titled for
    // the save, logs an error, keeps the old protected password and still saves the other values
    // such as the reporter name.
    TestEnv env;
    testsupport::setProxyPassword("old-password");
    setPreference("ReporterName", "Ann");
    // The protected form stored before, compared at the end to show it was not overwritten.
    const QString before = stored("Auth_Password");
    // A folder where the key file must go: no key can be made.
    QFile::remove(platform::configDir() + "user.key");
    // The old key file is removed first so a folder can take its path.
    QDir().mkpath(platform::configDir() + "user.key");
    PreferencesDialog dialog;
    dialog.show();
    retype(edit(dialog, "passwordEdit"), "Never-In-Clear");
    retype(edit(dialog, "reporterNameEdit"), "Bea");
    click(dialog, "okButton");
    QCOMPARE(env.messages().shown.size(), 1);
    QCOMPARE(env.messages().shown[0].title, QStringLiteral("SaveSetting Preference"));
    const QByteArray store = TestEnv::readFile(platform::RegistryStore::storePath());
    QVERIFY(!store.contains("Never-In-Clear"));
    // The stored protected form is still the one taken before the dialog opened.
    QCOMPARE(stored("Auth_Password"), before); // what was stored stays
    QCOMPARE(stored("ReporterName"), QStringLiteral("Bea"));
    QVERIFY(env.log().contains("clsPreference_SaveSettings: "));
    QVERIFY(!env.log().contains("Never-In-Clear"));
}

// Supplies main(), which creates the application object and runs each test slot in declaration
// order.
QTEST_MAIN(TestPreferencesDialog)
#include "tst_preferencesdialog.moc"
