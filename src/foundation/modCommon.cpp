/*
 * Shared helpers for the error log, INI access, opening files and web addresses, window placement,
 * text clean-up and checks, and splitting text into collections. The log file stays open across
 * calls in one function-local handle until CloseErrorLog drops it.
 */
#include "foundation/modCommon.h"

#include "foundation/RegistryAPI.h"
#include "foundation/clsFileController.h"
#include "foundation/modStartUp.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/RunTime.h"
#include "platform/UiServices.h"
#include "platform/VbError.h"

#include <QFile>
#include <QFileInfo>
#include <memory>

namespace modCommon {

namespace {
// A single handle for the whole program. It is null until the first entry opens the log and again
// after CloseErrorLog.
std::unique_ptr<QFile>& logFile()
{
    static std::unique_ptr<QFile> file;
    return file;
}
} // namespace

QString ErrorLogPath()
{
    return platform::resolveCaseInsensitive(platform::dataRoot(), QStringLiteral("Error.log"));
}

void WriteErrorLog(const QString& sMsg)
{
    try {
        auto& file = logFile();
        if (!file) {
            auto opened = std::make_unique<QFile>(ErrorLogPath());
            // A failed open leaves the handle null, so each later entry tries to open the file
            // again.
            if (!opened->open(QIODevice::WriteOnly | QIODevice::Append))
                return; // the next entry tries again
            file = std::move(opened);
        }
        file->write((sMsg + QStringLiteral("\r\n")).toUtf8());
        file->flush();
    } catch (...) {
        // A failure while logging never reaches the caller.
    }
}

void CloseErrorLog()
{
    logFile().reset();
}

// The second parameter is ignored. The busy cursor is shown only while the open call runs; the
// result is 1 for success and 0 for failure.
int ShellOpen(const QString& sFile, long)
{
    platform::SetBusyCursor(true);
    const QString text = sFile.trimmed();
    bool ok;
    if (text.startsWith(u'/') || QFileInfo(text).isAbsolute())
        ok = platform::openLocalFile(text);
    else
        ok = platform::openWebAddress(text);
    platform::SetBusyCursor(false);
    return ok ? 1 : 0;
}

QString GetWindowsDir()
{
    return platform::configDir();
}

QString TrimNull(const QString& s)
{
    // Cuts the text at its first NUL character, as fixed-size buffers leave it; text without one
    // comes back whole.
    const qsizetype nul = s.indexOf(QChar(0));
    return nul < 0 ? s : s.left(nul);
}

QString ReadIni(const QString& sFile, const QString& sSection, const QString& sKey)
{
    const auto value = platform::IniFile::read(sFile, sSection, sKey);
    return value ? TrimNull(*value) : QString();
}

QString WriteIni(const QString& sFile, const QString& sSection, const QString& sKey, const QString& sValue)
{
    QString error;
    if (platform::IniFile::write(sFile, sSection, sKey, sValue, &error))
        return QStringLiteral("1");
    WriteErrorLog(QStringLiteral("modCommon_WriteIni error:  ") + error);
    return QStringLiteral("0");
}

QPoint CenterForm(const QSize& inner, const QSize& screen)
{
    // Only 90% of the screen height is used, which places the window above centre. Example: a
    // 400x300 window on a 1000x800 screen gives top (720 - 300) / 2 = 210 and left (1000 - 400) /
    // 2 = 300. A window larger than the space gives a negative coordinate.
    const long top = long(vb::RoundHalfEven(screen.height() * 0.9 - inner.height())) / 2;
    const long left = long(vb::RoundHalfEven(double(screen.width() - inner.width()))) / 2;
    return QPoint(int(left), int(top));
}

QString CleanWhitespace(const QString& s)
{
    QString out = s;
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace(u'\r', u' ');
    out.replace(u'\n', u' ');
    out.replace(u'\t', u' ');
    out.remove(QChar(0xA0));
    return out;
}

QString GetHostFromURL(const QString& sURL)
{
    QString rest = sURL;
    const qsizetype slashes = rest.indexOf(QStringLiteral("//"));
    if (slashes >= 0)
        rest = rest.mid(slashes + 2);
    const qsizetype slash = rest.indexOf(u'/');
    return slash >= 0 ? rest.left(slash) : rest;
}

bool IsValidDomain(const QString& s)
{
    const qsizetype lastDot = s.lastIndexOf(u'.');
    if (lastDot < 0 || s.contains(QStringLiteral("..")))
        return false;
    // There must be at least two characters after the last dot: "a.com" passes (5 - 1 = 4) and
    // "a.c" fails (3 - 1 = 2). Text without a dot fails, as does text containing "..".
    return s.size() - lastDot >= 3;
}

bool IsCollectionItem(const QString& sItem, const Collection* oColl)
{
    if (!oColl || oColl->isEmpty())
        return false;
    for (const QString& item : oColl->items()) {
        // Stored items are trimmed before the case-insensitive compare, but sItem is not, so "
        // Foo" never matches.
        if (item.trimmed().compare(sItem, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

Collection SplitToCollection(const QString& sText, const QString& sDelim)
{
    Collection out;
    if (sText.isEmpty())
        return out;
    // An empty delimiter yields the whole text as a single part. Matching the delimiter ignores
    // letter case.
    const QStringList parts =
        sDelim.isEmpty() ? QStringList{sText} : sText.split(sDelim, Qt::KeepEmptyParts, Qt::CaseInsensitive);
    for (const QString& part : parts) {
        const QString trimmed = part.trimmed();
        // A part of blanks only is no item: it would be an empty key.
        if (trimmed.isEmpty() || out.containsKey(trimmed))
            continue;
        out.add(trimmed, trimmed);
    }
    return out;
}

bool IsValidEmail(const QString& s)
{
    // An address passes only if it has "@" at InStr position 3 or later and a "." at InStr
    // position 3 or later in the text taken from that position on, and contains none of the listed
    // sequences anywhere.
    const int at = vb::InStr(s, QStringLiteral("@"), Qt::CaseInsensitive);
    if (at < 3)
        return false;
    const QString after = s.mid(at);
    const int dot = vb::InStr(after, QStringLiteral("."), Qt::CaseInsensitive);
    if (dot < 3)
        return false;
    for (const char* bad : {"..", "@@", "\\", "%", "/"}) {
        if (s.contains(QLatin1String(bad)))
            return false;
    }
    return true;
}

std::optional<Collection> LoadListFile(const QString& sFileName)
{
    const QString text = clsFileController().openTextFile(sFileName);
    if (text.isEmpty())
        return std::nullopt;
    QString normalized = text;
    // CR LF and lone CR are both turned into LF first, so files from any platform split into the
    // same lines.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return SplitToCollection(normalized, QStringLiteral("\n"));
}

bool StripCountSuffix(QString& s)
{
    const qsizetype open = s.lastIndexOf(u'(');
    // A suffix is removed only if the text ends with ")" and the last "(" is at most four
    // characters from the end. "Engine (12)" becomes "Engine " with its trailing blank kept;
    // "Engine (123)" is left unchanged and gives false.
    if (open < 0 || s.size() - open > 4 || !s.endsWith(u')'))
        return false;
    s.truncate(open);
    return true;
}

bool StrToBool(const QString& s)
{
    // Only "-1" and "true", in any letter case, count as true; "1", "yes" and "" all give false.
    return s.compare(QLatin1String("-1"), Qt::CaseInsensitive) == 0 ||
           s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

bool IsEngineSelected(const QString& sEngineName)
{
    // An engine with no stored value reads as "1", so every engine is selected until turned off.
    const QString text =
        RegistryAPI::GetRegistryValue(RegistryAPI::HKEY_CURRENT_USER, modStartUp::EngineKeyPath, sEngineName,
                                      RegistryAPI::REG_SZ, QStringLiteral("1"));
    try {
        return vb::CBool(text);
    } catch (const platform::VbError& e) {
        WriteErrorLog(QStringLiteral("modCommon_IsEngineSelected error:  ") + e.description() +
                      QStringLiteral(" (") + sEngineName + QStringLiteral(")"));
        // Text that vb::CBool rejects leaves the engine selected rather than dropping it silently.
        return true;
    }
}

} // namespace modCommon
