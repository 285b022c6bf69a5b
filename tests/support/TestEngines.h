#pragma once

#include <QString>

namespace testsupport {

// Engine names of the test engine definitions (engines.template.dat, which documents the
// page shape each engine expects from the fake search engine).
namespace engines {
inline const QString Get = QStringLiteral("Local GET");
inline const QString Post = QStringLiteral("Local POST");
inline const QString Off = QStringLiteral("Local Off");       // switched off in the settings store
inline const QString Shared = QStringLiteral("Local Shared"); // listed in both markets
inline const QString Suggest = QStringLiteral("Local Suggest");
} // namespace engines

// Writes the test engine definitions, with the fake search engine's port filled in, to
// startup::engineDataFile and switches "Local Off" off. Call it inside a TestEnv.
// Returns the file's path. (The next-page rules drop every ":80" from an address, so a
// port that starts with 80 does not survive a next page; port 0 never gives one.)
QString writeTestEngineFile(quint16 port);

} // namespace testsupport
