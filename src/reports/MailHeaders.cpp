/*
 * Parses address text into Mailbox name and address pairs, and builds mail header bytes.
 * parseAddressList splits a list outside quotes and angle brackets and hands each item to mailbox.
 * parseSender takes its name as a phrase. headerLine folds a "Name: value" line at blanks near 78
 * characters. Non-ASCII text becomes RFC 2047 "B" encoded words in UTF-8. fileNameParameter falls
 * back to the RFC 2231 "utf-8''" percent-encoded form.
 */
#include "reports/MailHeaders.h"

namespace MailHeaders {

namespace {

// The line length that headerLine folds at when a blank allows it.
constexpr int kFoldAt = 78;
// Bytes of UTF-8 per encoded word: "=?utf-8?B?" + base64 of 45 bytes (60) + "?=" stays
// within the 75 characters a word may have.
constexpr int kWordBytes = 45;

// Tab and every character outside 0x20..0x7E count as unprintable, so text containing them is sent
// as encoded words.
bool isPrintableAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

// Example: "\"Doe, J\"" gives Doe, J, and a backslash keeps the character that follows it. A name
// without surrounding quotes comes back only trimmed.
QString unquoted(QString name)
{
    name = name.trimmed();
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"')) {
        QString out;
        const QString inner = name.mid(1, name.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            if (inner[i] == u'\\' && i + 1 < inner.size())
                ++i;
            out += inner[i];
        }
        return out;
    }
    return name;
}

// Where the address starts: the last "<" outside quotes, or -1.
qsizetype addressStart(const QString& item)
{
    // Inside quotes a backslash skips the character after it, so an escaped quote does not end the
    // quoted part.
    bool quoted = false;
    qsizetype open = -1;
    for (qsizetype i = 0; i < item.size(); ++i) {
        const QChar c = item[i];
        if (c == u'\\' && quoted) {
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (c == u'<' && !quoted) {
            open = i;
        }
    }
    return open;
}

// The address between the "<" at open and its ">" (or the end).
QString bracketedAddress(const QString& item, qsizetype open)
{
    qsizetype close = item.indexOf(u'>', open);
    if (close < 0)
        close = item.size();
    return item.mid(open + 1, close - open - 1).trimmed();
}

// A display name as the words of a phrase: quoted parts without their quotes and escapes.
QString phrase(const QString& text)
{
    // Unlike unquoted, this handles quoted parts anywhere in the text and keeps the unquoted
    // words. Example: "\"Doe\" John" gives Doe John.
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"')
            quoted = !quoted;
        else if (quoted && c == u'\\' && i + 1 < text.size())
            out += text[++i];
        else
            out += c;
    }
    return out.trimmed();
}

Mailbox mailbox(const QString& item)
{
    const qsizetype open = addressStart(item);
    // An item without "<" is taken whole as the address, with no name.
    if (open < 0)
        return {QString(), item.trimmed()};
    return {unquoted(item.left(open)), bracketedAddress(item, open)};
}

QByteArray encodedWords(const QString& text)
{
    QByteArray out;
    QByteArray chunk;
    // Each flush closes one encoded word, and words are separated by a single blank.
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += ' ';
        out += "=?utf-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    // Whole characters only: a word never ends inside a character's bytes.
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype len = 1;
        // A surrogate pair is encoded as one character, so its four UTF-8 bytes stay in one word.
        // Example: fifteen 3-byte characters fill the 45 bytes, and the sixteenth starts a new
        // word.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            len = 2;
        const QByteArray bytes = text.mid(i, len).toUtf8();
        if (chunk.size() + bytes.size() > kWordBytes)
            flush();
        chunk += bytes;
        i += len - 1;
    }
    flush();
    return out;
}

QByteArray displayName(const QString& name)
{
    if (!isPrintableAscii(name))
        return encodedWords(name);
    QByteArray out = "\"";
    for (const QChar c : name) {
        if (c == u'"' || c == u'\\')
            out += '\\';
        out += char(c.unicode());
    }
    return out + '"';
}

bool isAttributeChar(unsigned char c)
{
    // These bytes are kept as they are in the percent-encoded file name. Every other byte is
    // written as %XX.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           QByteArrayView("!#$&+-.^_`|~").contains(char(c));
}

} // namespace

