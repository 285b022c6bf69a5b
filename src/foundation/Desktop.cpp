#include "foundation/Desktop.h"

#include "platform/AppPaths.h"
#include "platform/UiServices.h"

#include <QDir>
#include <QFileInfo>

namespace Desktop {

namespace {

// Whether path lies inside folder once links and ".." are resolved.
bool isInside(const QString& path, const QString& folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    return !root.isEmpty() && !file.isEmpty() && file.startsWith(root + u'/');
}

// Local files come from the program's own folders; an address taken from a result page
// must not open an arbitrary file of the machine.
bool isProgramFile(const QString& path)
{
    return isInside(path, platform::dataRoot()) || isInside(path, platform::installedDataDir());
}

} // namespace

bool open(const QString& target)
{
    platform::setBusyCursor(true);
    const QString text = target.trimmed();
    bool ok;
    if (text.startsWith(u'/') || QFileInfo(text).isAbsolute())
        ok = isProgramFile(text) && platform::openLocalFile(text);
    else
        ok = platform::openWebAddress(text);
    platform::setBusyCursor(false);
    return ok;
}

} // namespace Desktop
