#pragma once

#include <QString>

// Plain text from HTML pages and fields from delimited texts. Searches ignore letter case.
namespace HtmlText {

// Plain text of an HTML piece: tags removed; P, DL and closing H1 to H5 give an empty line,
// BR a line break, HR a line of 50 "-". Entities are not decoded. Lines after the first
// lose their leading blanks; line breaks come out as CR LF.
QString plainText(const QString& html);
// The n-th (1-based) field of text between delimiter; "" when there is no such field.
QString field(const QString& text, const QString& delimiter, int n);
// CR LF, CR, LF and tabs become blanks; non-breaking spaces are removed.
QString cleanWhitespace(const QString& text);

// From one HTML page: the meta keywords, meta description and title (each set only when
// found; the caller passes them empty) and the visible text (always set). Meta tags are
// recognised with their attributes in any order and either quote. All four are plain text:
// their character references are decoded.
void readMetaTags(const QString& html, QString& keywords, QString& description, QString& title,
                  QString& body);

} // namespace HtmlText
