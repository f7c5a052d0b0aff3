// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "analysis/regexp.h"

#include "analysis/literal_search.h"
#include "core/ombra_error.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QHash>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ombra {

namespace {

OmbraError syntaxError()
{
    return {5017, QStringLiteral("Syntax error in regular expression")};
}

OmbraError engineFailure()
{
    return {5020, QStringLiteral("Regular expression engine failure")};
}

PCRE2_SPTR units(const QString& text)
{
    return reinterpret_cast<PCRE2_SPTR>(text.utf16());
}

} // namespace

// The characters of a set written in a pattern as "[^...]": ASCII characters that are neither
// set metacharacters nor a range, one bit each. Anything else is not read as such a set.
class AsciiSet final {
public:
    static std::optional<AsciiSet> parse(QStringView characters)
    {
        constexpr QStringView SetMetacharacters = u"\\[]^-";
        if (characters.isEmpty() ||
            !std::all_of(characters.begin(), characters.end(), [&](QChar c) {
                return c.unicode() < 128 && !SetMetacharacters.contains(c);
            }))
            return std::nullopt;
        AsciiSet set;
        for (const QChar c : characters)
            set.m_bits[c.unicode() / 64] |= quint64(1) << (c.unicode() % 64);
        return set;
    }

    bool contains(char16_t c) const { return c < 128 && (m_bits[c / 64] >> (c % 64) & 1); }

private:
    quint64 m_bits[2] = {};
};

// Room made at once for the matches of a pattern that a reader reads a few of, such as a board's
// thirty cells or a form's hidden inputs, so that they are not moved as they come.
constexpr qsizetype FewMatches = 32;

// Characters that are not literal outside a set.
constexpr QStringView Metacharacters = u"\\^$.|?*+()[]{}";

// A pattern made of one character, a run of characters outside a set that holds that character
// and the next, and that next character: ">[^<>]+<", a page's text cells. The run can hold
// neither end, so the one match that can start at a character is found by scanning, with no
// backtracking; a list page has a thousand such cells, and a PCRE2 call for each costs more than
// the scan. The set's characters are ASCII.
class RunPattern final {
public:
    static std::optional<RunPattern> parse(QStringView pattern)
    {
        if (pattern.size() < 7 || !pattern.sliced(1).startsWith(u"[^") ||
            !pattern.chopped(1).endsWith(u"]+"))
            return std::nullopt;
        const QStringView excluded = pattern.sliced(3, pattern.size() - 6);
        const QChar open = pattern.front();
        const QChar close = pattern.back();
        const std::optional<AsciiSet> set = AsciiSet::parse(excluded);
        if (!set || Metacharacters.contains(open) || Metacharacters.contains(close) ||
            !set->contains(open.unicode()) || !set->contains(close.unicode()))
            return std::nullopt;
        RunPattern run(open.unicode(), close.unicode(), *set);
        if (std::all_of(excluded.begin(), excluded.end(),
                        [&](QChar c) { return c == open || c == close; }))
            run.m_pair = std::array{open.unicode(), close.unicode()};
        return run;
    }

