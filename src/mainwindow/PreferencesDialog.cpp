/*
 * Builds a four-tab configuration dialog, fills its controls from m_preferences when it is
 * constructed, and writes them back when OK is pressed. The constructor must build the tabs first,
 * because load() and the idClicked connection both use m_accessGroup and m_tabs, which the
 * builders create. load() corrects stored values that no control can show: it logs each one and
 * writes the default back into m_preferences. onOk() checks the proxy host and port, the SMTP port
 * and the time-out in that order, and stops at the first failure with a message; only when every
 * check passes does it copy every control, save, and accept. m_cancelled records which way the
 * dialog closed: reject() sets it to true and a successful OK sets it to false.
 */
#include "mainwindow/PreferencesDialog.h"

#include "foundation/ErrorLog.h"
#include "platform/AppError.h"
#include "platform/NumberRules.h"
#include "platform/UiServices.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/Named.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

using platform::ui::named;

namespace {

// Caption of the error boxes shown by refuse() when OK finds an invalid field.
const QString kTitle = QStringLiteral("Preference");

// Plain-text format keeps label text from being read as rich text. Wrap is turned on only for the
// long introductory paragraphs.
QLabel* label(const QString& text, QWidget* parent, bool wrap = false)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wrap);
    return l;
}

// A port is a whole number from 1 to 65535 (blanks around it allowed).
bool isPort(const QString& text)
{
    const QString t = text.trimmed();
    // Checking the length before toInt keeps the value within five digits, so it cannot overflow.
    // For example, " 80 " trims to "80" and is accepted, while "065535" is six characters and is
    // refused even though its value is in range.
    if (t.isEmpty() || t.size() > 5)
        return false;
    // A sign, decimal point or inner blank fails here, so toInt only ever sees plain digits.
    for (const QChar c : t) {
        if (c < u'0' || c > u'9')
            return false;
    }
    const int port = t.toInt();
    // "0" and "70000" pass the digit checks but fail this range test.
    return port >= 1 && port <= 65535;
}

} // namespace

