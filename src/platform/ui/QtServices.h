#pragma once

namespace platform::ui {

// Installs the Qt Widgets implementations of the user-facing services.
void installQtServices();

} // namespace platform::ui
