#pragma once

#include <QString>

// Plain text from HTML, and web addresses taken apart. Searches ignore letter case.
namespace modDSSock {

// Plain text of an HTML piece: tags removed; P, DL and closing H1 to H5 give an empty line,
// BR a line break, HR a line of 50 "-". Entities are not decoded. Lines after the first
// lose their leading blanks; line breaks come out as CR LF.
QString StripHTML(const QString& s);
// The n-th (1-based) field of s between sDelim; "" when there is no such field.
QString ParseString(const QString& s, const QString& sDelim, int n);
// The path after the host, without its leading "/", with its query; "" when none.
QString GetPathFromURL(const QString& sURL);
// Host and folder of an address (no scheme, no trailing "/"): the base for relative links.
QString GetFolderFromURL(const QString& sURL);

} // namespace modDSSock
