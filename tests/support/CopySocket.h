#pragma once

#include <QString>

namespace testsupport {

// Whether a running copy of the program answers on the folder's socket (a bare connection
// asks it nothing).
bool copyAnswers(const QString& folder);
// How many connections the folder's running copy holds open now: later starts asking it,
// or waiting on it while it closes.
int connectionsToCopy(const QString& folder);

} // namespace testsupport
