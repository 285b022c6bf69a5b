#pragma once

#include "foundation/ReportSignature.h"

#include <QString>

class ReportHost;

// The index page "menu.html" of a project's report folder, made from a page template:
// "menutemplate.html" in the program folder (the user's own) when there is one, else the
// installed one, else a built-in page. Placeholders ("[AccountName]", "[DateCreated]",
// "[CompanyName]", "[ReporterName]", "[CompanyURL]", "[ReporterEmail]") are replaced in that
// order, in any letter case and wherever they stand, by escaped values; the logo markers
// "<!--TopLogo-->" and "<!--BottomLogo-->" by the logo when the signature asks for it there.
class ReportIndex
{
public:
    ReportIndex(const ReportSignature& signature, ReportHost& host);

    // False (logged) when the template could not be read or the page not written; the
    // earlier page then stays whole. A page or folder that cannot be written is told as a
    // failed save (platform::reportSaveFailure) unless unattended.
    bool create(const QString& projectName) const;

    // The template's text with every placeholder and marker filled in.
    QString fill(const QString& templateText, const QString& projectName) const;
    // The template file that create() reads: "" for the built-in page.
    static QString templateFile();
    static const QString builtInPage;

private:
    ReportSignature m_signature;
    ReportHost& m_host;
};
