/*
 * Reads and writes INI values through platform::IniFile, turning a missing value into an empty
 * text and logging each refused write with its error. Single writes and Batch writes share
 * logRefusal, so a failed write or commit logs and then returns false.
 */
#include "foundation/IniValues.h"

#include "foundation/ErrorLog.h"
#include "platform/IniFile.h"
#include "platform/NumberRules.h"

#include <QSet>
#include <algorithm>

namespace IniValues {

QString trimNull(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

namespace {

QString readValue(const std::optional<QString>& value)
{
    if (!value)
        return {};
    // The reader has removed any control characters: what is read is what a save stores.
    QString text = *value;
    // Only trailing blanks go; leading blanks stay part of the value.
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

} // namespace

QString read(const QString& file, const QString& section, const QString& key)
{
    return readValue(platform::IniFile::read(file, section, key));
}

QString read(const platform::IniFile::Text& text, const QString& section, const QString& key)
{
    return readValue(text.read(section, key));
}

namespace {

// Returns false so that callers can write "ok || logRefusal(error)" and log only on failure.
bool logRefusal(const QString& error)
{
    ErrorLog::write(QStringLiteral("modCommon_WriteIni error:  ") + error);
    return false;
}

} // namespace

bool write(const QString& file, const QString& section, const QString& key, const QString& value)
{
    QString error;
    if (platform::IniFile::write(file, section, key, value, &error))
        return true;
    return logRefusal(error);
}

bool Batch::write(const QString& section, const QString& key, const QString& value)
{
    QString error;
    return m_edit.write(section, key, value, &error) || logRefusal(error);
}

bool Batch::commit()
{
    QString error;
    return m_edit.commit(&error) || logRefusal(error);
}

bool isTrueText(const QString& text)
{
    return text.compare(QLatin1String("-1"), Qt::CaseInsensitive) == 0 ||
           text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

QList<int> numberedKeys(const QString& file, const QString& section, double n)
{
    // The limit rounds half to even: n = 2.5 gives 2, so key "3" is left out.
    const double last = NumberRules::roundHalfEven(n);
    QList<int> out;
    QSet<int> seen;
    for (const QString& key : platform::IniFile::keys(file, section)) {
        const QString name = key.trimmed();
        bool ok = false;
        const int k = name.toInt(&ok);
        // The round-trip test rejects names such as "01" or "+1"; seen keeps " 1" and "1", equal
        // after trimming, from both counting.
        if (ok && k >= 1 && k <= last && QString::number(k) == name && !seen.contains(k)) {
            seen.insert(k);
            out.append(k);
        }
    }
    // Keys come in file order, so they are sorted here.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace IniValues
