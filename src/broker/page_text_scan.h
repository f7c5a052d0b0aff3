// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

// The page text read several UTF-16 units at a time: with SSE2 (in every x86-64 processor)
// eight or sixteen at once, elsewhere one by one or not at all (the caller's own loop then
// reads the text).

#include <QtGlobal>

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ombra::page_text::scan {

#if defined(__SSE2__)

inline __m128i load(const char16_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void store(char16_t* p, __m128i units)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), units);
}

// Lanes of `units` in [first, first + count), as all ones.
inline __m128i inRange(__m128i units, char16_t first, char16_t count)
{
    const __m128i offset = _mm_sub_epi16(units, _mm_set1_epi16(short(first)));
    return _mm_cmpeq_epi16(_mm_subs_epu16(offset, _mm_set1_epi16(short(count - 1))),
                           _mm_setzero_si128());
}

// One bit for each lane set in `lanes`.
inline unsigned laneBits(__m128i lanes)
{
    return unsigned(_mm_movemask_epi8(_mm_packs_epi16(lanes, _mm_setzero_si128())));
}

#endif

#if defined(__SSE2__)
// The units text must write otherwise than as they are: white space and the other controls
// (every unit up to ' '), "&", "<", ">" and U+00A0, as all ones.
inline __m128i specialTextUnits(__m128i units)
{
    return _mm_or_si128(
        _mm_or_si128(inRange(units, 0, 0x21), _mm_cmpeq_epi16(units, _mm_set1_epi16('&'))),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('<')),
                                  _mm_cmpeq_epi16(units, _mm_set1_epi16('>'))),
                     _mm_cmpeq_epi16(units, _mm_set1_epi16(short(0xA0)))));
}

// How many of the eight units text writes as they are, before the first it does not.
inline int plainTextUnits(__m128i units)
{
    const unsigned bits = laneBits(specialTextUnits(units));
    return bits ? __builtin_ctz(bits) : 8;
}
#endif

// The first '<' or '&' in [p, end), or end. `plain` tells whether the text before it may be
// written as it stands: none of its units is one that text writes otherwise (false also where
// that was not looked at, near the end of the page).
inline const char16_t* findMarkup(const char16_t* p, const char16_t* end, bool& plain)
{
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi16('<');
    const __m128i amp = _mm_set1_epi16('&');
    unsigned special = 0;
    for (; end - p >= 8; p += 8) {
        const __m128i units = load(p);
        const unsigned specials = laneBits(specialTextUnits(units));
        if (const unsigned stops =
                laneBits(_mm_or_si128(_mm_cmpeq_epi16(units, lt), _mm_cmpeq_epi16(units, amp)))) {
            const int stop = __builtin_ctz(stops);
            plain = !(special | (specials & ((1u << stop) - 1)));
            return p + stop;
        }
        special |= specials;
    }
#endif
    plain = false;
    while (p < end && *p != u'<' && *p != u'&')
        ++p;
    return p;
}

// Whether the `length` units at p (eight of them readable) are `lower`, an element's name in
// lower case and padded to eight units, in any case.
inline bool sameName(const char16_t* p, const char16_t* lower, qsizetype length)
{
#if defined(__SSE2__)
    const __m128i units = load(p);
    const __m128i lowered =
        _mm_or_si128(units, _mm_and_si128(inRange(units, u'A', 26), _mm_set1_epi16(0x20)));
    const unsigned wanted = (1u << length) - 1;
    return (laneBits(_mm_cmpeq_epi16(lowered, load(lower))) & wanted) == wanted;
#else
    for (qsizetype i = 0; i < length; ++i) {
        if ((unsigned(p[i] - u'A') < 26u ? p[i] + 32 : p[i]) != lower[i])
            return false;
    }
    return true;
#endif
}

// What the characters of an attribute value ask of the writer.
enum ValueClass : unsigned {
    NeedsDecoding = 1u << 0, // a character reference, a line break to normalize, a NUL
    NeedsQuotes = 1u << 1,   // white space, a quote, "<", ">", "=" or "`"
    NeedsEscape = 1u << 2,   // "&" or '"'
};

