// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "analysis/regexp.h"
#include "core/ombra_error.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace ombra;
using namespace Qt::StringLiterals;

namespace {

QStringList values(const char16_t* pattern, const QString& text, bool global = true)
{
    RegExp engine;
    engine.setPattern(QString::fromUtf16(pattern));
    engine.setGlobal(global);
    const RegExpMatches matches = engine.Execute(text);
    QStringList found;
    for (qsizetype i = 0; i < matches.Count(); ++i)
        found << matches.Item(i).Value();
    return found;
}

} // namespace

TEST(RegExpTest, MatchesThePatternsAsTheReadersRelyOn)
{
    const QString lone = QString(QChar(0xD800)); // a broken surrogate pair is text like any other
    const struct {
        const char16_t* pattern;
        QString text;
        QStringList expected;
    } cases[] = {
        // "[aA]+" and the "." and "?" operators of the board link pattern.
        {patterns::BoardLink,
         QStringLiteral(R"(<A href="/bsite/price/stockQuote.do?a=1&amp;b=2">x)"
                        R"(<aA href="/bsite/price/stockQuoteXd?q">)"
                        R"(<a href="/bsite/price/stockQuote.do?q"><A href="/other.do?q">)"),
         {QStringLiteral(R"(<A href="/bsite/price/stockQuote.do?a=1&amp;b=2">)"),
          QStringLiteral(R"(<aA href="/bsite/price/stockQuoteXd?q">)"),
          QStringLiteral(R"(<a href="/bsite/price/stockQuote.do?q">)")}},
        // "." does not cross a line break.
        {patterns::BoardLink, QStringLiteral("<A href=\"/bsite/price/stockQuote\ndo?q\">"), {}},
        // Negated classes cross line breaks; cells come in order without overlap.
        {patterns::TextCell,
         u"<P>a\r\nb<B>c<I><U> <BR>"_s,
         {QStringLiteral(">a\r\nb<"), QStringLiteral(">c<"), QStringLiteral("> <")}},
        {patterns::TextCell, u"<P>x"_s + lone + u"y<BR>"_s, {u">x"_s + lone + u"y<"_s}},
        // Case matters: the serialization writes tag names in capitals.
        {patterns::HiddenInput,
         QStringLiteral("<input type=hidden value=1 name=a><INPUT type=hidden value=2 name=b>"),
         {QStringLiteral("<INPUT type=hidden value=2 name=b>")}},
        {patterns::NoWrapCell,
         QStringLiteral("<TD noWrap>1,234 &nbsp;</TD><TD nowrap>9</TD>"),
         {QStringLiteral("<TD noWrap>1,234 &nbsp;</TD>")}},
        {patterns::RightCell,
         QStringLiteral("<TD align=right>100 </TD><TD align=right></TD>"),
         {QStringLiteral("<TD align=right>100 </TD>")}},
        {patterns::ListOption,
         QStringLiteral("<OPTION value=0>zero</OPTION><OPTION value=12 selected>メイン</OPTION>"),
         {QStringLiteral("<OPTION value=12 selected>メイン</OPTION>")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(values(c.pattern, c.text), c.expected) << c.text.toStdString();
}

TEST(RegExpTest, NotGlobalGivesTheFirstMatchOnly)
{
    EXPECT_EQ(values(patterns::TextCell, QStringLiteral("<P>a<P>b<P>"), false),
              QStringList{QStringLiteral(">a<")});
}

TEST(RegExpTest, AMatchLimitStopsTheSearchThere)
{
    // A scanned pattern, a fixed text with a run, and one the engine compiles.
    const QString text = u"<TD noWrap>1</TD><TD noWrap>2</TD><TD noWrap>3</TD>"_s;
    for (const char16_t* pattern : {patterns::TextCell, patterns::NoWrapCell, u"<TD noWrap>\\d"}) {
        RegExp engine;
        engine.setPattern(QString::fromUtf16(pattern));
        engine.setGlobal(true);
        engine.setMatchLimit(2);
        EXPECT_EQ(engine.Execute(text).Count(), 2) << QString::fromUtf16(pattern).toStdString();
        engine.setMatchLimit(0); // one at least
        EXPECT_EQ(engine.Execute(text).Count(), 1);
        engine.setGlobal(false);
        engine.setMatchLimit(2);
        EXPECT_EQ(engine.Execute(text).Count(), 1);
    }
}

TEST(RegExpTest, MatchesKeepTheTextTheyWereFoundIn)
{
    RegExp engine;
    engine.setPattern(QString::fromUtf16(patterns::TextCell));
    engine.setGlobal(true);
    QString page = QStringLiteral("<P>before<BR>");
    const RegExpMatches matches = engine.Execute(page);
    page.replace(QStringLiteral("before"), QStringLiteral("after"));
    EXPECT_EQ(matches.Item(0).Value(), QStringLiteral(">before<"));
}

// From a start the matches begin there or later, and one that began before is not found,
// whichever engine runs the pattern.
TEST(RegExpTest, MatchesFromAStartBeginThereOrLater)
{
    const struct {
        const char16_t* pattern;
        QString text;
        qsizetype start;
        QStringList expected;
    } cases[] = {
        {patterns::BoardLink,
         u"<A href=\"/bsite/price/stockQuote.do?1\"><aA href=\"/bsite/price/stockQuote.do?2\">"_s,
         1,
         {u"<aA href=\"/bsite/price/stockQuote.do?2\">"_s}},
        {patterns::TextCell, u"<P>one<P>two<P>"_s, 2, {u">one<"_s, u">two<"_s}},
        {patterns::TextCell, u"<P>one<P>two<P>"_s, 3, {u">two<"_s}},
        {patterns::RightCell,
         u"<TD align=right>1</TD><TD align=right>2</TD>"_s,
         1,
         {u"<TD align=right>2</TD>"_s}},
        {patterns::RightCell, u"<TD align=right>1</TD>"_s, 99, {}},
    };
    for (const auto& c : cases) {
        RegExp engine;
        engine.setPattern(QString::fromUtf16(c.pattern));
        engine.setGlobal(true);
        engine.setStart(c.start);
        const RegExpMatches matches = engine.Execute(c.text);
        QStringList found;
        for (qsizetype i = 0; i < matches.Count(); ++i)
            found << matches.Item(i).Value();
        EXPECT_EQ(found, c.expected) << c.text.toStdString() << " from " << c.start;
    }
}

TEST(RegExpTest, MissingMatchesAndBadPatternsAreErrors)
{
    RegExp engine;
    EXPECT_THROW(engine.Execute(QStringLiteral("x")), OmbraError); // no pattern yet
    engine.setPattern(QString::fromUtf16(patterns::HiddenInput));
    const RegExpMatches none = engine.Execute(QStringLiteral("<P>"));
    EXPECT_EQ(none.Count(), 0);
    EXPECT_THROW(none.Item(0), OmbraError);
    EXPECT_THROW(none.Item(-1), OmbraError);
    EXPECT_THROW(engine.setPattern(QStringLiteral("[unclosed")), OmbraError);
}
