#pragma once

#include <QString>
#include <exception>

namespace platform {

// The stable description of a run-time error number, e.g. 13 -> "Type mismatch".
QString errorDescription(int number);

// A trapped run-time error: procedures that trap their errors catch this and log
// their label followed by description().
class AppError : public std::exception
{
public:
    explicit AppError(int number, QString description = {})
        : m_number(number), m_description(description.isEmpty() ? errorDescription(number) : description)
    {
    }
    int number() const { return m_number; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return "AppError"; }

private:
    int m_number;
    QString m_description;
};

// What a trapped error's log line says: an AppError's description; for any other exception
// the description of an invalid procedure call, as such a failure always logged.
QString describeError(const std::exception& e);
// An AppError's description; for any other exception its own message.
QString errorMessage(const std::exception& e);

namespace err {
constexpr int InvalidCall = 5;
constexpr int Overflow = 6;
constexpr int SubscriptOutOfRange = 9;
constexpr int TypeMismatch = 13;
constexpr int BadFileName = 52;
constexpr int FileNotFound = 53;
constexpr int DeviceIo = 57;
constexpr int PermissionDenied = 70;
constexpr int PathFileAccess = 75;
constexpr int PathNotFound = 76;
constexpr int ObjectNotSet = 91;
constexpr int InvalidPropertyValue = 380;
constexpr int DuplicateKey = 457;
} // namespace err

} // namespace platform
