/*
 * Runs the modal dialog that mails a project's reports by hand. The constructor builds the form
 * and fills it from the saved preferences and the project. Send checks the recipient and sender,
 * builds a fresh SmtpSender from the form and the preference transport, and starts it. While
 * m_sending is set, the buttons are off, the busy cursor shows, and Cancel and closing are
 * refused. The sender's completed signal starts a single-shot timer whose timeout runs finishSend,
 * which restores the form and shows either the error kept from either signal or the success
 * message.
 */
#include "reports/SendReportDialog.h"

#include "foundation/AddressChecks.h"
#include "foundation/ErrorLog.h"
#include "foundation/WindowPlacement.h"
#include "platform/AppError.h"
#include "platform/UiServices.h"
#include "platform/ui/Named.h"
#include "reports/MailHeaders.h"
#include "reports/ReportMail.h"
#include "reports/SmtpSender.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

using platform::ui::named;

namespace {

const QString kTitle = QStringLiteral("Send Report");

QLabel* label(const QString& text, const char* name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

SendReportDialog::SendReportDialog(const Project& project, QWidget* parent)
    : QDialog(parent), m_project(project)
{
    setWindowTitle(kTitle);
    setModal(true);
    build();
    // Single-shot, so each completed signal leads to one finishSend after EndDelayMs.
    m_endTimer.setSingleShot(true);
    m_endTimer.setInterval(EndDelayMs);
    connect(&m_endTimer, &QTimer::timeout, this, [this] {
        m_endTimer.stop();
        finishSend();
    });
    // load() must come after build(), because it writes into the widgets that build() creates.
    load();
}

SendReportDialog::~SendReportDialog()
{
    // A dialog destroyed mid-send never reaches finishSend, so the busy cursor is turned off here
    // instead.
    if (m_sending)
        platform::setBusyCursor(false);
}

void SendReportDialog::build()
{
    auto* fields = new QGridLayout;
    m_fromEdit = named(new QLineEdit(this), "fromEdit");
    m_recipientEdit = named(new QLineEdit(this), "recipientEdit");
    m_subjectEdit = named(new QLineEdit(this), "subjectEdit");
    m_ccEdit = named(new QLineEdit(this), "ccEdit");
    fields->addWidget(label(QStringLiteral("From:"), "fromLabel", this), 0, 0);
    fields->addWidget(m_fromEdit, 0, 1);
    fields->addWidget(label(QStringLiteral("Send  to:"), "recipientLabel", this), 1, 0);
    fields->addWidget(m_recipientEdit, 1, 1);
    fields->addWidget(label(QStringLiteral("Subject:"), "subjectLabel", this), 2, 0);
    fields->addWidget(m_subjectEdit, 2, 1);
    fields->addWidget(label(QStringLiteral("CC:"), "ccLabel", this), 3, 0);
    fields->addWidget(m_ccEdit, 3, 1);

    m_messageEdit = named(new QPlainTextEdit(this), "messageEdit");
    m_messageEdit->setTabChangesFocus(true);
    m_messageEdit->setMinimumHeight(90);

    auto* reports = new QGridLayout;
    m_engineSummaryCheck =
        named(new QCheckBox(QStringLiteral("Engine->Keyword summary report"), this), "engineSummaryCheck");
    m_keywordSummaryCheck =
        named(new QCheckBox(QStringLiteral("Keyword summary report"), this), "keywordSummaryCheck");
    m_rankingDetailsCheck =
        named(new QCheckBox(QStringLiteral("Ranking details report"), this), "rankingDetailsCheck");
    m_removeUnrankedCheck =
        named(new QCheckBox(QStringLiteral("Do not include non-ranking keywords in the report"), this),
              "removeUnrankedCheck");
    reports->addWidget(label(QStringLiteral("Select the reports you want to send"), "reportTypeLabel", this),
                       0, 0, 1, 2);
    reports->addWidget(m_engineSummaryCheck, 1, 0);
    reports->addWidget(m_keywordSummaryCheck, 1, 1);
    reports->addWidget(m_rankingDetailsCheck, 2, 0);
    reports->addWidget(m_removeUnrankedCheck, 3, 0, 1, 2);

    auto* format = new QHBoxLayout;
    m_htmlFormatRadio = named(new QRadioButton(QStringLiteral("HTML"), this), "htmlFormatRadio");
    m_textFormatRadio = named(new QRadioButton(QStringLiteral("Text"), this), "textFormatRadio");
    format->addWidget(label(QStringLiteral("Email Report Format:"), "formatLabel", this));
    format->addWidget(m_htmlFormatRadio);
    format->addWidget(m_textFormatRadio);
    format->addStretch();
    reports->addLayout(format, 4, 0, 1, 2);

    m_statusLabel = named(new QLabel(this), "statusLabel");
    // Sized to the longest status text, so the button row does not shift when sending starts.
    m_statusLabel->setMinimumWidth(m_statusLabel->fontMetrics().horizontalAdvance(
        QStringLiteral("The program is sending email, please wait...")));
    auto* buttonBox = new QDialogButtonBox(this);
    m_sendButton =
        named(buttonBox->addButton(QStringLiteral("&Send"), QDialogButtonBox::AcceptRole), "sendButton");
    m_cancelButton =
        named(buttonBox->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole), "cancelButton");
    m_sendButton->setDefault(true);
    // Send goes through onSend, not accept(), so the dialog closes with Accepted only from
    // finishSend after a successful mail.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &SendReportDialog::onSend);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &SendReportDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_statusLabel, 1);
    buttons->addWidget(buttonBox);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(m_messageEdit, 1);
    layout->addLayout(reports);
    layout->addLayout(buttons);
    resize(qMax(sizeHint().width(), 520), sizeHint().height());
}

void SendReportDialog::load()
{
    m_preferences.load();
    // The same sender text the automatic mail uses: the quoted name with the address, or the
    // address alone.
    m_fromEdit->setText(ReportMail::sender(m_preferences.reporterName(), m_preferences.email()));
    m_recipientEdit->setText(m_project.reportTo());
    m_subjectEdit->setText(m_project.subject());
    m_ccEdit->setText(m_project.cc());
    m_messageEdit->setPlainText(
        QStringLiteral("Your Orvanta reports have been attached. Please save all the attachment files ") +
        QStringLiteral(
            " in to a directory, and view your reports by opening the report menu file menu.html with "
            "your web browser."));
    m_engineSummaryCheck->setChecked(m_project.engineSummaryReport());
    m_keywordSummaryCheck->setChecked(m_project.keywordSummaryReport());
    // The project stores this choice as text; only the exact "True" checks the box.
    m_rankingDetailsCheck->setChecked(m_project.rankingDetailReport() == u"True");
    m_removeUnrankedCheck->setChecked(m_project.excludeUnranked());
}

void SendReportDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred only on the first show, so a later show keeps the place the user moved it to.
    if (m_centred)
        return;
    m_centred = true;
    // The offset is added to the screen's available top-left, so centring also works on a screen
    // that does not start at the origin.
    if (const QScreen* s = screen())
        move(s->availableGeometry().topLeft() +
             WindowPlacement::centered(frameGeometry().size(), s->availableSize()));
}

