/*
 * Gives the current time, or the fixed time a test set, which one static holds until reset.
 */
#include "platform/Clock.h"

namespace platform {

namespace {
QDateTime& fixedNow()
{
    static QDateTime value;
    return value;
}
} // namespace

QDateTime Clock::now()
{
    // An invalid QDateTime, as after reset(), means no time is pinned.
    return fixedNow().isValid() ? fixedNow() : QDateTime::currentDateTime();
}

void Clock::setNowForTest(const QDateTime& fixed)
{
    fixedNow() = fixed;
}

void Clock::reset()
{
    fixedNow() = QDateTime();
}

} // namespace platform
