#include "foundation/Desktop.h"

#include "platform/UiServices.h"

#include <QFileInfo>

namespace Desktop {

bool open(const QString& target)
{
    platform::setBusyCursor(true);
    const QString text = target.trimmed();
    bool ok;
    if (text.startsWith(u'/') || QFileInfo(text).isAbsolute())
        ok = platform::openLocalFile(text);
    else
        ok = platform::openWebAddress(text);
    platform::setBusyCursor(false);
    return ok;
}

} // namespace Desktop