    // The first `limit` matches in text order, as begin and length. A match runs from an opening
    // character to the next character of the set when that is the closing one and something lies
    // between, so the matches are read off the set's characters one after another in a single pass.
    std::vector<std::pair<qsizetype, qsizetype>> find(QStringView text, qsizetype limit) const
    {
        std::vector<std::pair<qsizetype, qsizetype>> spans;
        const qsizetype size = text.size();
        const auto wanted = std::size_t(limit);
        // Room for the cells of a usual page, which has one in every twenty or so characters.
        spans.reserve(std::min(wanted, std::size_t(size / 20 + 16)));
        qsizetype at = 0;
#if defined(__SSE2__)
        if (m_pair)
            at = findPaired(text, wanted, spans);
#endif
        const char16_t* const units = text.utf16();
        qsizetype open = -1; // the last character of the set, when it opens a match
        for (; at < size && spans.size() < wanted; ++at) {
            const char16_t unit = units[at];
            if (!m_excluded.contains(unit))
                continue;
            if (open >= 0 && unit == m_close && at > open + 1) {
                spans.emplace_back(open, at + 1 - open);
                open = -1; // the next match starts after this one
            } else {
                open = unit == m_open ? at : -1;
            }
        }
        return spans;
    }

private:
#if defined(__SSE2__)
    // The set is just the two ends, as in ">[^<>]+<". A match can start only at an opening
    // character whose next unit is outside the set, and it is one when the next character of the
    // set closes it: such starts are picked out sixteen units at a time, so the characters of the
    // tags between cells are not visited one by one. Returns where the text is left to the plain
    // scan, every start before it having been read off; stops once `wanted` matches are found.
    qsizetype findPaired(QStringView text, std::size_t wanted,
                         std::vector<std::pair<qsizetype, qsizetype>>& spans) const
    {
        const char16_t* const units = text.utf16();
        const qsizetype size = text.size();
        const __m128i first = _mm_set1_epi16(short((*m_pair)[0]));
        const __m128i second = _mm_set1_epi16(short((*m_pair)[1]));
        const __m128i opening = _mm_set1_epi16(short(m_open));
        const auto load = [&](qsizetype at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        };
        const auto inSet = [&](__m128i block) {
            return _mm_or_si128(_mm_cmpeq_epi16(block, first), _mm_cmpeq_epi16(block, second));
        };
        // One bit per unit once the two halves' 16-bit lanes are packed to bytes.
        const auto bits = [](__m128i low, __m128i high) {
            return unsigned(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
        };
        const auto isInSet = [&](char16_t unit) {
            return unit == (*m_pair)[0] || unit == (*m_pair)[1];
        };
        // The first character of the set at or after `from`, or the text's size.
        const auto nextOfSet = [&](qsizetype from) {
            for (; size - from >= 16; from += 16)
                if (const unsigned set = bits(inSet(load(from)), inSet(load(from + 8))))
                    return from + __builtin_ctz(set);
            while (from < size && !isInSet(units[from]))
                ++from;
            return from;
        };
        qsizetype at = 0;
        // Sixteen units and the one after them, so that every start's next unit is known.
        while (size - at >= 17) {
            const __m128i low = load(at);
            const __m128i high = load(at + 8);
            const unsigned set = bits(inSet(low), inSet(high));
            const unsigned followedBySet = set >> 1 | unsigned(isInSet(units[at + 16])) << 15;
            unsigned starts = bits(_mm_cmpeq_epi16(low, opening), _mm_cmpeq_epi16(high, opening)) &
                              ~followedBySet;
            qsizetype next = at + 16;
            for (; starts != 0; starts &= ~0u << (next - at)) {
                const qsizetype start = at + __builtin_ctz(starts);
                const unsigned after = set & (~0u << (start - at) << 1);
                const qsizetype end = after ? at + __builtin_ctz(after) : nextOfSet(at + 16);
                if (end == size)
                    return size;
                // A match's end cannot start the next one; another opening character can.
                next = end;
                if (units[end] == m_close) {
                    spans.emplace_back(start, end + 1 - start);
                    if (spans.size() == wanted)
                        return size;
                    ++next;
                }
                if (next >= at + 16)
                    break;
            }
            at = std::max(next, at + 16);
        }
        return at;
    }
#endif

    RunPattern(char16_t open, char16_t close, AsciiSet excluded)
        : m_open(open)
        , m_close(close)
        , m_excluded(excluded)
    {}

    char16_t m_open;
    char16_t m_close;
    AsciiSet m_excluded;
    // The set when it is just the two ends, as in ">[^<>]+<".
    std::optional<std::array<char16_t, 2>> m_pair;
};

// A pattern made of a fixed text, a run of characters outside a set, and a fixed text that
// begins with one of the set: "<TD align=right>[^<>]+</TD>", a board's cells. The run ends at the
// first character of the set, so a match is a place of the first text, the run after it when
// not empty and the closing text right after the run: found by searching for the first text,
// with no backtracking. Each board and quote page is read with three such patterns.
class LiteralRunPattern final {
public:
    static std::optional<LiteralRunPattern> parse(QStringView pattern)
    {
        const qsizetype open = pattern.indexOf(u"[^");
        const qsizetype close = open < 1 ? -1 : pattern.indexOf(u"]+", open + 2);
        if (close < 0)
            return std::nullopt;
        const QStringView prefix = pattern.first(open);
        const QStringView suffix = pattern.sliced(close + 2);
        const std::optional<AsciiSet> set =
            AsciiSet::parse(pattern.sliced(open + 2, close - open - 2));
        const auto literal = [](QStringView text) {
            return std::none_of(text.begin(), text.end(),
                                [](QChar c) { return Metacharacters.contains(c); });
        };
        if (!set || suffix.isEmpty() || !literal(prefix) || !literal(suffix) ||
            !set->contains(suffix.front().unicode()))
            return std::nullopt;
        return LiteralRunPattern(prefix.toString(), *set, suffix.toString());
    }

    std::vector<std::pair<qsizetype, qsizetype>> find(QStringView text, qsizetype limit) const
    {
        std::vector<std::pair<qsizetype, qsizetype>> spans;
        spans.reserve(std::size_t(std::min<qsizetype>(limit, FewMatches)));
        const LiteralSearch prefix(m_prefix);
        const char16_t* const units = text.utf16();
        qsizetype at = prefix.indexIn(text);
        while (at >= 0) {
            const qsizetype run = at + m_prefix.size();
            qsizetype end = run;
            while (end < text.size() && !m_excluded.contains(units[end]))
                ++end;
            if (end == run || text.size() - end < m_suffix.size() ||
                !std::equal(m_suffix.begin(), m_suffix.end(), text.begin() + end)) {
                at = prefix.indexIn(text, at + 1);
                continue;
            }
            end += m_suffix.size();
            spans.emplace_back(at, end - at);
            if (qsizetype(spans.size()) == limit)
                break;
            at = prefix.indexIn(text, end);
        }
        return spans;
    }

private:
    LiteralRunPattern(QString prefix, AsciiSet excluded, QString suffix)
        : m_prefix(std::move(prefix))
        , m_excluded(excluded)
        , m_suffix(std::move(suffix))
    {}

