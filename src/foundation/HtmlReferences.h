#pragma once

#include <QString>
#include <QStringView>

// Character references of HTML texts. A text taken from a page is decoded once, where it is
// taken, and is plain text from then on; a page we write escapes what it inserts once.
namespace HtmlReferences {

// The characters the references of text stand for, as a browser reads them: named references
// with their ";" (every HTML 4 name and "apos"; letter case counts), decimal "&#233;" and hex
// "&#xE9;" ones (";" optional). A numeric reference to 0, a surrogate or past U+10FFFF gives
// U+FFFD, and 128 to 159 give what Windows-1252 has there. Unknown names and a lone "&" stay
// as written. What a reference gives is never read again: "&amp;lt;" gives "&lt;".
QString decode(QStringView text);
// The same for a text of one line, such as a title: a tab, line break or form feed that a
// reference gives is white space there and becomes a blank.
QString decodeInLine(QStringView text);

// text for HTML markup: & < > " and ' become references, so it can stand in element text and
// in a quoted attribute alike.
QString escape(QStringView text);

} // namespace HtmlReferences
