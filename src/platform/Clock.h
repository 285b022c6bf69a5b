#pragma once

#include <QDateTime>

namespace platform {

// "Now" for the whole program; tests pin it.
class Clock
{
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    static void setNowForTest(const QDateTime& fixed);
    static void reset();
};

} // namespace platform
