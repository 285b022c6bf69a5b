/*
 * Builds an outgoing mail as CR LF bytes ready for SMTP DATA. build() wraps the plain body, picks
 * 7bit or quoted-printable for it, and nests it in multipart/alternative with the HTML body, in
 * multipart/mixed with base64 attachments, or in both. It then puts the top-level headers, written
 * through MailHeaders, in front of that entity. The envelope accessors read From, To and CC
 * through the same parsers as the headers, so both name the same addresses. textTransferEncoding()
 * rewraps the body to decide its encoding, and replaceCustomField() uses that same decision for
 * field values; the boundaries, Date and Message-ID all derive from the one `now` passed to
 * build().
 */
#include "reports/MailMessage.h"

#include "foundation/ErrorLog.h"
#include "foundation/QuotedPrintable.h"
#include "foundation/Startup.h"
#include "platform/AppError.h"
#include "platform/NumberRules.h"
#include "platform/TextCodec.h"
#include "platform/TextRules.h"
#include "reports/MailHeaders.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QUrl>

namespace {

// The most characters wrapWord keeps on a line before it adds a break.
constexpr int kWrapWidth = 74;
// Base64 output is cut into lines of this many characters, the MIME limit for base64 lines.
constexpr int kBase64Line = 76;

// An encoded body: the bytes as sent, the charset those bytes are in, and whether they are
// quoted-printable; the Latin-1 default also labels 7bit text.
struct Body
{
    QByteArray bytes;
    QByteArray charset = "iso-8859-1";
    bool quoted = false;
};

// True when every UTF-16 unit is at most 0xFF, so toLatin1() loses nothing; an empty text counts
// as Latin-1, and any surrogate pair makes it false.
bool isLatin1(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

// Text that needs quoted-printable goes out in the charset its characters fit: Latin-1 when
// they all do, else UTF-8, so that the charset parameter always names the bytes sent.
Body quotedPrintable(const QString& text)
{
    Body body;
    body.quoted = true;
    if (isLatin1(text)) {
        body.bytes = QuotedPrintable::encodeBytes(text.toLatin1()).toLatin1();
    } else {
        body.charset = "utf-8";
        body.bytes = QuotedPrintable::encodeBytes(text.toUtf8()).toLatin1();
    }
    return body;
}

// CR LF, a lone CR and a lone LF all become CR LF: SMTP knows no other line end.
QByteArray withCrLf(const QByteArray& text)
{
    QByteArray out;
    // Leaves room for about one added CR per 32 bytes; this is only an estimate, and the array
    // grows past it when needed.
    out.reserve(text.size() + text.size() / 32);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A CR followed by an LF is written once as CR LF and the LF is skipped; "a\r\rb" gives
        // two CR LF pairs.
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// The boundary is the build time to the second plus a fixed suffix; the two suffixes keep the
// alternative and mixed boundaries apart when one is nested in the other.
QByteArray boundary(const QDateTime& now, const char* suffix)
{
    return "----=_NextPart_" + now.toString(QStringLiteral("yyyy_MMdd_HHmmss")).toLatin1() + suffix;
}

// The C locale keeps English day and month names whatever the user's locale is. An offset of -330
// minutes gives hours 5 and minutes 30, so the zone is written as " -0530".
QByteArray dateHeaderValue(const QDateTime& now)
{
    const int offset = now.offsetFromUtc() / 60;
    const int hours = qAbs(offset) / 60;
    const int minutes = qAbs(offset) % 60;
    return QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1() +
           (offset < 0 ? " -" : " +") + QByteArray::number(hours).rightJustified(2, '0') +
           QByteArray::number(minutes).rightJustified(2, '0');
}

// Content-Type with its single parameter on a folded continuation line (CR LF, then a tab).
QByteArray typeHeader(const QByteArray& type, const QByteArray& parameter)
{
    return MailHeaders::headerLine("Content-Type", type + ";\r\n\t" + parameter);
}

// Writes the type header into *headers and returns the body: an opening delimiter, the parts
// separated by CR LF plus a delimiter, and a closing "--bound--". The CR LF before each delimiter
// belongs to the delimiter, so parts need no line end of their own.
QByteArray multipart(const QByteArray& subtype, const QByteArray& bound, const QList<QByteArray>& parts,
                     QByteArray* headers)
{
    *headers = typeHeader("multipart/" + subtype, "boundary=\"" + bound + '"');
    QByteArray body = "--" + bound + "\r\n";
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            body += "\r\n--" + bound + "\r\n";
        body += parts[i];
    }
    body += "\r\n--" + bound + "--\r\n";
    return body;
}

// With charset false the type has no parameter; build() uses this for a 7bit plain part inside a
// mixed message.
QByteArray textPart(const QByteArray& subtype, const Body& body, const QByteArray& encoding, bool charset)
{
    QByteArray out = charset ? typeHeader("text/" + subtype, "charset=\"" + body.charset + '"')
                             : MailHeaders::headerLine("Content-Type", "text/" + subtype);
    out += MailHeaders::headerLine("Content-Transfer-Encoding", encoding);
    return out + "\r\n" + body.bytes;
}

QByteArray filePart(const QString& path, const QByteArray& bytes)
{
    // One database is shared by every call; a function-local static is initialised only once.
    static const QMimeDatabase mimeTypes;
    const QString name = QFileInfo(path).fileName();
    // The type is matched by file extension only, and the contents are never read; an empty name
    // falls back to octet-stream.
    QByteArray type = mimeTypes.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toLatin1();
    if (type.isEmpty())
        type = "application/octet-stream";
    QByteArray parameters = MailHeaders::fileNameParameter("name", name);
    // The report pages are UTF-8; without the charset a reader takes them for US-ASCII or
    // its own default and garbles every other character.
    if (type == "text/html" && platform::isValidUtf8(bytes))
        parameters = "charset=\"utf-8\";\r\n\t" + parameters;
    QByteArray out = typeHeader(type, parameters);
    out += MailHeaders::headerLine("Content-Transfer-Encoding", "base64");
    out += MailHeaders::headerLine("Content-Disposition",
                                   "attachment;\r\n\t" + MailHeaders::fileNameParameter("filename", name));
    out += "\r\n";
    const QByteArray encoded = bytes.toBase64();
    // 200 base64 characters give lines of 76, 76 and 48; no CR LF follows the last line, because
    // multipart() adds it before the next delimiter.
    for (qsizetype i = 0; i < encoded.size(); i += kBase64Line) {
        if (i > 0)
            out += "\r\n";
        out += encoded.mid(i, kBase64Line);
    }
    return out;
}

// The domain part of a Message-ID: the sender's domain when it is a plain host name,
// else "localhost".
QByteArray messageIdDomain(const QString& sender)
{
    // The last '@' is used, and toAce turns an internationalised domain into its ASCII form before
    // the check.
    const qsizetype at = sender.lastIndexOf(u'@');
    if (at >= 0) {
        const QByteArray domain = QUrl::toAce(sender.mid(at + 1)).toLower();
        bool plain =
            !domain.isEmpty() && !domain.startsWith('.') && !domain.endsWith('.') && !domain.contains("..");
        // Any character other than a lowercase letter, a digit, '-' or '.' (such as a leftover
        // '>') makes the domain "localhost".
        for (const char c : domain) {
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
                plain = false;
        }
        if (plain)
            return domain;
    }
    return "localhost";
}

// Unique per message: random bits and the time of building, at the sender's domain.
QByteArray messageId(const QDateTime& now, const QString& sender)
{
    // 64 random bits from the system generator plus the build time in milliseconds, both in hex,
    // before the '@'.
    const quint64 random = QRandomGenerator::system()->generate64();
    return '<' + QByteArray::number(random, 16) + '.' + QByteArray::number(now.toMSecsSinceEpoch(), 16) +
           '@' + messageIdDomain(sender) + '>';
}

} // namespace

void MailMessage::setToRecipient(const QString& v)
{
    // "C:\list.txt" and "\\server\share" without '@' count as paths, while "a\\b@x" holds an '@'
    // and counts as a recipient. A path leaves m_toRecipient and m_totalBytes unchanged.
    const bool pathLike =
        v.contains(QStringLiteral(":\\"), Qt::CaseInsensitive) ||
        (v.contains(QStringLiteral("\\\\"), Qt::CaseInsensitive) && !v.contains(u'@', Qt::CaseInsensitive));
    if (pathLike) {
        m_recipientListFile = v;
        return;
    }
    m_toRecipient = v;
    m_totalBytes = 1;
}

bool MailMessage::isPlainText() const
{
    return m_msgFormat.isEmpty() || m_msgFormat.compare(QStringLiteral("text"), Qt::CaseInsensitive) == 0;
}

QString MailMessage::unsafeHeaderField() const
{
    // The fields are checked in this order and the first one that fails is named: with both From
    // and Subject bad, the result is "From".
    const std::pair<const char*, const QString*> fields[] = {
        {"From", &m_from},       {"To", &m_toRecipient},   {"CC", &m_cc},
        {"Subject", &m_subject}, {"Reply-To", &m_replyTo},
    };
    for (const auto& [name, value] : fields) {
        if (MailHeaders::hasLineBreakOrNul(*value))
            return QString::fromLatin1(name);
    }
    return {};
}

QString MailMessage::textTransferEncoding() const
{
    // The decision uses the wrapped text, the same text build() encodes. An empty body gives 7bit,
    // and so does any result from QuotedPrintable other than "8bit".
    const QString wrapped = wrapWord(m_bodyText);
    if (!wrapped.isEmpty() && QuotedPrintable::transferEncoding(wrapped) == u"8bit")
        return QStringLiteral("Quoted-Printable");
    return QStringLiteral("7bit");
}

QByteArray MailMessage::alternativeBoundary(const QDateTime& now)
{
    // The suffix of the inner multipart/alternative boundary.
    return boundary(now, ".3849423");
}

QByteArray MailMessage::mixedBoundary(const QDateTime& now)
{
    // The suffix of the outer multipart/mixed boundary.
    return boundary(now, ".MIX394928");
}

QByteArray MailMessage::build(const QDateTime& now) const
{
    // The bodies: the text wrapped, then quoted-printable when it holds 8-bit characters.
    const QString wrapped = wrapWord(m_bodyText);
    // Starts as 7bit Latin-1 with quoted false; only the quoted-printable path changes the
    // charset.
    Body text;
    if (textTransferEncoding() == u"Quoted-Printable")
        text = quotedPrintable(wrapped);
    else
        text.bytes = withCrLf(wrapped.toLatin1());
    const QByteArray textEncoding = text.quoted ? "Quoted-Printable" : "7bit";

    // The entity after the message's own headers: its content headers, a blank line, body.
    QByteArray contentHeaders;
    QByteArray content;
    const bool plain = isPlainText();
    // Plain text without attachments and with 7bit gets no content headers at all, so no
    // MIME-Version header either.
    if (plain && !m_attachments) {
        if (text.quoted) {
            contentHeaders = typeHeader("text/plain", "charset=\"" + text.charset + '"') +
                             MailHeaders::headerLine("Content-Transfer-Encoding", textEncoding);
        }
        content = text.bytes;
    } else {
        QByteArray first;
        if (plain) {
            // The charset is named only for a quoted-printable body.
            first = textPart("plain", text, textEncoding, text.quoted);
        } else {
            // An empty HTML body still gives an html part, with no bytes.
            const Body html = m_bodyHtml.isEmpty() ? Body() : quotedPrintable(m_bodyHtml);
            QByteArray altHeaders;
            // The plain part comes before the HTML part; MIME readers show the last alternative
            // they can display.
            const QByteArray alt = multipart("alternative", alternativeBoundary(now),
                                             {textPart("plain", text, textEncoding, true),
                                              textPart("html", html, "quoted-printable", true)},
                                             &altHeaders);
            if (!m_attachments) {
                contentHeaders = altHeaders;
                content = alt;
            } else {
                // With attachments, the whole alternative entity (its headers, a blank line and
                // its body) becomes the first part of the mixed message.
                first = altHeaders + "\r\n" + alt;
            }
        }
        if (m_attachments) {
            // The text or alternative part is always the first part, even when no attachment can
            // be read.
            QList<QByteArray> parts{first};
            for (const QString& element : *m_attachments) {
                const QString path = TextRules::trimBlanks(element);
                // Blank entries and paths that are not regular files are skipped without being
                // logged.
                if (path.isEmpty() || !QFileInfo(path).isFile())
                    continue;
                QFile file(path);
                QByteArray bytes;
                if (file.open(QIODevice::ReadOnly))
                    bytes = file.readAll();
                // This covers both a failed open and a read error; the file is logged and left
                // out, and the message is still built.
                if (!file.isOpen() || file.error() != QFileDevice::NoError) {
                    ErrorLog::write(QStringLiteral("FormatMessage_Error: ") +
                                    platform::errorDescription(platform::err::PathFileAccess) +
                                    QStringLiteral(": ") + path + QStringLiteral("\r\n"));
                    continue;
                }
                parts.append(filePart(path, bytes));
            }
            content = multipart("mixed", mixedBoundary(now), parts, &contentHeaders);
        }
    }

    using MailHeaders::headerLine;
    QByteArray out;
    // One sender, as the envelope names it.
    const MailHeaders::Mailbox sender = MailHeaders::parseSender(m_from);
    // Only the address that parseSender finds is written, as a one-item list; a sender without an
    // address gives no From header.
    const QByteArray from = sender.address.isEmpty() ? QByteArray() : MailHeaders::addressList({sender});
    if (m_requestRead != 0)
        out += headerLine("Disposition-Notification-To", from);
    if (!from.isEmpty())
        out += headerLine("From", from);
    if (!m_replyTo.isEmpty())
        out += headerLine("Reply-To", MailHeaders::addressList(MailHeaders::parseAddressList(m_replyTo)));
    // To is always written, even when the field is empty.
    out += headerLine("To", MailHeaders::addressList(MailHeaders::parseAddressList(m_toRecipient)));
    if (!m_cc.isEmpty())
        out += headerLine("Cc", MailHeaders::addressList(MailHeaders::parseAddressList(m_cc)));
    out += headerLine("Subject", MailHeaders::encodedText(m_subject));
    out += headerLine("Date", dateHeaderValue(now));
    // The Message-ID domain comes from the parsed sender address.
    out += headerLine("Message-ID", messageId(now, envelopeSender()));
    // MIME-Version appears whenever content headers exist, that is whenever the body is not bare
    // 7bit text.
    if (!contentHeaders.isEmpty())
        out += headerLine("MIME-Version", "1.0");
    const startup::Version v = startup::appVersion();
    out += headerLine("X-Mailer", startup::appTitle.toLatin1() + QByteArray::number(v.major) + '.' +
                                      QByteArray::number(v.minor) + '.' + QByteArray::number(v.revision));
    // X-Priority is always written, and reads 0 when no priority was set; the second priority
    // header is written only for 1, 3 and 5.
    out += headerLine("X-Priority", QByteArray::number(m_priority));
    if (m_priority == 1)
        out += headerLine("X-MSMail-Priority", "High");
    else if (m_priority == 3)
        out += headerLine("X-MSMail-Priority", "Normal");
    else if (m_priority == 5)
        out += headerLine("X-MSMail-Priority", "Low");
    out += contentHeaders;
    out += "\r\n";
    out += content;
    // The data must end with a line end so that SMTP's closing "." line starts on its own line.
    if (!out.endsWith("\r\n"))
        out += "\r\n";
    return out;
}

QString MailMessage::envelopeSender() const
{
    return MailHeaders::parseSender(m_from).address;
}

QStringList MailMessage::envelopeRecipients() const
{
    QStringList out;
    // To addresses come first, then CC addresses; duplicates are kept.
    for (const QString& list : {m_toRecipient, m_cc}) {
        for (const MailHeaders::Mailbox& box : MailHeaders::parseAddressList(list))
            out.append(box.address);
    }
    return out;
}

QString MailMessage::wrapWord(const QString& text)
{
    QString result;
    result.reserve(text.size() + text.size() / 32);
    QStringView rest(text);
    while (rest.size() > kWrapWidth) {
        // The first kind of line break found anywhere decides: CR LF, then CR, then LF.
        qsizetype pos = rest.indexOf(u"\r\n");
        qsizetype len = 2;
        if (pos < 0) {
            len = 1;
            pos = rest.indexOf(u'\r');
            if (pos < 0)
                pos = rest.indexOf(u'\n');
        }
        // A break within the first 74 characters ends the line as it stands: it is kept and the
        // scan goes on after it.
        if (pos >= 0 && pos < kWrapWidth) {
            result += rest.left(pos + len);
            rest = rest.mid(pos + len);
            continue;
        }
        qsizetype cut = kWrapWidth;
        // A blank at index 60 gives cut 61, so 61 characters, the blank included, go before the CR
        // LF; without a blank the line is cut hard at 74.
        const qsizetype blank = rest.left(kWrapWidth).lastIndexOf(u' ');
        if (blank >= 0)
            cut = blank + 1;
        result += rest.left(cut);
        result += QStringLiteral("\r\n");
        rest = rest.mid(cut);
    }
    // The remainder, at most 74 characters, is appended unchanged.
    result += rest;
    return result;
}

QString MailMessage::replaceCustomField(const QString& text) const
{
    if (!m_fieldNames || !m_fieldValues)
        return text;
    QString out = text;
    // The encoding is decided once, from the current body text.
    const bool quoted = textTransferEncoding() == u"Quoted-Printable";
    const qsizetype count = qMin(m_fieldNames->size(), m_fieldValues->size());
    for (qsizetype i = 0; i < count; ++i) {
        // An empty name is skipped; replacing "" would insert the value between every character.
        if (m_fieldNames->at(i).isEmpty())
            continue;
        const QString value = quoted ? QuotedPrintable::encode(m_fieldValues->at(i)) : m_fieldValues->at(i);
        // The replacements run in list order, so a value that contains a later name is replaced
        // again by that later value.
        out.replace(m_fieldNames->at(i), value, Qt::CaseInsensitive);
    }
    return out;
}

void MailMessage::numberToSend(const QString& range, qint32& count, qint32& start, qint32& end)
{
    try {
        if (range.compare(QStringLiteral("ALL"), Qt::CaseInsensitive) == 0) {
            count = 0;
            start = 0;
            end = 0;
            return;
        }
        const qsizetype dash = range.indexOf(u'-');
        if (dash < 0) {
            // A number alone sets only the count; start and end keep their values.
            count = NumberRules::toInt32(range);
            return;
        }
        start = NumberRules::toInt32(range.left(dash));
        end = NumberRules::toInt32(range.mid(dash + 1));
        // "3-10" gives start 3, end 10 and count 7; "10-3" gives count 0.
        count = start > end ? 0 : end - start;
    } catch (const platform::AppError& e) {
        ErrorLog::write(QStringLiteral("getNumberToSend_Error: ") + e.description());
    }
}
