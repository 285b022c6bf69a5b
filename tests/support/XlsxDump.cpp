/*
 * Runs the helper script under python3 on the file and parses the JSON it prints. It records every
 * sheet's name and keeps the cells, column widths and merged ranges of one sheet.
 */
#include "support/XlsxDump.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace testsupport {

XlsxDump::XlsxDump(const QString& path, const QString& sheet)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(ZO_TEST_SUPPORT_DIR "/xlsx-dump.py"), path});
    // A timeout, a crash or a non-zero exit stores the script's error output, followed by the
    // process error, and leaves ok() false.
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        m_error = QString::fromUtf8(python.readAllStandardError()) + python.errorString();
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(python.readAllStandardOutput(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        m_error = parseError.errorString();
        return;
    }
    const QJsonArray sheets = document.object().value("sheets").toArray();
    for (const QJsonValue value : sheets) {
        const QJsonObject object = value.toObject();
        const QString name = object.value("name").toString();
        m_sheetNames.append(name);
        // Once a sheet is taken, later sheets only add their names. With an empty sheet argument,
        // the first sheet listed is the one taken.
        if (m_ok || (!sheet.isEmpty() && name != sheet))
            continue;
        m_cells = object.value("cells").toObject();
        m_widths = object.value("widths").toObject();
        for (const QJsonValue merge : object.value("merges").toArray())
            m_merges.append(merge.toString());
        m_ok = true;
    }
    // Also reached when the file has no sheets, which gives just "no sheet " when the name is
    // empty.
    if (!m_ok)
        m_error = QStringLiteral("no sheet ") + sheet;
}

} // namespace testsupport
