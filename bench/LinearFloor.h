#pragma once

// The floor of a bench line that reads or writes a keyword or project file: plain work over the
// same file whose cost is linear by construction. Timed beside the figure at each size, its own
// growth is what the machine (caches, allocator, load) adds to a linear cost in that run, so that
// the figure's growth is judged against it rather than against a fixed number.

#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

namespace benchfloor {

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes decoded and split into lines, each line's place kept in a hash under its first field
// (up to separator) case-folded: plain work of the kind that holding such a file in memory does.
// Returns the lines in order.
inline QStringList linesHashed(const QByteArray& bytes, QChar separator)
{
    const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QHash<QString, qsizetype> places;
    places.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        places.insert(
            QStringView(line).left(qMax(line.indexOf(separator), qsizetype(0))).toString().toCaseFolded(), i);
    }
    return lines;
}

} // namespace benchfloor
