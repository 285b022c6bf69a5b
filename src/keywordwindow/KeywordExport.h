#pragma once

#include <QString>
#include <QStringList>

// The keyword export file: plain text, one keyword per line, every line ended by CR LF,
// and one more CR LF after the last (the whole-file writer's), so the file ends with an
// empty line. Read back with "One keyword per line" it gives the same keywords.
namespace KeywordExport {

// Each keyword followed by CR LF, in order.
QString text(const QStringList& keywords);
// Replaces fileName with the export text of keywords. Returns whether it worked; a failure
// shows the "Save File" message and leaves an earlier file whole.
bool writeFile(const QString& fileName, const QStringList& keywords);

} // namespace KeywordExport
