#pragma once

#include "foundation/ReportSignature.h"

#include <QList>
#include <QString>

class Project;
class TrackedAddress;

// What the project reports share: the two page frames (head with the information table,
// and foot), the tracked-address list, the signature line and the report date. Every
// value from the project or the signature is escaped; links are quoted.
//
// The open frame is the engine summary's; the boxed frame (a 900-wide table around the
// page) is the keyword summary's and the ranking details'.
class ReportFrame
{
public:
    enum class SignatureForm {
        Paragraph, // in <p> tags
        Bare,
    };

    ReportFrame(const ReportSignature& signature, const Project& project);

    QString openHead() const;
    QString openFoot() const;
    // title is followed by the project name, e.g. "Keyword Summary Report for ".
    QString boxedHead(const QString& title) const;
    QString boxedFoot(SignatureForm form) const;

    // Own addresses first, then competitors, each group in project order; one line each.
    QString addressList() const;
    QString signatureLine(SignatureForm form) const;

    // Whether the logo goes to the top or the bottom of a page: LogoURL is not empty and
    // LogoPosition contains "Top" or "Bottom" (letter case ignored).
    static bool hasTopLogo(const ReportSignature& signature);
    static bool hasBottomLogo(const ReportSignature& signature);
    // Today in the system's long date format.
    static QString reportDate();

private:
    QString createdBy() const;

    ReportSignature m_signature;
    QString m_projectName;
    QList<TrackedAddress> m_addresses;
};
