#pragma once

#include "platform/IniFile.h"

#include <QList>
#include <QString>

// The program's reads and writes of INI values (project files, the project list, the
// engine definitions, the dealer settings), with its rules for what a missing value reads
// as and for logging a refused write.
namespace IniValues {

// One value without trailing blanks, as platform::IniFile reads it (without control
// characters); "" for a missing file, section or key and for an empty value.
QString read(const QString& file, const QString& section, const QString& key);
// The same from a file's text held in memory.
QString read(const platform::IniFile::Text& text, const QString& section, const QString& key);
// Writes one value; false when refused (unsafe name, logged) or not written.
bool write(const QString& file, const QString& section, const QString& key, const QString& value);

// Several writes to one file kept in memory and stored by commit in one atomic replace,
// so that a crash leaves the old or the new save, never a mix of both. Refused writes
// and a failed commit are logged as write logs them.
class Batch
{
public:
    explicit Batch(const QString& file) : m_edit(file) {}
    // The file's lines become those read, as platform::IniFile::Edit::dropUnreadable does.
    void dropUnreadable() { m_edit.dropUnreadable(); }
    bool write(const QString& section, const QString& key, const QString& value);
    bool commit();

private:
    platform::IniFile::Edit m_edit;
};

// The text up to its first NUL character.
QString trimNull(const QString& text);
// The stored Boolean rule of project files: "-1" or "True" in any letter case; every other
// text, "1" included, is False.
bool isTrueText(const QString& text);

// The decimal keys 1..n of a section that are present, ascending: reading only these keeps
// a huge hand-edited count from stalling the program.
QList<int> numberedKeys(const QString& file, const QString& section, double n);

} // namespace IniValues
