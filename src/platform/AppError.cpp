/*
 * Maps run-time error numbers to fixed descriptions and turns any caught exception into the text a
 * log line or message shows. An AppError's own description always wins over generic exception
 * text.
 */
#include "platform/AppError.h"

#include <QHash>

namespace platform {

QString errorDescription(int number)
{
    // Built once, on the first call, and shared by every later call; C++ makes that first
    // initialisation happen only once even across threads.
    static const QHash<int, QString> table = {
        {3, QStringLiteral("Return without GoSub")},
        {5, QStringLiteral("Invalid procedure call or argument")},
        {6, QStringLiteral("Overflow")},
        {7, QStringLiteral("Out of memory")},
        {9, QStringLiteral("Subscript out of range")},
        {11, QStringLiteral("Division by zero")},
        {13, QStringLiteral("Type mismatch")},
        {52, QStringLiteral("Bad file name or number")},
        {53, QStringLiteral("File not found")},
        {54, QStringLiteral("Bad file mode")},
        {55, QStringLiteral("File already open")},
        {57, QStringLiteral("Device I/O error")},
        {58, QStringLiteral("File already exists")},
        {61, QStringLiteral("Disk full")},
        {62, QStringLiteral("Input past end of file")},
        {70, QStringLiteral("Permission denied")},
        {75, QStringLiteral("Path/File access error")},
        {76, QStringLiteral("Path not found")},
        {91, QStringLiteral("Object variable or With block variable not set")},
        {380, QStringLiteral("Invalid property value")},
        {457, QStringLiteral("This key is already associated with an element of this collection")},
    };
    const auto it = table.constFind(number);
    // Any number not in the table, such as 0 or a negative one, gets the generic
    // application-defined text, never an empty string.
    return it != table.constEnd() ? *it : QStringLiteral("Application-defined or object-defined error");
}

QString describeError(const std::exception& e)
{
    // The cast also accepts classes derived from AppError; anything else, such as std::bad_alloc,
    // logs the description of error 5, whatever its what() says.
    if (const auto* appError = dynamic_cast<const AppError*>(&e))
        return appError->description();
    return errorDescription(err::InvalidCall);
}

QString errorMessage(const std::exception& e)
{
    if (const auto* appError = dynamic_cast<const AppError*>(&e))
        return appError->description();
    // what() is read as local 8-bit text; for an AppError it would only say "AppError", which is
    // why the cast comes first.
    return QString::fromLocal8Bit(e.what());
}

} // namespace platform
