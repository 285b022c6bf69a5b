// The project file: whatever loads, saved and loaded again, gives the same fields.
#include "FuzzEnv.h"
#include "foundation/Project.h"
#include "foundation/ProjectFiles.h"
#include "platform/AppError.h"
#include "platform/IniFile.h"

namespace {

// Flattens a project into strings so that two loads compare with one equality. Dates become ISO
// text and flags and numbers become decimals. Each address becomes its URL plus "|c" for a
// competitor or "|n" otherwise, and engines follow.
QStringList fields(const Project& p)
{
    QStringList out{p.lastLookup().toString(Qt::ISODate),
                    p.startDate().toString(Qt::ISODate),
                    p.nextLookup().toString(Qt::ISODate),
                    QString::number(p.schedulerEnabled()),
                    QString::number(p.frequency()),
                    QString::number(p.sendReport()),
                    QString::number(p.reportFormat()),
                    QString::number(p.linksLimit()),
                    p.reportTo(),
                    p.subject(),
                    p.cc(),
                    QString::number(p.engineSummaryReport()),
                    QString::number(p.keywordSummaryReport()),
                    p.rankingDetailReport(),
                    QString::number(p.excludeUnranked())};
    if (p.addresses()) {
        for (const TrackedAddress& u : *p.addresses())
            out << u.url() + (u.isCompetitor() ? "|c" : "|n");
    }
    // The "--" line keeps the border between the address part and the engine part fixed, so an
    // entry cannot shift from one list to the other unnoticed.
    out << QStringLiteral("--");
    if (p.engines())
        out << *p.engines();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzEnv();
    const QString file = ProjectFiles::settingsFile(QStringLiteral("Fuzz"));
    forgetDamagedFiles(ProjectFiles::folder(QStringLiteral("Fuzz")));
    testsupport::TestEnv::writeFile(file, fuzzBytes(data, size));
    // Clears the INI cache so that load() reads the bytes just written rather than a copy left
    // from an earlier run.
    platform::IniFile::clearCache();
    Project p;
    p.setName(QStringLiteral("Fuzz"));
    try {
        p.load();
    } catch (const platform::AppError&) {
        return 0; // a value out of range refuses the file: nothing to compare
    }
    // Null lists are replaced by empty ones before the save. fields() prints nothing for either,
    // so the comparison does not depend on which of the two the reload yields.
    if (!p.addresses())
        p.setAddresses(Project::AddressList());
    if (!p.engines())
        p.setEngines(QStringList());
    FUZZ_CHECK(p.save());
    Project again;
    again.setName(QStringLiteral("Fuzz"));
    again.load();
    // The reloaded project must match field by field, with addresses and engines in the same
    // order.
    FUZZ_CHECK(fields(again) == fields(p));
    return 0;
}
