#pragma once

#include <QString>

// The HTML fragment of a keyword's results (reports/<project>/<engine>_<keyword_>.html),
// which the project's reports take in whole. Each function appends one part to out; every
// text from outside is escaped once.
namespace ResultFragment {

// The heading of the keyword's results on an engine: once, before the first page.
void appendKeywordHeading(QString& out, const QString& engineName, const QString& keyword);
// The heading of one page, linking its page file by name, and the start of its item list.
void appendPageHeading(QString& out, int page, const QString& pageFileName);
// The note on a tracked address found: written before its item.
void appendMatch(QString& out, int position, int page, const QString& matched);
// One item: linked when its address is a web address, else only shown.
void appendItem(QString& out, const QString& title, const QString& address);
// The end of the page's item list.
void appendPageEnd(QString& out);

} // namespace ResultFragment
