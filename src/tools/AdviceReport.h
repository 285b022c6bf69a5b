#pragma once

#include <QString>

class PageAnalysis;

// The page optimizer's HTML advice report: its text and where it is written. Every piece
// that comes from the page, the address or the settings is HTML-escaped (attribute values
// quoted) by HtmlReferences::escape, so a page cannot put markup of its own into the report.
namespace AdviceReport {

// The whole report (without the line end the file gets).
QString text(const PageAnalysis& analysis);

// The report folder: "Optimizer" in the program folder.
QString folder();
// The report file for an address (as the report names it): for a web address the host,
// "_" and its path with "/", "?" and "=" made "_" and ".html"/".htm" removed; for a local
// file its own name; then ".html". The name is made safe as one path component, so it
// stays inside folder; "opimtizer.html" when no name can be formed.
QString filePath(const QString& address, const QString& folder);

} // namespace AdviceReport
