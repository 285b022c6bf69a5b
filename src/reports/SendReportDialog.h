#pragma once

#include "foundation/Preferences.h"
#include "foundation/Project.h"

#include <QDialog>
#include <QStringList>
#include <QTimer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class SmtpSender;

// "Send Report": mails a project's reports by hand. Proposes sender, recipient, subject,
// copies, message and the reports to attach from the settings and the project, checks the
// recipient, sends one mail and shows its outcome. While a mail is on its way the buttons
// are off and the dialog cannot be closed; every send ends (the sender's time-outs), so it
// always comes back. Opened with open() (the main window's Report menu does so for the
// displayed project).
class SendReportDialog : public QDialog
{
    Q_OBJECT

public:
    // The pause between the end of a send and its result box.
    static constexpr int EndDelayMs = 500;

    explicit SendReportDialog(const Project& project, QWidget* parent = nullptr);
    ~SendReportDialog() override;

    bool isSending() const { return m_sending; }
    // The sender of the last send (kept until the next one or the dialog goes).
    SmtpSender* lastSender() const { return m_sender; }
    // The files offered as attachments: the index page, then each ticked report found in the
    // report folder (the ranking details with their detail pages), then one empty element.
    QStringList attachmentList() const;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void load();
    bool isFormValid();
    void sendReport();
    void finishSend();
    void enableButtons(bool on);
    void onSend();
    void onCompleted(int errorCode, const QString& errorDesc);
    void onSendMailError(int errorCode, const QString& errorDesc);

    Project m_project;
    Preferences m_preferences;
    SmtpSender* m_sender = nullptr;
    QString m_errorText;
    QTimer m_endTimer;
    bool m_sending = false;
    bool m_centred = false;

    QLineEdit* m_fromEdit = nullptr;
    QLineEdit* m_recipientEdit = nullptr;
    QLineEdit* m_subjectEdit = nullptr;
    QLineEdit* m_ccEdit = nullptr;
    QPlainTextEdit* m_messageEdit = nullptr;
    QCheckBox* m_engineSummaryCheck = nullptr;
    QCheckBox* m_keywordSummaryCheck = nullptr;
    QCheckBox* m_rankingDetailsCheck = nullptr;
    QCheckBox* m_removeUnrankedCheck = nullptr;
    QRadioButton* m_htmlFormatRadio = nullptr;
    QRadioButton* m_textFormatRadio = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPushButton* m_sendButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
