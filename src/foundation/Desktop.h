#pragma once

#include <QString>

// Opening what the user asked to see outside the program.
namespace Desktop {

// A web address (http or https; "http://" added when there is no scheme) in the browser,
// or an absolute path of a file inside the program folder or the installed data in its
// associated program; the mouse pointer shows busy meanwhile. False when it was refused or could not be
// opened.
bool open(const QString& target);

} // namespace Desktop
