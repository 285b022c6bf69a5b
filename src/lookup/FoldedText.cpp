#include "lookup/FoldedText.h"

#include "lookup/TextSearch.h"

#include <algorithm>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Page-sized buffers of pages already parsed, kept for the next page: a fresh buffer per page
// costs the kernel's page faults on every write to it.
std::vector<QString>& spareBuffers()
{
    thread_local std::vector<QString> buffers;
    return buffers;
}

constexpr size_t kMaxSpareBuffers = 2;
constexpr qsizetype kMinPooledSize = 4096;
// Folded and searched in blocks of this many code units: a block of the text and of its
// folded form stay in the cache between the two.
constexpr qsizetype kFoldBlock = 32 * 1024;

inline char16_t foldOne(char16_t c)
{
    if (c < 0x80)
        return char16_t(c + ((char16_t(c - u'A') < 26u) << 5));
    if (QChar::isSurrogate(c))
        return c; // letters beyond the basic plane keep their case
    return char16_t(QChar::toCaseFolded(char32_t(c)));
}

// Folds n code units from src into dst. Runs of ASCII go eight at a time without a branch
// per character; everything else one at a time.
void foldInto(const char16_t* src, char16_t* dst, qsizetype n)
{
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i highBits = _mm_set1_epi16(short(0xFF80));
    const __m128i beforeA = _mm_set1_epi16(u'A' - 1);
    const __m128i afterZ = _mm_set1_epi16(u'Z' + 1);
    const __m128i caseBit = _mm_set1_epi16(0x20);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, highBits), zero)) != 0xFFFF) {
            for (int k = 0; k < 8; ++k)
                dst[i + k] = foldOne(src[i + k]);
            continue;
        }
        const __m128i upper = _mm_and_si128(_mm_cmpgt_epi16(v, beforeA), _mm_cmplt_epi16(v, afterZ));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(v, _mm_and_si128(upper, caseBit)));
    }
#endif
    for (; i < n; ++i)
        dst[i] = foldOne(src[i]);
}

} // namespace

FoldedText::FoldedText(QString text) : m_text(std::move(text))
{
    const qsizetype n = m_text.size();
    std::vector<QString>& spare = spareBuffers();
    if (n >= kMinPooledSize && !spare.empty()) {
        m_folded = std::move(spare.back());
        spare.pop_back();
    }
    m_folded.resize(n);
    m_folded.detach();
}

void FoldedText::foldMore(qsizetype end) const
{
    const qsizetype n = size();
    end = std::min(n, (end + kFoldBlock - 1) / kFoldBlock * kFoldBlock);
    if (end <= m_foldedEnd)
        return;
    // The buffer is never shared while folding goes on: only folded() hands it out whole,
    // and it folds everything first.
    auto* dst = reinterpret_cast<char16_t*>(const_cast<QChar*>(m_folded.constData()));
    foldInto(reinterpret_cast<const char16_t*>(m_text.constData()) + m_foldedEnd, dst + m_foldedEnd,
             end - m_foldedEnd);
    m_foldedEnd = end;
}

qsizetype FoldedText::indexOf(QStringView foldedNeedle, qsizetype from, qsizetype end) const
{
    const qsizetype n = foldedNeedle.size();
    if (from < 0)
        from = 0;
    end = std::min(end, size());
    if (n == 0)
        return from <= end ? from : -1;
    const qsizetype last = end - n; // the last start that fits
    if (end <= m_foldedEnd)
        return TextSearch::indexOf(QStringView(m_folded).left(end), foldedNeedle, from);
    for (qsizetype at = from; at <= last;) {
        const qsizetype chunkLast = std::min(last, at + kFoldBlock - 1);
        const qsizetype pos = TextSearch::indexOf(foldedTo(chunkLast + n), foldedNeedle, at);
        if (pos >= 0)
            return pos;
        at = chunkLast + 1;
    }
    return -1;
}

FoldedText::~FoldedText()
{
    std::vector<QString>& spare = spareBuffers();
    if (m_folded.size() >= kMinPooledSize && m_folded.isDetached() && spare.size() < kMaxSpareBuffers)
        spare.push_back(std::move(m_folded));
}

QString FoldedText::fold(QStringView s)
{
    QString out(s.size(), Qt::Uninitialized);
    foldInto(reinterpret_cast<const char16_t*>(s.data()), reinterpret_cast<char16_t*>(out.data()), s.size());
    return out;
}

TextSpan trimBlanks(const QString& text, TextSpan span)
{
    while (span.begin < span.end && text.at(span.begin) == u' ')
        ++span.begin;
    while (span.end > span.begin && text.at(span.end - 1) == u' ')
        --span.end;
    return span;
}
