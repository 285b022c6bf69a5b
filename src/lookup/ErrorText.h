#pragma once

#include "platform/AppError.h"

#include <QString>
#include <exception>
#include <new>

namespace lookup {

// The description a trapped error is logged with.
inline QString errorText(const std::exception& e)
{
    if (const auto* appError = dynamic_cast<const platform::AppError*>(&e))
        return appError->description();
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return platform::errorDescription(7);
    return QString::fromLocal8Bit(e.what());
}

} // namespace lookup
