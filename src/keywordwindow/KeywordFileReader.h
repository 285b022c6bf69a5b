#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

class QFile;

// A keyword import file read a piece at a time and split by the import's rules
// (KeywordTextSplitter): its bytes are never held whole, and of its text only the keywords
// found and the part not ended yet (the rest of a line, or the text since the last
// separator). A file without line breaks (or without its separator) is one part: its text
// is held whole, at several times the file's size while it grows and becomes a keyword.
// The bytes are taken as UTF-8 when every one of them is valid UTF-8 (a first pass over the
// file decides; a leading byte-order mark is dropped), else as Windows-1252: what reading the
// whole file and splitting its text gives. Touches nothing shared, so it may run on any
// thread.
class KeywordFileReader
{
public:
    enum class Outcome { Read, Failed, Stopped };
    // Told the share of the reading done, 0 to 1000, between pieces; false stops it.
    using Progress = std::function<bool(int permille)>;

    // perLine: one keyword per line; else the texts are split at separator.
    KeywordFileReader(QString fileName, bool perLine, QString separator, qint64 pieceBytes = 1 << 20);

    // A missing file, or a name that is no file, reads as empty without a failure.
    Outcome read(const Progress& progress = {});
    // The texts, in the order of their first occurrence.
    QStringList takeTexts() { return std::exchange(m_texts, {}); }
    // Why the file could not be read, after Failed.
    QString errorText() const { return m_error; }

private:
    bool isUtf8(QFile& file, const Progress& progress, bool& stopped);
    bool split(QFile& file, bool utf8, const Progress& progress, bool& stopped);
    bool tell(const Progress& progress, int permille) const;

    QString m_fileName;
    bool m_perLine;
    QString m_separator;
    qint64 m_pieceBytes;
    qint64 m_size = 0;
    QStringList m_texts;
    QString m_error;
};
