#include "platform/LogText.h"

#include <QRegularExpression>

namespace platform {

namespace {

bool allDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

// Where the host part starts: after "scheme:" and its slashes, after leading slashes, or
// at the first non-blank. A "scheme:" with no slash after it may just as well be
// "user:password@", so it counts as part of the log-in.
qsizetype authorityStart(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("^\\s*[A-Za-z][A-Za-z0-9+.-]*:[/\\\\]+"));
    const QRegularExpressionMatch m = scheme.match(text);
    if (m.hasMatch())
        return m.capturedEnd();
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    while (i < text.size() && (text.at(i) == u'/' || text.at(i) == u'\\'))
        ++i;
    return i;
}

} // namespace

QString withoutLogin(const QString& address)
{
    const qsizetype start = authorityStart(address);
    qsizetype end = address.size();
    for (qsizetype i = start; i < address.size(); ++i) {
        if (address.at(i) == u'?' || address.at(i) == u'#') {
            end = i;
            break;
        }
    }
    // The log-in part ends at the last "@" before the query: a password may hold "@".
    const qsizetype at = address.lastIndexOf(u'@', end - 1);
    if (at < start)
        return address;
    const QStringView candidate = QStringView(address).mid(start, at - start);
    const qsizetype slash = candidate.indexOf(u'/');
    qsizetype cut = at;
    if (slash >= 0) {
        const QStringView head = candidate.left(slash);
        const qsizetype headAt = head.lastIndexOf(u'@');
        const qsizetype colon = head.indexOf(u':');
        if (headAt >= 0) {
            // "user@host/path@more": the log-in part ends before the host.
            cut = start + headAt;
        } else if (colon < 0 || allDigits(head.mid(colon + 1))) {
            // "host/path@x" or "host:port/path@x": an "@" in the path, no log-in part.
            return address;
        }
        // Otherwise "user:pa/ss@host": the password holds "/".
    }
    return address.left(start) + address.mid(cut + 1);
}

} // namespace platform
