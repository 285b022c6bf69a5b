#include "mainwindow/AppIcon.h"

// The resource lives in a static library: nothing references its initialiser, so the
// linker would drop it unless it is pulled in by name.
static void initResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(mainwindow);
        return true;
    }();
    Q_UNUSED(done);
}

namespace appicon {

QIcon icon()
{
    initResources();
    QIcon result;
    result.addFile(QStringLiteral(":/icons/zenthal-orvanta-48.png"), QSize(48, 48));
    result.addFile(QStringLiteral(":/icons/zenthal-orvanta-256.png"), QSize(256, 256));
    return result;
}

QPixmap pixmap(int size)
{
    return icon().pixmap(QSize(size, size));
}

} // namespace appicon
