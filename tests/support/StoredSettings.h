#pragma once

#include <QString>

namespace testsupport {

// Writes one user setting under the settings key (created when missing), as the
// preferences dialog would store it.
void setPreference(const QString& name, const QString& value);
// Stores the proxy password protected, as the preferences dialog does.
void setProxyPassword(const QString& password);

} // namespace testsupport
