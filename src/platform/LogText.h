#pragma once

#include <QString>

namespace platform {

// The address with its log-in part ("user:password@" or "user@") removed, for a log
// line, an error text or a trace. Takes any form an address may be typed in: with or
// without a scheme, with one, two or no slashes after it, and with "/" or "@" in the
// password. When it cannot tell a log-in part from a path, it removes the doubtful part.
QString withoutLogin(const QString& address);

} // namespace platform
