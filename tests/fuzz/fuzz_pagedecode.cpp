// Page decoding: the first line is the reply's content type, the rest the page's bytes.
#include "FuzzEnv.h"
#include "platform/PageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const qsizetype eol = bytes.indexOf('\n');
    const QByteArray contentType = eol < 0 ? QByteArray() : bytes.left(eol);
    const QByteArray page = eol < 0 ? bytes : bytes.mid(eol + 1);
    platform::charsetFromContentType(contentType);
    platform::metaCharset(page);
    const QString text = platform::decodePage(page, contentType);
    // Every byte becomes at most one character (or one pair).
    FUZZ_CHECK(text.size() <= 2 * page.size());
    return 0;
}