QList<Mailbox> parseAddressList(const QString& text)
{
    QList<Mailbox> out;
    QString item;
    bool quoted = false;
    int angle = 0;
    // An item whose parsed address is empty, such as a bare name, is dropped.
    auto take = [&] {
        if (!item.trimmed().isEmpty()) {
            Mailbox box = mailbox(item);
            if (!box.address.isEmpty())
                out.append(box);
        }
        item.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // An escape inside quotes is kept as two characters, so mailbox can remove it later and an
        // escaped quote does not end the quoted part.
        if (quoted && c == u'\\' && i + 1 < text.size()) {
            item += c;
            item += text[++i];
            continue;
        }
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'<')
            ++angle;
        else if (!quoted && c == u'>' && angle > 0)
            --angle;
        else if (!quoted && angle == 0 && (c == u',' || c == u';')) {
            take();
            continue;
        }
        item += c;
    }
    take();
    return out;
}

Mailbox parseSender(const QString& text)
{
    const qsizetype open = addressStart(text);
    // Without "<", the first item of the text read as a list is used, or an empty Mailbox when
    // there is none.
    if (open < 0)
        return parseAddressList(text).value(0);
    return {phrase(text.left(open)), bracketedAddress(text, open)};
}

// Builds readable display text rather than header bytes: the name is quoted and escaped but never
// encoded.
QString mailboxText(const QString& name, const QString& address)
{
    if (name.isEmpty())
        return address;
    QString out = QStringLiteral("\"");
    for (const QChar c : name) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out + QStringLiteral("\" <") + address + u'>';
}

bool hasLineBreakOrNul(const QString& text)
{
    for (const QChar c : text) {
        if (c == u'\r' || c == u'\n' || c.unicode() == 0)
            return true;
    }
    return false;
}

QByteArray headerLine(const QByteArray& name, const QByteArray& value)
{
    QByteArray rest = name + ": " + value;
    QByteArray out;
    const qsizetype minimum = name.size() + 2;
    // Each fold puts CR LF before a blank, and the blank starts the continuation line.
    while (rest.size() > kFoldAt) {
        // Fold before the last blank that keeps the line short, never inside the name.
        qsizetype blank = rest.lastIndexOf(' ', kFoldAt);
        // On the first line the blank has to come after "Name: ", otherwise the first blank past
        // it is used, even if the line runs long. On a later line only a leading blank is found,
        // and the search then starts at 1.
        if (blank <= minimum && out.isEmpty())
            blank = rest.indexOf(' ', minimum + 1);
        else if (blank <= 0)
            blank = rest.indexOf(' ', 1);
        // With no usable blank the rest is left unfolded and may exceed 78 characters.
        if (blank <= 0)
            break;
        out += rest.left(blank) + "\r\n";
        rest = rest.mid(blank);
    }
    return out + rest + "\r\n";
}

QByteArray encodedText(const QString& text)
{
    // Printable ASCII goes out as its Latin-1 bytes. Anything else is encoded.
    return isPrintableAscii(text) ? text.toLatin1() : encodedWords(text);
}

QByteArray addressList(const QList<Mailbox>& mailboxes)
{
    QByteArray out;
    for (const Mailbox& box : mailboxes) {
        if (!out.isEmpty())
            out += ", ";
        // The address is written as raw UTF-8, and only the display name is encoded.
        if (box.name.isEmpty())
            out += box.address.toUtf8();
        else
            out += displayName(box.name) + " <" + box.address.toUtf8() + '>';
    }
    return out;
}

QByteArray fileNameParameter(const QByteArray& parameter, const QString& fileName)
{
    if (isPrintableAscii(fileName) && !fileName.contains(u'"') && !fileName.contains(u'\\'))
        return parameter + "=\"" + fileName.toLatin1() + '"';
    QByteArray out = parameter + "*=utf-8''";
    static const char hex[] = "0123456789ABCDEF";
    for (const char ch : fileName.toUtf8()) {
        const auto c = static_cast<unsigned char>(ch);
        if (isAttributeChar(c)) {
            out += char(c);
        } else {
            out += '%';
            // High nibble first, then low nibble, in upper-case hex.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace MailHeaders
