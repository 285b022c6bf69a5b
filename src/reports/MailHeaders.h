#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Header values of an outgoing mail: address lists as users type them, texts that may hold
// any character, and file names. Everything written here is plain 7-bit header text that
// no value can break out of.
namespace MailHeaders {

struct Mailbox
{
    QString name;    // display name, "" when none
    QString address; // the address itself
};

// The mailboxes of a list typed as "a@x, b@y; Name<c@z>, \"Doe, J\" <d@w>": split at "," and
// ";" outside quotes and angle brackets; empty items are dropped.
QList<Mailbox> parseAddressList(const QString& text);

// The one mailbox of a sender field: with an address in angle brackets (the last "<"
// outside quotes), everything before it is the display name, quoted parts without their
// quotes, so that "Smith, \"Jo\" <me@x>" is the name "Smith, Jo" and the address "me@x";
// without one, the first mailbox of the text read as a list.
Mailbox parseSender(const QString& text);

// A mailbox as typed in an address field, read back by parseAddressList() as this name
// and address: "\"Name\" <address>" with quotes and backslashes of the name escaped, or
// the address alone when there is no name.
QString mailboxText(const QString& name, const QString& address);

// Whether the text holds a CR, an LF or a NUL (which would end or split a header line).
bool hasLineBreakOrNul(const QString& text);

// "Name: value" with CR LF, folded at blanks so that lines stay short.
QByteArray headerLine(const QByteArray& name, const QByteArray& value);
// A text header value: as it stands when it is printable ASCII, else RFC 2047 words (UTF-8).
QByteArray encodedText(const QString& text);
// An address list header value: "\"Name\" <address>" or "address", joined by ", ".
QByteArray addressList(const QList<Mailbox>& mailboxes);
// One parameter of a content header (name, filename) for a file name: a quoted string when
// the name is plain printable ASCII without quotes or backslashes, else its RFC 2231 form.
QByteArray fileNameParameter(const QByteArray& parameter, const QString& fileName);

} // namespace MailHeaders
