/*
 * Decodes HTML character references and escapes text for markup. A table of named references is
 * built once, on first use, from three lists: Latin-1 names by position, Greek names by position
 * in both letter cases, and the rest with their code points. decoded scans for each "&", lets
 * readReference parse one reference and append its character through appendCode, and copies the
 * text between references unchanged. decode and decodeInLine differ only in the inLine flag they
 * pass down.
 */
#include "foundation/HtmlReferences.h"

#include <QHash>
#include <array>

namespace HtmlReferences {

namespace {

// A named reference with its code point, for names whose code points are not consecutive.
struct Name
{
    const char* name;
    char32_t code;
};

// The names of U+00A0 to U+00FF, in that order.
constexpr std::array<const char*, 96> kLatin1{
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
    "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
    "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
    "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
    "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
    "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// The capital Greek letters from U+0391 (U+03A2 has none); the small ones, from U+03B1, are
// named the same in lower case.
constexpr std::array<const char*, 25> kGreek{
    "Alpha", "Beta",   "Gamma",   "Delta", "Epsilon", "Zeta",    "Eta",  "Theta", "Iota",
    "Kappa", "Lambda", "Mu",      "Nu",    "Xi",      "Omicron", "Pi",   "Rho",   nullptr,
    "Sigma", "Tau",    "Upsilon", "Phi",   "Chi",     "Psi",     "Omega"};

// Every other HTML 4 name, "apos", and "lang"/"rang" as browsers read them today.
constexpr Name kOthers[] = {
    {"quot", 34},     {"amp", 38},      {"apos", 39},     {"lt", 60},        {"gt", 62},
    {"OElig", 338},   {"oelig", 339},   {"Scaron", 352},  {"scaron", 353},   {"Yuml", 376},
    {"fnof", 402},    {"circ", 710},    {"tilde", 732},   {"sigmaf", 962},   {"thetasym", 977},
    {"upsih", 978},   {"piv", 982},     {"ensp", 8194},   {"emsp", 8195},    {"thinsp", 8201},
    {"zwnj", 8204},   {"zwj", 8205},    {"lrm", 8206},    {"rlm", 8207},     {"ndash", 8211},
    {"mdash", 8212},  {"lsquo", 8216},  {"rsquo", 8217},  {"sbquo", 8218},   {"ldquo", 8220},
    {"rdquo", 8221},  {"bdquo", 8222},  {"dagger", 8224}, {"Dagger", 8225},  {"bull", 8226},
    {"hellip", 8230}, {"permil", 8240}, {"prime", 8242},  {"Prime", 8243},   {"lsaquo", 8249},
    {"rsaquo", 8250}, {"oline", 8254},  {"frasl", 8260},  {"euro", 8364},    {"image", 8465},
    {"weierp", 8472}, {"real", 8476},   {"trade", 8482},  {"alefsym", 8501}, {"larr", 8592},
    {"uarr", 8593},   {"rarr", 8594},   {"darr", 8595},   {"harr", 8596},    {"crarr", 8629},
    {"lArr", 8656},   {"uArr", 8657},   {"rArr", 8658},   {"dArr", 8659},    {"hArr", 8660},
    {"forall", 8704}, {"part", 8706},   {"exist", 8707},  {"empty", 8709},   {"nabla", 8711},
    {"isin", 8712},   {"notin", 8713},  {"ni", 8715},     {"prod", 8719},    {"sum", 8721},
    {"minus", 8722},  {"lowast", 8727}, {"radic", 8730},  {"prop", 8733},    {"infin", 8734},
    {"ang", 8736},    {"and", 8743},    {"or", 8744},     {"cap", 8745},     {"cup", 8746},
    {"int", 8747},    {"there4", 8756}, {"sim", 8764},    {"cong", 8773},    {"asymp", 8776},
    {"ne", 8800},     {"equiv", 8801},  {"le", 8804},     {"ge", 8805},      {"sub", 8834},
    {"sup", 8835},    {"nsub", 8836},   {"sube", 8838},   {"supe", 8839},    {"oplus", 8853},
    {"otimes", 8855}, {"perp", 8869},   {"sdot", 8901},   {"lceil", 8968},   {"rceil", 8969},
    {"lfloor", 8970}, {"rfloor", 8971}, {"lang", 0x27E8}, {"rang", 0x27E9},  {"loz", 9674},
    {"spades", 9824}, {"clubs", 9827},  {"hearts", 9829}, {"diams", 9830},
};

const QHash<QString, char32_t>& names()
{
    // Built on the first call only; a function-local static is initialised once even if several
    // threads call first.
    static const QHash<QString, char32_t> table = [] {
        QHash<QString, char32_t> t;
        for (size_t i = 0; i < kLatin1.size(); ++i)
            t.insert(QLatin1String(kLatin1[i]), char32_t(0xA0 + i));
        for (size_t i = 0; i < kGreek.size(); ++i) {
            // The empty slot keeps the later letters in place: "Sigma", entry 18, is U+03A3 and
            // "sigma" U+03C3.
            if (!kGreek[i])
                continue;
            QString name = QLatin1String(kGreek[i]);
            t.insert(name, char32_t(0x391 + i));
            // Lowering the first letter is enough, since each listed name has only that one
            // capital.
            name[0] = name[0].toLower();
            t.insert(name, char32_t(0x3B1 + i));
        }
        for (const Name& n : kOthers)
            t.insert(QLatin1String(n.name), n.code);
        return t;
    }();
    return table;
}

// What a numeric reference to 128 to 159 shows: the Windows-1252 character of that byte
// (0 where that code page has none, and the number stands for itself).
constexpr std::array<char16_t, 32> kWindows1252{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Appends one code point as UTF-16. The blank substitution comes first. Then an invalid code point
// becomes U+FFFD, and a code 0x80 + k whose entry k in the table above is non-zero becomes that
// entry.
void appendCode(QString& out, char32_t code, bool inLine)
{
    if (inLine && (code == u'\t' || code == u'\n' || code == u'\f' || code == u'\r'))
        code = u' ';
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    else if (code >= 0x80 && code <= 0x9F && kWindows1252[code - 0x80])
        code = kWindows1252[code - 0x80];
    // Code points past U+FFFF need a surrogate pair in QString.
    if (code >= 0x10000) {
        out += QChar::highSurrogate(code);
        out += QChar::lowSurrogate(code);
    } else {
        out += QChar(char16_t(code));
    }
}

// Returns the digit's value, or -1 when c is no digit or its value is not below base: in base 10,
// "a" would be 10 and is rejected.
int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int v = -1;
    if (u >= u'0' && u <= u'9')
        v = u - u'0';
    else if (u >= u'a' && u <= u'f')
        v = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        v = u - u'A' + 10;
    return v < base ? v : -1;
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiAlnum(QChar c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9');
}

// The reference starting at text[at] (an "&"): its length, with the character appended to
// out; 0 when none starts there.
qsizetype readReference(QStringView text, qsizetype at, QString& out, bool inLine)
{
    // at indexes an "&" in text; i walks past what is read.
    const qsizetype n = text.size();
    qsizetype i = at + 1;
    if (i < n && text[i] == u'#') {
        ++i;
        int base = 10;
        if (i < n && (text[i] == u'x' || text[i] == u'X')) {
            base = 16;
            ++i;
        }
        const qsizetype digits = i;
        char32_t code = 0;
        // Reads until the first character that is no digit of the base; d is set in the condition
        // before it is used.
        for (int d; i < n && (d = digitValue(text[i], base)) >= 0; ++i) {
            // Past the last code point the value only needs to stay there.
            code = code > 0x10FFFF ? code : code * char32_t(base) + char32_t(d);
        }
        // No digit after "&#" or "&#x", as in "&#x;", is no reference: the "&" stays as written.
        if (i == digits)
            return 0;
        // The ";" is optional here and is consumed when present.
        if (i < n && text[i] == u';')
            ++i;
        appendCode(out, code, inLine);
        return i - at;
    }
    if (i >= n || !isAsciiLetter(text[i]))
        return 0;
    const qsizetype start = i;
    // Names stop at 16 characters: a longer run stops on a letter or digit, not ";", and fails
    // below.
    while (i < n && isAsciiAlnum(text[i]) && i - start < 16)
        ++i;
    // A named reference needs its ";": "&amp" without one stays as written.
    if (i >= n || text[i] != u';')
        return 0;
    // The lookup counts letter case, so "&AMP;" is not found.
    const auto found = names().constFind(text.mid(start, i - start).toString());
    if (found == names().cend())
        return 0;
    appendCode(out, *found, inLine);
    // The length counts the "&" and the ";".
    return i + 1 - at;
}

QString decoded(QStringView text, bool inLine)
{
    qsizetype amp = text.indexOf(u'&');
    // Without any "&" there is nothing to decode.
    if (amp < 0)
        return text.toString();
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    while (amp >= 0) {
        out += text.mid(done, amp - done);
        const qsizetype length = readReference(text, amp, out, inLine);
        if (length == 0) {
            // A failed reference keeps its "&" and the search resumes right after it, so a later
            // "&" can still start one: "&&lt;" gives "&<".
            out += u'&';
            done = amp + 1;
        } else {
            // done moves past the whole reference, so its output is never scanned again.
            done = amp + length;
        }
        amp = text.indexOf(u'&', done);
    }
    out += text.mid(done);
    return out;
}

} // namespace

QString decode(QStringView text)
{
    return decoded(text, false);
}

QString decodeInLine(QStringView text)
{
    return decoded(text, true);
}

QString escape(QStringView text)
{
    QString out;
    // Reserves an extra eighth for the longer references.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace HtmlReferences
