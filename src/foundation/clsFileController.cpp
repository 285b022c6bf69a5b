/*
 * Reads, writes and chooses files for this class's callers. openTextFile and saveTextFile set the
 * busy cursor for the disk work and clear it again on each path before returning. They decode or
 * encode through the platform text codec and show failures in a message box. GetFileName and
 * GetFileNameX fill a platform::FileDialogRequest, run the UI file dialog service, and return ""
 * on cancel.
 */
#include "foundation/clsFileController.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"
#include "platform/UiServices.h"

#include <QFile>
#include <QFileInfo>

QString clsFileController::openTextFile(const QString& sFileName)
{
    const QFileInfo info(sFileName);
    // Hidden files are refused like missing ones, without any message.
    if (sFileName.isEmpty() || !info.isFile() || info.isHidden())
        return {};
    platform::SetBusyCursor(true);
    QFile file(sFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        platform::SetBusyCursor(false);
        platform::MsgBox(file.errorString(), platform::mb::Exclamation, QStringLiteral("Open File"));
        return {};
    }
    const QString text = platform::decodeText(file.readAll());
    platform::SetBusyCursor(false);
    return text;
}

bool clsFileController::saveTextFile(const QString& sFileName, const QString& sText)
{
    if (sFileName.isEmpty())
        return false;
    platform::SetBusyCursor(true);
    QString error;
    // The CR LF is joined to the text before encoding, so a single buffer holds both.
    const bool ok = platform::writeFileAtomically(
        sFileName, platform::encodeText(sText + QStringLiteral("\r\n")), &error);
    platform::SetBusyCursor(false);
    if (!ok)
        platform::MsgBox(error, platform::mb::Exclamation, QStringLiteral("Save File"));
    return ok;
}

QString clsFileController::GetFileName(int nMode, const QString& sFilter, const QString& sFileName,
                                       int* nFilterIndex)
{
    // Any other mode returns "" without showing a dialog.
    if (nMode != 0 && nMode != 1)
        return {};
    platform::FileDialogRequest request;
    request.save = nMode == 1;
    request.filter = sFilter;
    request.fileName = request.save ? sFileName : QString();
    request.initialDir = platform::dataRoot();
    // A null pointer or an index of 0 or below starts at filter 1; 2 starts at 2.
    request.filterIndex = (nFilterIndex && *nFilterIndex > 0) ? *nFilterIndex : 1;
    const QString chosen = platform::ui::fileDialog().getFileName(request);
    // The caller's index changes only after a save that chose a path.
    if (request.save && nFilterIndex && !chosen.isEmpty())
        *nFilterIndex = request.filterIndex;
    return chosen;
}

QString clsFileController::GetFileNameX(bool bSave, const QString& sFilter, const QString& sFileName,
                                        int* nFilterIndex)
{
    platform::FileDialogRequest request;
    request.save = bSave;
    request.filter = sFilter;
    request.fileName = bSave ? sFileName : QString();
    // The caller's index is not used as a start, and no initial folder is set.
    request.filterIndex = 1;
    const QString chosen = platform::ui::fileDialog().getFileName(request);
    if (bSave && nFilterIndex && !chosen.isEmpty())
        *nFilterIndex = request.filterIndex;
    return chosen;
}
