#pragma once

#include <QByteArray>
#include <QString>

// The program's one place for choosing files and for reading or writing a whole text file.
namespace TextFiles {

// The whole file as text ("" when it does not exist). Bytes are read as UTF-8 when
// valid, else Windows-1252; line breaks stay as they are.
QString read(const QString& fileName);
// Replaces the file atomically with text and one CR LF. Returns whether it worked;
// a failure leaves any previous file whole and shows the "Save File" message naming the
// file and the reason (in the one box of an open platform::SaveFailureScope).
bool save(const QString& fileName, const QString& text);
// The same for text already encoded as platform::encodeText encodes it.
bool saveEncoded(const QString& fileName, const QByteArray& text);
// The open (mode 0) or save (mode 1) dialog, starting in the program folder with the
// filter index given (1 when none); the chosen path, or "" on cancel. The save dialog
// hands the chosen filter index back.
QString chooseFile(int mode, const QString& filter, const QString& fileName, int* filterIndex = nullptr);
// The same without an initial folder; the filter index starts at 1 and, for the save
// dialog, the chosen one is handed back.
QString chooseFileAnywhere(bool saveDialog, const QString& filter, const QString& fileName,
                           int* filterIndex = nullptr);

} // namespace TextFiles