QStringList SendReportDialog::attachmentList() const
{
    return ReportMail::attachments(m_project.name(), m_engineSummaryCheck->isChecked(),
                                   m_keywordSummaryCheck->isChecked(), m_rankingDetailsCheck->isChecked());
}

void SendReportDialog::onSend()
{
    // A second click while a mail is on its way is ignored.
    if (!m_sending && isFormValid())
        sendReport();
}

bool SendReportDialog::isFormValid()
{
    try {
        // Shows the message, moves focus to the field at fault and makes isFormValid return false.
        const auto refuse = [](QLineEdit* edit) {
            platform::showMessage(QStringLiteral("Please enter a valid email address."),
                                  platform::mb::Information, QStringLiteral("Account"));
            edit->setFocus();
            return false;
        };
        // The recipient is checked before the sender, so only the first bad field is reported.
        if (!AddressChecks::isValidEmail(m_recipientEdit->text()))
            return refuse(m_recipientEdit);
        // A sender without an address would go out as a name that the server takes for one.
        if (!MailHeaders::parseSender(m_fromEdit->text()).address.contains(u'@'))
            return refuse(m_fromEdit);
        return true;
    } catch (const platform::AppError& e) {
        ErrorLog::write(QStringLiteral("frmSendReport_ValidForm error: ") + e.description());
        return false;
    }
}

