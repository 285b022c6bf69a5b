/*
 * Reads and writes whole text files and opens the program's file dialogs. read decodes the bytes
 * with platform::decodeText. save encodes with platform::encodeText and passes the bytes to
 * saveEncoded, which writes them through platform::writeFileAtomically and reports a failure
 * through platform::reportSaveFailure. Each path that sets the busy cursor clears it again before
 * returning. Both dialog functions fill a platform::FileDialogRequest and run it through the UI
 * file dialog service.
 */
#include "foundation/TextFiles.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/SaveFailures.h"
#include "platform/TextCodec.h"
#include "platform/UiServices.h"

#include <QFile>
#include <QFileInfo>

namespace TextFiles {

QString read(const QString& fileName)
{
    const QFileInfo info(fileName);
    // A folder, a missing path or an empty name gives "" with no message; only a failed open is
    // shown to the user.
    if (fileName.isEmpty() || !info.isFile())
        return {};
    platform::setBusyCursor(true);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        platform::setBusyCursor(false);
        platform::showMessage(file.errorString(), platform::mb::Exclamation, QStringLiteral("Open File"));
        return {};
    }
    const QString contents = platform::decodeText(file.readAll());
    platform::setBusyCursor(false);
    return contents;
}

bool save(const QString& fileName, const QString& text)
{
    if (fileName.isEmpty())
        return false;
    // Checking the name here skips the encoding work for a name saveEncoded would refuse anyway.
    return saveEncoded(fileName, platform::encodeText(text));
}

bool saveEncoded(const QString& fileName, const QByteArray& text)
{
    if (fileName.isEmpty())
        return false;
    platform::setBusyCursor(true);
    QString error;
    // The final CR LF is written after the text, not joined to a copy of it.
    const bool ok = platform::writeFileAtomically(fileName, {text, "\r\n"}, &error);
    platform::setBusyCursor(false);
    if (!ok)
        platform::reportSaveFailure(fileName, error);
    return ok;
}

QString chooseFile(int mode, const QString& filter, const QString& fileName, int* filterIndex)
{
    if (mode != 0 && mode != 1)
        return {};
    platform::FileDialogRequest request;
    request.save = mode == 1;
    request.filter = filter;
    request.fileName = request.save ? fileName : QString();
    request.initialDir = platform::dataRoot();
    // A null pointer or an index of 0 or below starts at the first filter: 3 starts at 3, while -1
    // starts at 1.
    request.filterIndex = (filterIndex && *filterIndex > 0) ? *filterIndex : 1;
    const QString chosen = platform::ui::fileDialog().getFileName(request);
    // The index is read back only after a save that chose a path, so a cancel leaves the caller's
    // index as it was.
    if (request.save && filterIndex && !chosen.isEmpty())
        *filterIndex = request.filterIndex;
    return chosen;
}

QString chooseFileAnywhere(bool saveDialog, const QString& filter, const QString& fileName, int* filterIndex)
{
    platform::FileDialogRequest request;
    request.save = saveDialog;
    request.filter = filter;
    request.fileName = saveDialog ? fileName : QString();
    // The caller's index is not used as a start here, and no initial folder is set.
    request.filterIndex = 1;
    const QString chosen = platform::ui::fileDialog().getFileName(request);
    if (saveDialog && filterIndex && !chosen.isEmpty())
        *filterIndex = request.filterIndex;
    return chosen;
}

} // namespace TextFiles
