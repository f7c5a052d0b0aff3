// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "analysis/regexp.h"

#include "core/ombra_error.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QHash>

#include <mutex>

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

// A pattern compiled for the JIT when it is available. Without UTF mode each UTF-16 unit is one
// character, so pages with broken surrogates are matched like any other text.
class CompiledPattern final {
public:
    explicit CompiledPattern(const QString& pattern)
    {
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

    bool isValid() const { return m_code != nullptr; }

    int match(const QString& subject, PCRE2_SIZE from, pcre2_match_data* data) const
    {
        const auto length = static_cast<PCRE2_SIZE>(subject.size());
        if (m_jit)
            return pcre2_jit_match(m_code, units(subject), length, from, 0, data, nullptr);
        return pcre2_match(m_code, units(subject), length, from, 0, data, nullptr);
    }

private:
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

RegExpMatch RegExpMatches::Item(qsizetype index) const
{
    if (index < 0 || index >= Count())
        throw OmbraError::invalidProcedureCall();
    const auto [begin, length] = m_spans[static_cast<std::size_t>(index)];
    return RegExpMatch(QStringView(m_subject).sliced(begin, length));
}

RegExp::RegExp()
    : m_matchData(std::make_unique<MatchData>())
{}

RegExp::~RegExp() = default;

void RegExp::setPattern(const QString& pattern)
{
    m_pattern = compiled(pattern);
}

RegExpMatches RegExp::Execute(QString text)
{
    if (!m_pattern || !m_matchData->data)
        throw engineFailure();
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(m_matchData->data);
    const auto end = static_cast<PCRE2_SIZE>(text.size());
    PCRE2_SIZE from = 0;
    while (from <= end) {
        const int result = m_pattern->match(text, from, m_matchData->data);
        if (result == PCRE2_ERROR_NOMATCH)
            break;
        if (result < 0)
            throw engineFailure();
        const PCRE2_SIZE begin = ovector[0];
        const PCRE2_SIZE stop = ovector[1];
        spans.emplace_back(static_cast<qsizetype>(begin), static_cast<qsizetype>(stop - begin));
        if (!m_global)
            break;
        // An empty match moves the search on by one character, so every match is new.
        from = stop > begin ? stop : stop + 1;
    }
    return RegExpMatches(std::move(text), std::move(spans));
}

} // namespace ombra
