#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// One e-mail as the report mail fills it: addresses, subject, bodies, attachments and
// priority, and the MIME message built from them (CR LF line ends, ready for SMTP DATA).
// The sender (SmtpSender) checks and sends it.
class MailMessage
{
public:
    // The sender as typed: one mailbox (MailHeaders::parseSender), the From header and the
    // envelope sender.
    QString from() const { return m_from; }
    void setFrom(const QString& v) { m_from = v; }
    // A value that looks like a file path (holds ":\", or "\\" and no "@") names a
    // recipient-list file: it is set aside and the recipient stays as it was.
    QString toRecipient() const { return m_toRecipient; }
    void setToRecipient(const QString& v);
    QString recipientListFile() const { return m_recipientListFile; }
    QString cc() const { return m_cc; }
    void setCc(const QString& v) { m_cc = v; }
    QString subject() const { return m_subject; }
    void setSubject(const QString& v) { m_subject = v; }
    QString bodyText() const { return m_bodyText; }
    void setBodyText(const QString& v) { m_bodyText = v; }
    void setBodyHtml(const QString& v) { m_bodyHtml = v; }
    void setReplyTo(const QString& v) { m_replyTo = v; }
    // Not 0: ask for a read notification (Disposition-Notification-To).
    void setRequestRead(int v) { m_requestRead = v; }
    // File paths; nullopt (the start) means no attachments. Elements that do not name an
    // existing file (after trimming blanks) are skipped.
    void setAttachments(const std::optional<QStringList>& v) { m_attachments = v; }
    // A value v with 2v > 1 is kept as 2v - 1 (1, 3, 5 for 1, 2, 3); any other value as 3.
    // Never set, it reads 0.
    int priority() const { return m_priority; }
    void setPriority(int v) { m_priority = 2 * v > 1 ? 2 * v - 1 : 3; }
    // "text": plain text only; anything else: text and HTML. "" reads as "text".
    QString msgFormat() const { return m_msgFormat; }
    void setMsgFormat(const QString& v) { m_msgFormat = v; }
    QString emailToSend() const { return m_emailToSend; }
    void setEmailToSend(const QString& v) { m_emailToSend = v; }
    // 1 once a recipient has been set.
    qint32 totalBytes() const { return m_totalBytes; }

    // Whether the message is plain text ("text" in any letter case, or "").
    bool isPlainText() const;

    // The field whose value holds a CR, LF or NUL (From, To, CC, Subject, Reply-To), or "".
    QString unsafeHeaderField() const;

    // The whole message, built at `now` (Date header, boundaries): bodies wrapped and
    // encoded, headers in order, attachments in base64. An attachment that cannot be read is
    // left out and logged.
    QByteArray build(const QDateTime& now) const;
    // The transfer encoding build() gives the plain-text body: "7bit" or "Quoted-Printable".
    QString textTransferEncoding() const;

    // The envelope: the sender's address ("" when none) and every recipient address of
    // To and CC.
    QString envelopeSender() const;
    QStringList envelopeRecipients() const;

    // Lines of at most 74 characters before their line break: a longer line is broken
    // after its last blank within the first 74 characters (hard after 74 without one). Only
    // CR LF pairs are inserted.
    static QString wrapWord(const QString& text);

    // Replaces each custom field name by the value at the same position (the shorter list
    // decides; quoted-printable values when the body is; letter case ignored). Without
    // custom fields the text comes back as it is.
    QString replaceCustomField(const QString& text) const;
    void setCustomFields(const std::optional<QStringList>& names, const std::optional<QStringList>& values)
    {
        m_fieldNames = names;
        m_fieldValues = values;
    }

    // A range text: "ALL" gives 0, 0, 0; "a-b" start a, end b, count b - a (0 when a > b);
    // a number alone gives the count. A text that does not read is logged and leaves the
    // rest as it was.
    static void numberToSend(const QString& range, qint32& count, qint32& start, qint32& end);

    // The MIME boundaries of a message built at `now`.
    static QByteArray alternativeBoundary(const QDateTime& now);
    static QByteArray mixedBoundary(const QDateTime& now);

private:
    QString m_from;
    QString m_toRecipient;
    QString m_recipientListFile;
    QString m_cc;
    QString m_subject;
    QString m_bodyText;
    QString m_bodyHtml;
    QString m_replyTo;
    int m_requestRead = 0;
    std::optional<QStringList> m_attachments;
    int m_priority = 0;
    QString m_msgFormat;
    QString m_emailToSend;
    qint32 m_totalBytes = 0;
    std::optional<QStringList> m_fieldNames;
    std::optional<QStringList> m_fieldValues;
};