// Reads a quoted attribute value from p up to its closing `quote`, eight units at a time while
// eight are left before `end`, and adds the classes of what it passes to `classes`. Returns
// where the quote stands, or where the caller's own loop goes on: fewer than eight units
// before the end.
inline const char16_t* readQuotedValue(const char16_t* p, const char16_t* end, char16_t quote,
                                       unsigned& classes)
{
#if defined(__SSE2__)
    const auto is = [](__m128i units, char16_t c) {
        return _mm_cmpeq_epi16(units, _mm_set1_epi16(short(c)));
    };
    for (; end - p >= 8; p += 8) {
        const __m128i units = load(p);
        const __m128i ampersand = is(units, u'&');
        const __m128i nul = is(units, 0);
        const __m128i space = _mm_or_si128(_mm_or_si128(is(units, u' '), inRange(units, u'\t', 2)),
                                           inRange(units, u'\f', 2)); // TAB, LF, FF, CR
        const unsigned quotes = laneBits(_mm_or_si128(
            _mm_or_si128(space, inRange(units, u'<', 3)),
            _mm_or_si128(_mm_or_si128(is(units, u'"'), is(units, u'\'')), is(units, u'`'))));
        const unsigned ampersands = laneBits(_mm_or_si128(ampersand, nul));
        if (!(quotes | ampersands))
            continue; // most units of a link: no quote, nothing to escape or decode
        const unsigned closing = laneBits(is(units, quote));
        // The lanes before the closing quote, or all eight.
        const unsigned passed = closing ? (closing & -closing) - 1 : 0xFF;
        const unsigned escapes = laneBits(_mm_or_si128(ampersand, is(units, u'"')));
        const unsigned decodings =
            laneBits(_mm_or_si128(_mm_or_si128(ampersand, nul), is(units, u'\r')));
        classes |= (quotes & passed ? NeedsQuotes : 0u) | (escapes & passed ? NeedsEscape : 0u) |
                   (decodings & passed ? NeedsDecoding : 0u);
        if (closing)
            return p + __builtin_ctz(closing);
    }
#else
    Q_UNUSED(end);
    Q_UNUSED(quote);
    Q_UNUSED(classes);
#endif
    return p;
}

#if defined(__SSE2__)
// How many of the eight units are white space before the first that is not.
inline int spaceUnits(__m128i units)
{
    const __m128i space = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(' ')),
                                                    inRange(units, u'\t', 2)), // TAB, LF
                                       inRange(units, u'\f', 2));              // FF, CR
    return __builtin_ctz(~laneBits(space));
}
#endif

// A tag or attribute name of ASCII letters and digits, read eight units at once.
struct ShortName {
    // What follows the name.
    enum class After : quint8 { Other, Blank, Close, Equals }; // blank: white space or '/'

    qsizetype length = 0;
    quint64 key = 0; // its characters in lower case, a byte each
    bool uppercase = false;
    After after = After::Other;
};

// What a character that follows a name makes of it.
inline constexpr std::array<ShortName::After, 128> kAfterName = [] {
    std::array<ShortName::After, 128> after{};
    for (const char c : {' ', '\t', '\n', '\f', '\r', '/'})
        after[std::size_t(c)] = ShortName::After::Blank;
    after['>'] = ShortName::After::Close;
    after['='] = ShortName::After::Equals;
    return after;
}();

// Reads the name at p when it is made of ASCII letters and digits and shorter than eight units;
// when it holds capitals, writes it in lower case to `lowered` (room for eight units). False
// when the name is of another kind, or too near the end of the page: the caller then reads it
// itself.
inline bool readShortName(const char16_t* p, const char16_t* end, char16_t* lowered,
                          ShortName& name)
{
#if defined(__SSE2__)
    if (end - p < 8)
        return false;
    const __m128i units = load(p);
    const __m128i upper = inRange(units, u'A', 26);
    const __m128i lower = _mm_or_si128(units, _mm_and_si128(upper, _mm_set1_epi16(0x20)));
    const unsigned nameUnits =
        laneBits(_mm_or_si128(inRange(lower, u'a', 26), inRange(units, u'0', 10)));
    const int length = __builtin_ctz(~nameUnits); // 8 when all are
    if (length == 0 || length == 8)
        return false;
    quint64 bytes;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&bytes),
                     _mm_packus_epi16(lower, _mm_setzero_si128()));
    name.length = length;
    name.key = bytes & ((quint64(1) << (8 * length)) - 1);
    name.uppercase = (laneBits(upper) & ((1u << length) - 1)) != 0;
    if (name.uppercase)
        store(lowered, lower);
    const char16_t after = p[length];
    name.after = after < kAfterName.size() ? kAfterName[after] : ShortName::After::Other;
    return true;
#else
    Q_UNUSED(p);
    Q_UNUSED(end);
    Q_UNUSED(lowered);
    Q_UNUSED(name);
    return false;
#endif
}

} // namespace ombra::page_text::scan
