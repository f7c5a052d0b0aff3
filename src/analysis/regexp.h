// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "core/ombra_error.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace ombra {

// The patterns the page readers and the list retrieval match, exactly as written. The board
// link's is matched by a scan of its own, firstBoardLink(), which finds what the engine would.
namespace patterns {
inline constexpr char16_t BoardLink[] = u"<[aA]+ href=\"/bsite/price/stockQuote.do?[^<>]+\">";
inline constexpr char16_t TextCell[] = u">[^<>]+<";
inline constexpr char16_t HiddenInput[] = u"<INPUT type=hidden[^<>]+>";
inline constexpr char16_t NoWrapCell[] = u"<TD noWrap>[^<>]+</TD>";
inline constexpr char16_t RightCell[] = u"<TD align=right>[^<>]+</TD>";
inline constexpr char16_t ListOption[] = u"<OPTION value=[1-9]+[^<>]*>[^<>]+</OPTION>";
} // namespace patterns

// One match: the exact matched text, delimiters included.
class RegExpMatch final {
public:
    explicit RegExpMatch(QStringView text)
        : m_text(text)
    {}

    QString Value() const { return m_text.toString(); }
    // The matched text without a copy; valid while its collection lives.
    QStringView view() const { return m_text; }

private:
    QStringView m_text;
};

// The matches of one run, in text order and without overlap. Only their places are kept;
// the text of a match is taken when it is asked for.
class RegExpMatches final {
public:
    RegExpMatches() = default;
    RegExpMatches(QString subject, std::vector<std::pair<qsizetype, qsizetype>> spans);

    qsizetype Count() const { return static_cast<qsizetype>(m_spans.size()); }
    // Throws OmbraError (invalid procedure call) for an index outside 0 to Count() - 1.
    RegExpMatch Item(qsizetype index) const
    {
        if (index < 0 || index >= Count())
            throw OmbraError::invalidProcedureCall();
        const auto [begin, length] = m_spans[static_cast<std::size_t>(index)];
        return RegExpMatch(QStringView(m_subject).sliced(begin, length));
    }

private:
    QString m_subject; // shares the searched text, which the caller may change afterwards
    std::vector<std::pair<qsizetype, qsizetype>> m_spans; // begin and length
};

class CompiledPattern;

// The regular-expression engine the page readers use: case-sensitive, "." stops at line breaks,
// positions count UTF-16 units (lone surrogates are ordinary characters). Patterns are compiled
// once per process and shared.
class RegExp final {
public:
    RegExp();
    ~RegExp();
    RegExp(const RegExp&) = delete;
    RegExp& operator=(const RegExp&) = delete;

    // Throws OmbraError when the engine rejects the pattern.
    void setPattern(const QString& pattern);
    // true: every match; false: the first one only.
    void setGlobal(bool global) { m_global = global; }
    // With global set, at most this many (one at least): a reader that reads only the first few
    // matches stops there instead of searching the rest of the page.
    void setMatchLimit(qsizetype limit) { m_limit = std::max<qsizetype>(limit, 1); }
    // Matches are looked for from this place of the text on (0 at first): a reader that knows
    // where the first can start skips the text before it.
    void setStart(qsizetype from) { m_start = std::max<qsizetype>(from, 0); }

    // Throws OmbraError when no pattern is set or the engine fails on the text.
    RegExpMatches Execute(QString text);

private:
    struct MatchData;

    std::shared_ptr<const CompiledPattern> m_pattern;
    std::unique_ptr<MatchData> m_matchData; // made by the first run that needs it, then reused
    bool m_global = false;
    qsizetype m_limit = std::numeric_limits<qsizetype>::max();
    qsizetype m_start = 0;
};

} // namespace ombra
