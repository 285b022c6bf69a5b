#pragma once

#include <QLatin1String>

namespace platform::ui {

// Sets a new control's object name and hands the control back, so that it is made, named
// and kept in one statement. The names are how the tests find the controls.
template <typename T> T* named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

} // namespace platform::ui
