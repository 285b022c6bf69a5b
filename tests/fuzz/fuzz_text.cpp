// The text functions and encoders, with their round trips.
#include "FuzzEnv.h"
#include "foundation/Base64.h"
#include "foundation/HtmlReferences.h"
#include "foundation/HtmlText.h"
#include "foundation/QuotedPrintable.h"
#include "foundation/TextList.h"
#include "foundation/UrlParts.h"
#include "lookup/ListingLine.h"
#include "platform/TextCodec.h"

namespace {

// Quoted-printable back to bytes: "=XX" codes and soft line breaks.
QByteArray decodeQuotedPrintable(const QString& text)
{
    const QByteArray in = text.toLatin1();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '=') {
            out += in[i];
        } else if (in.mid(i + 1, 2) == "\r\n") {
            i += 2;
        } else {
            out += char(in.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        }
    }
    return out;
}

// Line breaks of every kind as CR LF, as the encoder writes them.
QByteArray crlfLines(QByteArray bytes)
{
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    bytes.replace("\n", "\r\n");
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const QString text = platform::decodeText(bytes);

    // Base64 of the text's UTF-8 bytes.
    FUZZ_CHECK(QByteArray::fromBase64(Base64::encode(text).toLatin1()) == text.toUtf8());

    // Quoted-printable: short lines, ASCII only, and the bytes back.
    const QString qp = QuotedPrintable::encodeBytes(bytes);
    for (const QString& line : qp.split(QStringLiteral("\r\n")))
        FUZZ_CHECK(line.size() <= 76);
    for (const QChar c : qp)
        FUZZ_CHECK(c.unicode() < 128);
    FUZZ_CHECK(decodeQuotedPrintable(qp) == crlfLines(bytes));

    // Stored text: what is written reads back the same.
    if (!text.startsWith(QChar(0xFEFF)))
        FUZZ_CHECK(platform::decodeText(platform::encodeText(text)) == text);
    platform::splitLines(text);

    // References: what is escaped decodes back; a decoded text is never longer.
    FUZZ_CHECK(HtmlReferences::decode(HtmlReferences::escape(text)) == text);
    FUZZ_CHECK(HtmlReferences::decode(text).size() <= text.size());
    // A listing line keeps any address and title whole.
    {
        const QString address = text.left(text.size() / 2);
        const QString title = text.mid(text.size() / 2);
        const QString line = ListingLine::text(address, title, 3);
        FUZZ_CHECK(platform::splitLines(line).size() == 1);
        const auto read = ListingLine::read(QStringView(line).chopped(2));
        FUZZ_CHECK(read && read->address == address && read->title == title && read->page == u"3");
    }

    HtmlText::plainText(text);
    HtmlText::cleanWhitespace(text);
    HtmlText::field(text, QStringLiteral(";"), 2);
    UrlParts::host(text);
    UrlParts::path(text);
    UrlParts::folder(text);
    TextList::splitUnique(text, QStringLiteral(","));
    return 0;
}
