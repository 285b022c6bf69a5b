/*
 * Finds the charset of a received page and hands the page to decodeWithCharset. The reply's
 * Content-Type is tried first, and then a <meta> tag near the top of the page. Both searches
 * lower-case the bytes and share charsetValueAt to take the name after "charset".
 */
#include "platform/PageCodec.h"

#include "platform/TextCodec.h"

namespace platform {

namespace {

// Browsers look for a meta charset only near the top of the page.
constexpr qsizetype kMetaScanBytes = 4096;

// Tests lower-case characters only, because both callers lower-case the text first.
bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
}

// The charset value that follows "charset" at pos in the lower-case text, or "".
QByteArray charsetValueAt(const QByteArray& lower, qsizetype pos)
{
    // In `charset = "utf-8"` the blanks, the "=" and the opening quote are skipped, and "utf-8" is
    // returned. A "charset" with no "=" after it gives "".
    pos += 7; // "charset"
    while (pos < lower.size() && (lower[pos] == ' ' || lower[pos] == '\t'))
        ++pos;
    if (pos >= lower.size() || lower[pos] != '=')
        return {};
    ++pos;
    while (pos < lower.size() &&
           (lower[pos] == ' ' || lower[pos] == '\t' || lower[pos] == '"' || lower[pos] == '\''))
        ++pos;
    const qsizetype start = pos;
    while (pos < lower.size() && isNameChar(lower[pos]))
        ++pos;
    return lower.mid(start, pos - start);
}

} // namespace

QByteArray charsetFromContentType(const QByteArray& contentType)
{
    const QByteArray lower = contentType.toLower();
    const qsizetype pos = lower.indexOf("charset");
    return pos < 0 ? QByteArray() : charsetValueAt(lower, pos);
}

QByteArray metaCharset(const QByteArray& page)
{
    const QByteArray lower = page.left(kMetaScanBytes).toLower();
    qsizetype meta = lower.indexOf("<meta");
    while (meta >= 0) {
        // A tag cut off by the scan limit has no ">" and runs to the end of the scanned text. It
        // is still searched, and then the loop ends.
        const qsizetype end = lower.indexOf('>', meta);
        const QByteArray tag = lower.mid(meta, end < 0 ? -1 : end - meta);
        const qsizetype pos = tag.indexOf("charset");
        if (pos >= 0) {
            const QByteArray name = charsetValueAt(tag, pos);
            if (!name.isEmpty())
                return name;
        }
        if (end < 0)
            break;
        meta = lower.indexOf("<meta", end);
    }
    return {};
}

QString decodePage(const QByteArray& page, const QByteArray& contentType)
{
    QByteArray charset = charsetFromContentType(contentType);
    if (charset.isEmpty())
        charset = metaCharset(page);
    return decodeWithCharset(page, charset);
}

} // namespace platform