PreferencesDialog::PreferencesDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Configuration"));
    m_tabs = named(new QTabWidget(this), "tabs");
    m_tabs->addTab(buildServerTab(), QStringLiteral("Server"));
    m_tabs->addTab(buildConnectionsTab(), QStringLiteral("Connections"));
    m_tabs->addTab(buildProfileTab(), QStringLiteral("Profile"));
    m_tabs->addTab(buildOptionTab(), QStringLiteral("Option"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    // OK runs onOk(), which can refuse and leave the dialog open; it calls accept() only after
    // every check has passed.
    layout->addWidget(platform::ui::okCancelButtons(this, [this] { onOk(); }));
    resize(520, 420);

    // setChecked() in load() does not emit idClicked, which fires only on a user click, so load()
    // does not trigger this handler.
    connect(m_accessGroup, &QButtonGroup::idClicked, this, &PreferencesDialog::onAccessTypeClicked);

    // Runs last because it fills controls that all four tab builders must already have created.
    load();
}

QWidget* PreferencesDialog::buildServerTab()
{
    auto* page = new QWidget;
    auto* http = new QGroupBox(QStringLiteral("HTTP Server"), page);
    auto* intro = label(QStringLiteral("A network proxy is used to provide additional security between your "
                                       "computer and the Internet and/or to increase performance between "
                                       "networks by reducing redundant traffic via caching. "),
                        http, true);
    // The button ids 0 to 2 are the stored access-type values; load() and onOk() treat id 2 as the
    // proxy choice.
    m_accessGroup = new QButtonGroup(this);
    auto* defaultRadio = named(new QRadioButton(QStringLiteral("Default"), http), "defaultRadio");
    // The Default choice can never be selected, because load() turns a stored 0 into 1.
    defaultRadio->setEnabled(false);
    auto* directRadio = named(new QRadioButton(QStringLiteral("Direct to internet"), http), "directRadio");
    auto* proxyRadio = named(new QRadioButton(QStringLiteral("Proxy Server"), http), "proxyRadio");
    m_accessGroup->addButton(defaultRadio, 0);
    m_accessGroup->addButton(directRadio, 1);
    m_accessGroup->addButton(proxyRadio, 2);
    // This is only the initial state; load() checks the button for the stored access type.
    directRadio->setChecked(true);
    m_proxyEdit = named(new QLineEdit(http), "proxyEdit");
    m_portEdit = named(new QLineEdit(http), "portEdit");
    m_portEdit->setMaximumWidth(80);
    auto* httpGrid = new QGridLayout(http);
    httpGrid->addWidget(intro, 0, 0, 1, 4);
    httpGrid->addWidget(defaultRadio, 1, 0, 1, 4);
    httpGrid->addWidget(directRadio, 2, 0, 1, 4);
    httpGrid->addWidget(proxyRadio, 3, 0);
    httpGrid->addWidget(m_proxyEdit, 3, 1);
    httpGrid->addWidget(label(QStringLiteral("Port"), http), 3, 2);
    httpGrid->addWidget(m_portEdit, 3, 3);
    // Column 1 stretches, so the proxy host field takes the spare width and the port field stays
    // narrow.
    httpGrid->setColumnStretch(1, 1);

    auto* smtp = new QGroupBox(QStringLiteral("SMTP Mail Server"), page);
    auto* smtpIntro =
        label(QStringLiteral("The information below is needed before you can send email. If you "
                             "do not know the information requested, please contact your system "
                             "administrator or Internet Service Provider."),
              smtp, true);
    m_mailServerEdit = named(new QLineEdit(smtp), "mailServerEdit");
    m_smtpPortEdit = named(new QLineEdit(smtp), "smtpPortEdit");
    m_smtpPortEdit->setMaximumWidth(80);
    auto* smtpGrid = new QGridLayout(smtp);
    smtpGrid->addWidget(smtpIntro, 0, 0, 1, 4);
    smtpGrid->addWidget(label(QStringLiteral("Outgoing Mail (SMTP) Server"), smtp), 1, 0);
    smtpGrid->addWidget(m_mailServerEdit, 1, 1);
    smtpGrid->addWidget(label(QStringLiteral("Port:"), smtp), 1, 2);
    smtpGrid->addWidget(m_smtpPortEdit, 1, 3);
    smtpGrid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(http);
    layout->addWidget(smtp);
    layout->addStretch(1);
    return page;
}

QWidget* PreferencesDialog::buildConnectionsTab()
{
    auto* page = new QWidget;
    auto* timeOut = new QGroupBox(QStringLiteral("Time Out"), page);
    m_timeOutEdit = named(new QLineEdit(timeOut), "timeOutEdit");
    m_timeOutEdit->setMaximumWidth(80);
    auto* timeOutRow = new QHBoxLayout(timeOut);
    timeOutRow->addWidget(label(QStringLiteral("Waiting time for a server to respond: "), timeOut));
    timeOutRow->addWidget(m_timeOutEdit);
    timeOutRow->addWidget(label(QStringLiteral("Seconds"), timeOut));
    timeOutRow->addStretch(1);

    m_confirmConnectionCheck = named(
        new QCheckBox(QStringLiteral("Confirm connection before searching"), page), "confirmConnectionCheck");

    auto* auth = new QGroupBox(QStringLiteral("Authentication"), page);
    m_userNameEdit = named(new QLineEdit(auth), "userNameEdit");
    m_passwordEdit = named(new QLineEdit(auth), "passwordEdit");
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    // Every typed character shows as "*".
    m_passwordEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    auto* authGrid = new QGridLayout(auth);
    authGrid->addWidget(
        label(QStringLiteral("If your server or proxy requires authentication before allowing "
                             "access to the Internet, please enter your Username and Password "
                             "below:"),
              auth, true),
        0, 0, 1, 2);
    authGrid->addWidget(label(QStringLiteral("Username:"), auth), 1, 0);
    authGrid->addWidget(m_userNameEdit, 1, 1);
    authGrid->addWidget(label(QStringLiteral("Password:"), auth), 2, 0);
    authGrid->addWidget(m_passwordEdit, 2, 1);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(timeOut);
    layout->addWidget(m_confirmConnectionCheck);
    layout->addWidget(auth);
    layout->addStretch(1);
    return page;
}

QWidget* PreferencesDialog::buildProfileTab()
{
    auto* page = new QWidget;
    auto* intro = label(
        QStringLiteral("The information you specified here will be used to customize your ranking reports."),
        page, true);
    auto* user = new QGroupBox(QStringLiteral("User Details"), page);
    m_reporterNameEdit = named(new QLineEdit(user), "reporterNameEdit");
    m_companyNameEdit = named(new QLineEdit(user), "companyNameEdit");
    m_reporterEmailEdit = named(new QLineEdit(user), "reporterEmailEdit");
    m_reporterWebEdit = named(new QLineEdit(user), "reporterWebEdit");
    auto* userGrid = new QGridLayout(user);
    userGrid->addWidget(label(QStringLiteral("Name:"), user), 0, 0);
    userGrid->addWidget(m_reporterNameEdit, 0, 1);
    userGrid->addWidget(label(QStringLiteral("Company name:"), user), 1, 0);
    userGrid->addWidget(m_companyNameEdit, 1, 1);
    userGrid->addWidget(label(QStringLiteral("Email:"), user), 2, 0);
    userGrid->addWidget(m_reporterEmailEdit, 2, 1);
    userGrid->addWidget(label(QStringLiteral("Web site:"), user), 3, 0);
    userGrid->addWidget(m_reporterWebEdit, 3, 1);

    auto* logo = new QGroupBox(QStringLiteral("Logo position"), page);
    m_logoUrlEdit = named(new QLineEdit(logo), "logoUrlEdit");
    m_logoTopCheck = named(new QCheckBox(QStringLiteral("Top"), logo), "logoTopCheck");
    m_logoBottomCheck = named(new QCheckBox(QStringLiteral("Bottom"), logo), "logoBottomCheck");
    auto* logoGrid = new QGridLayout(logo);
    logoGrid->addWidget(label(QStringLiteral("Logo URL:"), logo), 0, 0);
    logoGrid->addWidget(m_logoUrlEdit, 0, 1, 1, 3);
    logoGrid->addWidget(label(QStringLiteral("Position:"), logo), 1, 0);
    logoGrid->addWidget(m_logoTopCheck, 1, 1);
    logoGrid->addWidget(m_logoBottomCheck, 1, 2);
    logoGrid->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(intro);
    layout->addWidget(user);
    layout->addWidget(logo);
    layout->addStretch(1);
    return page;
}

QWidget* PreferencesDialog::buildOptionTab()
{
    auto* page = new QWidget;
    m_schedulerCheck = named(new QCheckBox(QStringLiteral("Enable scheduler"), page), "schedulerCheck");
    m_updateEngineDataCheck = named(
        new QCheckBox(QStringLiteral("Check for new Engine Data update every time you re-start the program"),
                      page),
        "updateEngineDataCheck");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_schedulerCheck);
    layout->addWidget(m_updateEngineDataCheck);
    layout->addStretch(1);
    return page;
}

