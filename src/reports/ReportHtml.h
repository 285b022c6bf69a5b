#pragma once

#include <QString>

// How outside values enter report markup. Project, address, engine, market, keyword,
// result and signature texts are escaped (HtmlReferences::escape); every attribute value is
// quoted.
namespace ReportHtml {

// The address a signature link may point to: http or https ("http://" added when there is
// no scheme), fully percent-encoded; "" for any other address.
QString webAddress(const QString& address);

// openTag (such as "<a href=" or "<a href =") with the quoted address, the escaped label
// and "</a>"; the escaped label alone when webAddress() refuses the address.
QString webLink(const QString& address, const QString& label,
                const QString& openTag = QStringLiteral("<a href="));

// The e-mail link of a signature: a quoted "mailto:" address showing the address.
QString mailLink(const QString& email);

// An href value for a report file beside the page: the file's real name, percent-encoded
// and escaped (quotes not included).
QString fileHref(const QString& filePath);

} // namespace ReportHtml
