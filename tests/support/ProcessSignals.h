#pragma once

#include <QtGlobal>

namespace testsupport {

// Whether the process catches the signal: its handler is installed, which the built program
// does once its window has loaded.
bool catchesSignal(qint64 pid, int signal);

} // namespace testsupport