// Builds the message as a fixed prefix, then the description of the error code, then the setting's
// name in parentheses.
void PreferencesDialog::logLoadError(const QString& name, int error)
{
    ErrorLog::write(QStringLiteral("frmPrefence_Form_Load error:  ") + platform::errorDescription(error) +
                    QStringLiteral(" (") + name + u')');
}

void PreferencesDialog::load()
{
    m_preferences.load();
    // The dialog always opens on the Server tab, whichever tab was showing last time.
    m_tabs->setCurrentIndex(ServerTab);

    // A stored value no control can show takes its default, so that OK never writes a
    // blank control over the other settings.
    int access = m_preferences.accessType();
    // For example, a stored 5 is logged and becomes 1 (direct). A stored 0 becomes 1 without a log
    // entry, because its button is disabled.
    if (access < 0 || access > 2) {
        logLoadError(QStringLiteral("AccessType"), platform::err::InvalidPropertyValue);
        access = 1;
    }
    if (access == 0)
        access = 1;
    // Writing the corrected value back means OK saves the access type that is shown, even if the
    // user never clicks a button.
    m_preferences.setAccessType(access);
    m_accessGroup->button(access)->setChecked(true);
    const bool proxy = access == 2;
    // The proxy host and port are loaded only for the proxy choice; otherwise their fields stay
    // empty and disabled.
    if (proxy) {
        m_proxyEdit->setText(m_preferences.proxy());
        m_portEdit->setText(m_preferences.port());
    }
    m_proxyEdit->setEnabled(proxy);
    m_portEdit->setEnabled(proxy);

    m_mailServerEdit->setText(m_preferences.smtpServer());
    m_smtpPortEdit->setText(m_preferences.smtpPort());
    m_timeOutEdit->setText(m_preferences.timeOut());
    m_userNameEdit->setText(m_preferences.httpUserName());
    m_passwordEdit->setText(m_preferences.httpPassword());

    const QString confirm = m_preferences.confirmConnection();
    const bool numeric = NumberRules::isNumeric(confirm);
    // A non-numeric value gets -1, so it fails the 0-or-1 test and is logged as a type mismatch. A
    // numeric value such as 2 is logged as an invalid value. In both cases the preference is reset
    // to "1" and the box is shown checked.
    const double confirmValue = numeric ? NumberRules::leadingNumber(confirm) : -1;
    if (confirmValue != 0 && confirmValue != 1) {
        logLoadError(QStringLiteral("ConfirmConnection"),
                     numeric ? platform::err::InvalidPropertyValue : platform::err::TypeMismatch);
        m_preferences.setConfirmConnection(QStringLiteral("1"));
    }
    m_confirmConnectionCheck->setChecked(confirmValue != 0);

    m_reporterNameEdit->setText(m_preferences.reporterName());
    m_companyNameEdit->setText(m_preferences.companyName());
    m_reporterEmailEdit->setText(m_preferences.email());
    m_reporterWebEdit->setText(m_preferences.webSite());
    m_logoUrlEdit->setText(m_preferences.logoUrl());
    const QString position = m_preferences.logoPosition();
    // Only the three exact strings are recognised; any other stored value, including an empty one,
    // leaves both boxes unchecked.
    m_logoTopCheck->setChecked(position == QLatin1String("Top") || position == QLatin1String("Top&Bottom"));
    m_logoBottomCheck->setChecked(position == QLatin1String("Bottom") ||
                                  position == QLatin1String("Top&Bottom"));
    m_schedulerCheck->setChecked(m_preferences.schedulerEnabled());

    int update = m_preferences.updateEngineData();
    // Any value other than 0 or 1 is logged and reset to 0, so the box is shown unchecked.
    if (update != 0 && update != 1) {
        logLoadError(QStringLiteral("UpdateEngineData"), platform::err::InvalidPropertyValue);
        update = 0;
        m_preferences.setUpdateEngineData(0);
    }
    m_updateEngineDataCheck->setChecked(update == 1);
    // The dialog opens on its first field: the chosen way to the internet.
    m_accessGroup->button(access)->setFocus();
}

