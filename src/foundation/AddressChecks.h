#pragma once

#include <QString>

// The checks that domain names, e-mail addresses and host addresses typed by the user pass.
namespace AddressChecks {

// Holds a ".", no "..", and at least two characters after its last ".".
bool isValidDomain(const QString& text);
// An "@" at position 3 or later, a "." at least two characters after it, and none of
// "..", "@@", "\", "%" and "/".
bool isValidEmail(const QString& text);
// Whether the trimmed text is four numbers from 0 to 255 joined by ".".
bool isDottedAddress(const QString& text);

} // namespace AddressChecks
