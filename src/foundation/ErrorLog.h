#pragma once

#include <QString>
#include <exception>

// The program folder's "Error.log": every trapped error and the run header go here.
namespace ErrorLog {

// Appends message and CR LF, flushed at once. A log that cannot be opened is tried again
// by the next entry. Never throws.
void write(const QString& message);
// Appends label followed by what the trapped error says (platform::describeError).
void write(const QString& label, const std::exception& e);
// Closes the log (the next entry opens it again); for the trim at start and for tests.
void close();
// The log's current path (resolved without regard to letter case).
QString path();

} // namespace ErrorLog
