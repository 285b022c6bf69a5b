#pragma once

#include <QString>

// The program's one place for choosing files and for reading or writing a whole text file.
class clsFileController
{
public:
    // The whole file as text ("" when it does not exist). Bytes are read as UTF-8 when
    // valid, else Windows-1252; line breaks stay as they are.
    QString openTextFile(const QString& sFileName);
    // Replaces the file atomically with sText and one CR LF. Returns whether it worked;
    // a failure shows the "Save File" message and leaves any previous file whole.
    bool saveTextFile(const QString& sFileName, const QString& sText);
    // The open (nMode 0) or save (nMode 1) dialog, starting in the program folder with the
    // filter index given (1 when none); the chosen path, or "" on cancel. The save dialog
    // hands the chosen filter index back.
    QString GetFileName(int nMode, const QString& sFilter, const QString& sFileName,
                        int* nFilterIndex = nullptr);
    // The same without an initial folder; the filter index starts at 1 and, for the save
    // dialog, the chosen one is handed back.
    QString GetFileNameX(bool bSave, const QString& sFilter, const QString& sFileName,
                         int* nFilterIndex = nullptr);
};
