// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QStringView>

#include <algorithm>
#include <array>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ombra {

// A search for one fixed text. Places where one of its characters stands (its first one outside
// ASCII or its first "&", which markup rarely holds; else its last one that is not the ">" every
// tag ends with, and then the text's first character too) are picked out sixteen at a time with
// SSE2 (in every x86-64 processor) and only those compared whole: the readers and their patterns
// look for a few texts in every page.
class LiteralSearch final {
public:
    explicit LiteralSearch(QStringView text)
        : m_text(text)
        , m_probe(probeOf(text))
        , m_rareProbe(isRare(text[m_probe]))
    {
        Q_ASSERT(!text.isEmpty());
    }

    // The first place of the text at or after from, -1 when there is none.
    qsizetype indexIn(QStringView subject, qsizetype from = 0) const
    {
        const char16_t* const units = subject.utf16();
        const qsizetype end =
            subject.size() - (m_text.size() - 1); // the places it can start before
        qsizetype at = from;
#if defined(__SSE2__)
        const __m128i first = _mm_set1_epi16(short(m_text.front().unicode()));
        const __m128i probe = _mm_set1_epi16(short(m_text[m_probe].unicode()));
        const auto candidates = [&](qsizetype place) {
            const auto load = [&](qsizetype offset) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + place + offset));
            };
            const __m128i probed = _mm_cmpeq_epi16(load(m_probe), probe);
            // A rare character alone picks out few enough places.
            return m_rareProbe ? probed : _mm_and_si128(_mm_cmpeq_epi16(load(0), first), probed);
        };
        // Thirty-two places at a time, tested at once: most of a page holds none.
        for (; end - at >= 32; at += 32) {
            const __m128i quarters[] = {candidates(at), candidates(at + 8), candidates(at + 16),
                                        candidates(at + 24)};
            if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quarters[0], quarters[1]),
                                               _mm_or_si128(quarters[2], quarters[3]))) == 0)
                continue;
            // One bit for each place where both characters stand.
            auto found = unsigned(_mm_movemask_epi8(_mm_packs_epi16(quarters[0], quarters[1]))) |
                         unsigned(_mm_movemask_epi8(_mm_packs_epi16(quarters[2], quarters[3])))
                             << 16;
            for (; found != 0; found &= found - 1) {
                const qsizetype place = at + __builtin_ctz(found);
                if (holdsAt(units, place))
                    return place;
            }
        }
#endif
        for (; at < end; ++at)
            if (holdsAt(units, at))
                return at;
        return -1;
    }

private:
    static bool isRare(QChar c)
    {
        return c.unicode() >= 0x80 || c == u'&';
    }

    static qsizetype probeOf(QStringView text)
    {
        const auto rare = [&](auto isRare) {
            return std::find_if(text.begin() + 1, text.end(), isRare) - text.begin();
        };
        const qsizetype wide = rare([](QChar c) { return c.unicode() >= 0x80; });
        const qsizetype reference = rare([](QChar c) { return c == u'&'; });
        if (wide < text.size())
            return wide;
        if (reference < text.size())
            return reference;
        const auto last =
            std::find_if(text.rbegin(), text.rend() - 1, [](QChar c) { return c != u'>'; });
        return last == text.rend() - 1 ? text.size() - 1 : text.rend() - 1 - last;
    }

    // Compared in line, unit by unit: most places picked out differ early, and a call for each
    // (std::equal becomes memcmp) costs more.
    bool holdsAt(const char16_t* units, qsizetype place) const
    {
        const char16_t* const text = m_text.utf16();
        for (qsizetype i = 0; i < m_text.size(); ++i)
            if (units[place + i] != text[i])
                return false;
        return true;
    }

    QStringView m_text;
    qsizetype m_probe; // the other character's place in the text
    bool m_rareProbe;  // one outside ASCII or an "&"
};

// Which of a few fixed texts stand in a text, found in one pass over it: places where one of
// their first characters stands are picked out sixteen at a time with SSE2 and only those
// compared whole. The page check asks for five markers on every page, and five searches would
// read the page five times.
template <std::size_t Count> class LiteralSet final {
    static_assert(Count > 0 && Count < 32);

public:
    explicit LiteralSet(const std::array<QStringView, Count>& texts)
        : m_texts(texts)
    {
        Q_ASSERT(
            std::none_of(texts.begin(), texts.end(), [](QStringView t) { return t.isEmpty(); }));
    }

    // Bit i is set when texts[i] stands in the subject.
    unsigned foundIn(QStringView subject) const
    {
        constexpr unsigned All = (1u << Count) - 1;
        const char16_t* const units = subject.utf16();
        const qsizetype size = subject.size();
        unsigned found = 0;
        qsizetype at = 0;
#if defined(__SSE2__)
        __m128i firsts[Count];
        for (std::size_t i = 0; i < Count; ++i)
            firsts[i] = _mm_set1_epi16(short(m_texts[i].front().unicode()));
        const auto starts = [&](qsizetype offset) {
            const __m128i block =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at + offset));
            __m128i any = _mm_cmpeq_epi16(block, firsts[0]);
            for (std::size_t i = 1; i < Count; ++i)
                any = _mm_or_si128(any, _mm_cmpeq_epi16(block, firsts[i]));
            return any;
        };
        for (; size - at >= 16 && found != All; at += 16) {
            // One bit for each place where one of the texts' first characters stands.
            for (auto places = unsigned(_mm_movemask_epi8(_mm_packs_epi16(starts(0), starts(8))));
                 places != 0; places &= places - 1)
                found |= startingAt(units, size, at + __builtin_ctz(places));
        }
#endif
        for (; at < size && found != All; ++at)
            found |= startingAt(units, size, at);
        return found;
    }

private:
    // The texts that start at the place, one bit each.
    unsigned startingAt(const char16_t* units, qsizetype size, qsizetype place) const
    {
        unsigned found = 0;
        for (std::size_t i = 0; i < Count; ++i) {
            const QStringView text = m_texts[i];
            if (units[place] == text.front() && size - place >= text.size() &&
                std::equal(text.utf16(), text.utf16() + text.size(), units + place))
                found |= 1u << i;
        }
        return found;
    }

    std::array<QStringView, Count> m_texts;
};

} // namespace ombra
