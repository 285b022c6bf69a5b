#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace platform {

// INI files with the Windows profile rules: section and key names match without
// regard to letter case (the first one wins); values lose surrounding blanks and one
// pair of matching quotes; a write replaces one value in place and keeps every other
// line; files are replaced atomically. Parsed files are cached and re-read when they
// change on disk.
//
// A line holding NUL or another C0 control code but the tab, which no INI file the program
// writes holds, is read one way only: a key's line in a section, its key name free of them,
// is read with them removed from its value; any other such line (a section header, a key
// name holding one, a line without "=", a comment, a line before the first section) is left
// out, as if it were not there, so that the lines after a header left out read as lines of
// the section before it. A file free of them reads as it is.
namespace IniFile {

// The value, or nullopt when the file, section or key is missing.
std::optional<QString> read(const QString& path, const QString& section, const QString& key);

// The lines of a file that hold control characters (1-based, as an editor counts them), by
// what reading made of them.
struct ControlLines
{
    QList<int> cleaned; // read with their control characters removed from the value
    QList<int> leftOut; // left out
};
ControlLines controlLines(const QString& path);

// Key names of a section in file order (first occurrence of each), empty when missing.
QStringList keys(const QString& path, const QString& section);
// Section names in file order.
QStringList sections(const QString& path);

// True when name may be written as a section or key name (no control character but the
// tab, no "=" or "]", no leading "[" or ";", not empty after trimming).
bool isSafeName(const QString& name);

// Writes one value (line breaks, NUL and the other C0 control characters but the tab become
// blanks). Creates file and section when missing. Returns false, with a reason, for an
// unsafe name or a failed write.
bool write(const QString& path, const QString& section, const QString& key, const QString& value,
           QString* error = nullptr);
// Replaces a whole section's keys with values (key, value pairs in order) in one write:
// keys not among them are gone afterwards. Every other line of the file is kept; the
// section is created when missing. Names and values follow the rules of write.
bool writeSection(const QString& path, const QString& section, const QList<QPair<QString, QString>>& values,
                  QString* error = nullptr);
// Removes one key, or a whole section; a missing one is no error.
bool removeKey(const QString& path, const QString& section, const QString& key, QString* error = nullptr);
bool removeSection(const QString& path, const QString& section, QString* error = nullptr);

// Changes to one file gathered in memory and written in one atomic replace, so that a
// save of many values leaves either the old or the new file, never a mix, and costs
// time linear in the file. Same rules as write, removeKey and removeSection.
class Edit
{
public:
    explicit Edit(const QString& path);
    ~Edit();
    Edit(const Edit&) = delete;
    Edit& operator=(const Edit&) = delete;

    // False when the file exists but could not be read: commit then refuses, so that the
    // file is not replaced by the new values alone.
    bool isReadable() const;
    bool write(const QString& section, const QString& key, const QString& value, QString* error = nullptr);
    void removeKey(const QString& section, const QString& key);
    // The file's lines become those read: a line left out goes, a value loses its control
    // characters, every other line stays (a damaged file written anew once it is kept).
    void dropUnreadable();
    void removeSection(const QString& section);
    // The section's keys become exactly these, in this order; the section keeps its place.
    void replaceSection(const QString& section, const QList<QPair<QString, QString>>& values);
    // Writes the file when anything changed; false, with a reason, when it was not written.
    bool commit(QString* error = nullptr);

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// A file's bytes held in memory, read by the same rules as read: a download is checked
// this way before it may replace a file, with nothing written anywhere.
class Text
{
public:
    explicit Text(const QByteArray& bytes);
    ~Text();
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    std::optional<QString> read(const QString& section, const QString& key) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// Forgets cached parses (tests that rewrite files within one clock tick).
void clearCache();

} // namespace IniFile
} // namespace platform