// Stores the clicked id in m_preferences at once, not only on OK, and enables the host and port
// fields only for id 2.
void PreferencesDialog::onAccessTypeClicked(int index)
{
    m_preferences.setAccessType(index);
    m_proxyEdit->setEnabled(index == 2);
    m_portEdit->setEnabled(index == 2);
}

// Returns false so that onOk() can refuse in a single return statement. The message box comes
// first, then the tab switch, then focus on the offending field.
bool PreferencesDialog::refuse(const QString& message, Tab tab, QWidget* focus)
{
    platform::showMessage(message, platform::mb::Critical | platform::mb::OkOnly, kTitle);
    m_tabs->setCurrentIndex(tab);
    focus->setFocus(Qt::OtherFocusReason);
    return false;
}

void PreferencesDialog::onOk()
{
    // Host and port are checked only for the proxy choice; with any other choice the stored proxy
    // and port are left as they were.
    if (m_accessGroup->checkedId() == 2) {
        const QString host = m_proxyEdit->text();
        if (host.contains(QLatin1String("http://")))
            m_preferences.setProxy(host.mid(7));
        else if (host.isEmpty())
            return void(refuse(QStringLiteral("Invalid Proxy Server address."), ServerTab, m_proxyEdit));
        else
            m_preferences.setProxy(host);
        // The host has already been set in m_preferences by this point, but nothing reaches
        // storage unless save() at the end is reached.
        if (!isPort(m_portEdit->text()))
            return void(refuse(QStringLiteral("Invalid Proxy Port Number."), ServerTab, m_portEdit));
        m_preferences.setPort(m_portEdit->text());
    }
    m_preferences.setSmtpServer(m_mailServerEdit->text());
    const QString smtpPort = m_smtpPortEdit->text();
    // An empty SMTP port is allowed and stored as "25"; a non-empty one must pass the same
    // 1-to-65535 check as the proxy port.
    if (!smtpPort.isEmpty() && !isPort(smtpPort))
        return void(refuse(QStringLiteral("InVaid SMTP Port number."), ServerTab, m_smtpPortEdit));
    m_preferences.setSmtpPort(smtpPort.isEmpty() ? QStringLiteral("25") : smtpPort);
    // Only the time-out is checked on the Connections tab; the user name and password are stored
    // as typed.
    if (!NumberRules::isNumeric(m_timeOutEdit->text()))
        return void(refuse(QStringLiteral("Invaid Time out Valid."), ConnectionsTab, m_timeOutEdit));

    m_preferences.setTimeOut(m_timeOutEdit->text());
    m_preferences.setHttpUserName(m_userNameEdit->text());
    m_preferences.setHttpPassword(m_passwordEdit->text());
    m_preferences.setConfirmConnection(m_confirmConnectionCheck->isChecked() ? QStringLiteral("1")
                                                                             : QStringLiteral("0"));
    m_preferences.setReporterName(m_reporterNameEdit->text());
    m_preferences.setCompanyName(m_companyNameEdit->text());
    m_preferences.setEmail(m_reporterEmailEdit->text());
    m_preferences.setWebSite(m_reporterWebEdit->text());
    m_preferences.setLogoUrl(m_logoUrlEdit->text());
    const bool top = m_logoTopCheck->isChecked();
    const bool bottom = m_logoBottomCheck->isChecked();
    // With neither box checked, "Bottom" is stored, so the next load() shows Bottom checked.
    m_preferences.setLogoPosition(top && bottom ? QStringLiteral("Top&Bottom")
                                  : top         ? QStringLiteral("Top")
                                                : QStringLiteral("Bottom"));
    m_preferences.setSchedulerEnabled(m_schedulerCheck->isChecked());
    m_preferences.setUpdateEngineData(m_updateEngineDataCheck->isChecked() ? 1 : 0);
    // A failed save has told the user already (and kept the stored password).
    m_preferences.save();
    // Cleared only here, after save(), so a refused OK leaves the flag as it was.
    m_cancelled = false;
    accept();
}

// QDialog calls reject() on Cancel, on Escape and when the window is closed, so each of these
// marks the dialog as cancelled.
void PreferencesDialog::reject()
{
    m_cancelled = true;
    QDialog::reject();
}