    QString m_prefix;
    AsciiSet m_excluded;
    QString m_suffix;
};

// A pattern compiled for the JIT when it is available. Without UTF mode each UTF-16 unit is one
// character, so pages with broken surrogates are matched like any other text.
class CompiledPattern final {
public:
    explicit CompiledPattern(const QString& pattern)
        : m_run(RunPattern::parse(pattern))
        , m_literalRun(m_run ? std::nullopt : LiteralRunPattern::parse(pattern))
    {
        if (m_run || m_literalRun)
            return;
        pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
        // "." stops at CR and LF, as in the scripting engines the patterns were written for.
        pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
        int error = 0;
        PCRE2_SIZE offset = 0;
        m_code = pcre2_compile(units(pattern), static_cast<PCRE2_SIZE>(pattern.size()), 0, &error,
                               &offset, context);
        pcre2_compile_context_free(context);
        if (m_code)
            m_jit = pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE) == 0;
    }
    ~CompiledPattern() { pcre2_code_free(m_code); }
    CompiledPattern(const CompiledPattern&) = delete;
    CompiledPattern& operator=(const CompiledPattern&) = delete;

    bool isValid() const { return m_run || m_literalRun || m_code; }
    bool usesPcre2() const { return m_code != nullptr; }

    // The first `limit` matches at or after `start` in text order, as begin and length. Throws
    // when the engine fails.
    std::vector<std::pair<qsizetype, qsizetype>> find(const QString& subject, qsizetype start,
                                                      qsizetype limit, pcre2_match_data* data) const
    {
        if (m_run || m_literalRun) {
            // Neither looks behind a match's start, so the text before `start` plays no part.
            const QStringView rest = QStringView(subject).sliced(std::min(start, subject.size()));
            auto spans = m_run ? m_run->find(rest, limit) : m_literalRun->find(rest, limit);
            for (auto& span : spans)
                span.first += subject.size() - rest.size();
            return spans;
        }
        std::vector<std::pair<qsizetype, qsizetype>> spans;
        spans.reserve(std::size_t(std::min<qsizetype>(limit, FewMatches)));
        const auto length = static_cast<PCRE2_SIZE>(subject.size());
        auto from = static_cast<PCRE2_SIZE>(std::min(start, subject.size()));
        while (from <= length) {
            const int result =
                m_jit ? pcre2_jit_match(m_code, units(subject), length, from, 0, data, nullptr)
                      : pcre2_match(m_code, units(subject), length, from, 0, data, nullptr);
            if (result == PCRE2_ERROR_NOMATCH)
                break;
            if (result < 0)
                throw engineFailure();
            const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
            const PCRE2_SIZE begin = ovector[0];
            const PCRE2_SIZE end = ovector[1];
            spans.emplace_back(static_cast<qsizetype>(begin), static_cast<qsizetype>(end - begin));
            if (qsizetype(spans.size()) == limit)
                break;
            // An empty match moves the search on by one character, so every match is new.
            from = end > begin ? end : end + 1;
        }
        return spans;
    }

private:
    std::optional<RunPattern> m_run;
    std::optional<LiteralRunPattern> m_literalRun;
    pcre2_code* m_code = nullptr;
    bool m_jit = false;
};

namespace {

// The readers use a handful of fixed patterns on every page: each is compiled once.
std::shared_ptr<const CompiledPattern> compiled(const QString& pattern)
{
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<const CompiledPattern>> cache;
    const std::lock_guard lock(mutex);
    std::shared_ptr<const CompiledPattern>& entry = cache[pattern];
    if (!entry) {
        auto fresh = std::make_shared<const CompiledPattern>(pattern);
        if (!fresh->isValid()) {
            cache.remove(pattern);
            throw syntaxError();
        }
        entry = std::move(fresh);
    }
    return entry;
}

} // namespace

struct RegExp::MatchData final {
    MatchData()
        : data(pcre2_match_data_create(1, nullptr))
    {}
    ~MatchData() { pcre2_match_data_free(data); }
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;

    pcre2_match_data* data;
};

RegExpMatches::RegExpMatches(QString subject, std::vector<std::pair<qsizetype, qsizetype>> spans)
    : m_subject(std::move(subject))
    , m_spans(std::move(spans))
{}

RegExp::RegExp() = default;

RegExp::~RegExp() = default;

void RegExp::setPattern(const QString& pattern)
{
    m_pattern = compiled(pattern);
}

RegExpMatches RegExp::Execute(QString text)
{
    if (!m_pattern)
        throw engineFailure();
    // Only PCRE2 needs room for a match; the scanned patterns, most of a page's, do not.
    if (m_pattern->usesPcre2() && !m_matchData)
        m_matchData = std::make_unique<MatchData>();
    if (m_matchData && !m_matchData->data)
        throw engineFailure();
    auto spans = m_pattern->find(text, m_start, m_global ? m_limit : 1,
                                 m_matchData ? m_matchData->data : nullptr);
    return RegExpMatches(std::move(text), std::move(spans));
}

} // namespace ombra