void SendReportDialog::sendReport()
{
    try {
        m_errorText.clear();
        // Each send gets a new SmtpSender, so nothing from a failed attempt carries over; the old
        // one is released through deleteLater.
        if (m_sender)
            m_sender->deleteLater();
        m_sender = new SmtpSender(this);
        connect(m_sender, &SmtpSender::completed, this, &SendReportDialog::onCompleted);
        connect(m_sender, &SmtpSender::sendMailError, this, &SendReportDialog::onSendMailError);
        MailMessage& mail = m_sender->message();
        mail.setToRecipient(m_recipientEdit->text());
        mail.setCc(m_ccEdit->text());
        const QString subject = m_subjectEdit->text().trimmed();
        // A blank or all-space subject becomes "Orvanta Report for <project>".
        mail.setSubject(subject.isEmpty() ? QStringLiteral("Orvanta Report for ") + m_project.name()
                                          : subject);
        mail.setMsgFormat(QStringLiteral("text"));
        mail.setBodyText(m_messageEdit->toPlainText());
        mail.setEmailToSend(m_recipientEdit->text());
        mail.setPriority(1);
        // Attachments follow the check boxes at the moment of sending, not the project's saved
        // choices.
        mail.setAttachments(attachmentList());
        // The transport uses the preferences read in load(); they are not read again here.
        ReportMail::setTransport(*m_sender, m_preferences);
        // From is the field's text as typed; isFormValid has already checked that it holds an
        // address.
        mail.setFrom(m_fromEdit->text());

        // The busy state is set before sendMail(), so a completed signal raised during that call
        // still finds m_sending set for finishSend to clear.
        platform::setBusyCursor(true);
        m_statusLabel->setText(QStringLiteral("The program is sending email, please wait..."));
        enableButtons(false);
        m_sending = true;
        m_sender->sendMail();
    } catch (const platform::AppError& e) {
        ErrorLog::write(QStringLiteral("frmSendReport_SentReport Error: ") + e.description());
    }
}

void SendReportDialog::onCompleted(int errorCode, const QString& errorDesc)
{
    if (errorCode != 0)
        m_errorText = errorDesc;
    // finishSend runs after EndDelayMs instead of inside the sender's own signal.
    m_endTimer.start();
}

void SendReportDialog::onSendMailError(int errorCode, const QString& errorDesc)
{
    if (errorCode != 0)
        m_errorText = errorDesc;
}

void SendReportDialog::finishSend()
{
    m_statusLabel->clear();
    platform::setBusyCursor(false);
    enableButtons(true);
    // Cleared before the reject() below, because reject() is refused while m_sending is set.
    m_sending = false;
    // Any error text from either signal turns the end into a question: Yes closes the dialog
    // through reject(), and No leaves the form open for another try.
    if (!m_errorText.isEmpty()) {
        const int answer = platform::showMessage(
            QStringLiteral("Error: ") + m_errorText + u'\n' +
                QStringLiteral("Report can not been sent. Do you want to close 'Send Report' screen?"),
            platform::mb::Question | platform::mb::YesNo, kTitle);
        if (answer == platform::mb::AnswerYes)
            reject();
        return;
    }
    platform::showMessage(QStringLiteral("Report has been sent successfully."), platform::mb::OkOnly, kTitle);
    // Reached only after success, so the caller gets QDialog::Accepted only for a mail that was
    // sent.
    accept();
}

void SendReportDialog::enableButtons(bool on)
{
    m_sendButton->setEnabled(on);
    m_cancelButton->setEnabled(on);
}

void SendReportDialog::reject()
{
    // A mail on its way keeps the dialog open until its result has been shown.
    if (m_sending)
        return;
    QDialog::reject();
}

void SendReportDialog::closeEvent(QCloseEvent* event)
{
    // The window's close button is refused during a send in the same way as Cancel.
    if (m_sending) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
