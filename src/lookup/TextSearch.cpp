/*
 * Finds the first exact occurrence of one UTF-16 text in another. indexOf clamps the start,
 * settles an empty needle and a needle that cannot fit, then passes the range of possible start
 * positions to a search that, on x86, tests 16 (AVX2) or 8 (SSE2) positions per step against the
 * needle's first and last code units and confirms each candidate in full with memcmp. Positions
 * too few to fill a vector are left to the one-at-a-time loop.
 */
#include "lookup/TextSearch.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZO_X86_SEARCH 1
#endif

namespace TextSearch {

namespace {

bool matchesAt(const char16_t* at, const char16_t* needle, qsizetype n)
{
    return std::memcmp(at, needle, size_t(n) * sizeof(char16_t)) == 0;
}

// Positions from..last (inclusive) one at a time.
qsizetype scalarFind(const char16_t* h, qsizetype from, qsizetype last, const char16_t* needle, qsizetype n)
{
    for (qsizetype i = from; i <= last; ++i) {
        // First and last units are compared before the full memcmp, so most non-matching positions
        // cost two comparisons.
        if (h[i] == needle[0] && h[i + n - 1] == needle[n - 1] && matchesAt(h + i, needle, n))
            return i;
    }
    return -1;
}

#ifdef ZO_X86_SEARCH
__attribute__((target("avx2"))) qsizetype avx2Find(const char16_t* h, qsizetype from, qsizetype last,
                                                   const char16_t* needle, qsizetype n)
{
    const __m256i first = _mm256_set1_epi16(short(needle[0]));
    const __m256i lastUnit = _mm256_set1_epi16(short(needle[n - 1]));
    qsizetype i = from;
    // A block is loaded only when its positions i..i+15 are all at or before last, so the second
    // load, shifted by n-1, ends at most at h[last+n-1], the haystack's final unit.
    for (; i + 15 <= last; i += 16) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i + n - 1));
        unsigned mask = unsigned(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi16(a, first), _mm256_cmpeq_epi16(b, lastUnit))));
        // Each matching 16-bit lane sets two adjacent mask bits: bit/2 is the lane, and clearing
        // both bits moves to the next candidate, so a hit in lane 3 sets bits 6 and 7 and gives at
        // = i + 3. Lowest lanes come first, so the first confirmed hit is the leftmost.
        while (mask) {
            const int bit = __builtin_ctz(mask);
            const qsizetype at = i + bit / 2;
            if (matchesAt(h + at, needle, n))
                return at;
            mask &= ~(3u << bit);
        }
    }
    // The positions from i to last that did not fill a whole block.
    return scalarFind(h, i, last, needle, n);
}

qsizetype sse2Find(const char16_t* h, qsizetype from, qsizetype last, const char16_t* needle, qsizetype n)
{
    const __m128i first = _mm_set1_epi16(short(needle[0]));
    const __m128i lastUnit = _mm_set1_epi16(short(needle[n - 1]));
    qsizetype i = from;
    for (; i + 7 <= last; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + n - 1));
        unsigned mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, lastUnit))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            const qsizetype at = i + bit / 2;
            if (matchesAt(h + at, needle, n))
                return at;
            mask &= ~(3u << bit);
        }
    }
    return scalarFind(h, i, last, needle, n);
}

bool hasAvx2()
{
    // Asked once per process, on the first call, and kept in the static.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

} // namespace

qsizetype indexOf(QStringView haystack, QStringView needle, qsizetype from)
{
    const qsizetype size = haystack.size();
    const qsizetype n = needle.size();
    if (from < 0)
        from = 0;
    // An empty needle is found at from while from is within the text: ("abc", "", 3) gives 3,
    // ("abc", "", 4) gives -1.
    if (n == 0)
        return from <= size ? from : -1;
    // With size 5 and a 3-unit needle last is 2; any from above 2 leaves no room for the needle.
    if (from > size - n)
        return -1;
    const auto* h = reinterpret_cast<const char16_t*>(haystack.data());
    const auto* s = reinterpret_cast<const char16_t*>(needle.data());
    const qsizetype last = size - n; // the last position where the needle fits
#ifdef ZO_X86_SEARCH
    return hasAvx2() ? avx2Find(h, from, last, s, n) : sse2Find(h, from, last, s, n);
#else
    return scalarFind(h, from, last, s, n);
#endif
}

} // namespace TextSearch
