// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "analysis/regexp.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include <limits>

using namespace ombra;
using namespace Qt::StringLiterals;

namespace {

QStringList engineMatches(const QString& pattern, const QString& text, bool global = true,
                          qsizetype limit = std::numeric_limits<qsizetype>::max())
{
    RegExp engine;
    engine.setPattern(pattern);
    engine.setGlobal(global);
    engine.setMatchLimit(limit);
    const RegExpMatches matches = engine.Execute(text);
    QStringList found;
    for (qsizetype i = 0; i < matches.Count(); ++i)
        found << matches.Item(i).Value();
    return found;
}

// PCRE2 itself, as Qt wraps it, with the options the engine's patterns run under.
QStringList referenceMatches(const QString& pattern, const QString& text)
{
    const QRegularExpression expression(pattern);
    QStringList found;
    for (auto it = expression.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found;
}

} // namespace

// The text-cell pattern, the board's cells and others of their shapes are found by a plain scan;
// the matches must be PCRE2's, on page-like texts made of the characters that matter.
TEST(RegExpScanTest, RunPatternsMatchAsPcre2Does)
{
    const QStringList patterns{QString::fromUtf16(patterns::TextCell),
                               u"x[^xy]+y"_s,
                               u"x[^x]+x"_s,
                               u"<[^<>&]+>"_s,
                               u"a[^ab-]+b"_s,
                               u"<a>[^<>]+<x>"_s,
                               u"xa[^<>]+>"_s,
                               u"株[^<>]+<"_s,
                               u"<[^<>]+>x"_s,
                               u"a[^<>]+b"_s};
    const QString alphabet = u"<>&xyab- \r\n株"_s;
    QRandomGenerator random(20240715);
    for (int round = 0; round < 2000; ++round) {
        QString text;
        // Every other text mostly of one plain letter, so that runs outlast the blocks the scans
        // read at once.
        const bool sparse = round % 2 == 1;
        for (int i = random.bounded(100); i > 0; --i)
            text +=
                sparse && random.bounded(6) != 0 ? u'a' : alphabet[random.bounded(alphabet.size())];
        for (const QString& pattern : patterns) {
            const QStringList reference = referenceMatches(pattern, text);
            ASSERT_EQ(engineMatches(pattern, text), reference)
                << pattern.toStdString() << " on " << text.toStdString();
            ASSERT_EQ(engineMatches(pattern, text, false), reference.mid(0, 1))
                << pattern.toStdString() << " on " << text.toStdString();
            ASSERT_EQ(engineMatches(pattern, text, true, 3), reference.mid(0, 3))
                << pattern.toStdString() << " on " << text.toStdString();
        }
    }
}

// Patterns that look alike but are not of that shape go to PCRE2 and keep its meaning.
TEST(RegExpScanTest, LookalikesKeepTheirMeaning)
{
    const struct {
        QString pattern;
        QString text;
    } cases[] = {
        {u">[^<]+<"_s, u">a>b<"_s},       // the run may hold the opening character
        {u">[^<>]+>"_s, u">a>b>"_s},      // the same character at both ends
        {u">[^a-z<>]+<"_s, u">A-<>b<"_s}, // a range
        {u">[^\\d<>]+<"_s, u">1x<>y<"_s}, // an escape
        {u".[^<>]+<"_s, u"<a<>b<"_s},     // an operator at the start
        {u">[^<>]*<"_s, u"><>a<"_s},      // an empty run allowed
        {u">[^<>株]+<"_s, u">a株<>b<"_s}, // a set beyond ASCII
    };
    for (const auto& c : cases)
        EXPECT_EQ(engineMatches(c.pattern, c.text), referenceMatches(c.pattern, c.text))
            << c.pattern.toStdString();
}
