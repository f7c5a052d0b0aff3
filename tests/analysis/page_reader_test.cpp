// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "analysis/page_reader.h"
#include "analysis/regexp.h"
#include "core/ombra_error.h"
#include "quote_test_support.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace ombra;
using namespace ombra::test;
using namespace Qt::StringLiterals;

namespace {

const QString Inputs = u"<INPUT type=hidden value=20240715150212 name=atime>"_s
                       "<INPUT type=hidden value=7203 name=ipm_product_code>"
                       "<INPUT type=hidden value=TKY name=market>"_s;

QString boardCells(const QStringList& figures)
{
    QString cells;
    for (const QString& figure : figures)
        cells += u"<TD align=right>"_s + figure + u" </TD>"_s;
    return cells;
}

// A board page: the no-wrap price cell, the sell-quantity heading and the board's cells.
QString boardPage(const QStringList& figures, const QString& extra = {})
{
    return Inputs +
           u"<TD noWrap>現在値</TD><TD noWrap>1,234 &nbsp;(10:15)</TD>"_s
           "<TD>売気配株数</TD>"_s +
           extra + boardCells(figures);
}

class PageReaderTest : public ::testing::Test {
protected:
    QString board(const QString& page)
    {
        bench.app.LastPageHtml = page;
        QString text = u"untouched"_s;
        Get_KehaiHTML(bench.context, text);
        return text;
    }

    QuoteBench bench;
};

} // namespace

TEST_F(PageReaderTest, BoardLinkLosesItsEscapedAmpersands)
{
    bench.app.LastPageHtml =
        uR"(<A href="/bsite/member/menu.do">x</A><A href="/bsite/price/stockQuote.do?ipm_product_code=7203&amp;market=TKY&amp;cayen.isStopOrder=false">気配</A>)"_s;
    Get_KehaiURL(bench.context);
    EXPECT_EQ(
        bench.quote.KehaiURL,
        u"/bsite/price/stockQuote.do?ipm_product_code=7203&market=TKY&cayen.isStopOrder=false"_s);
    EXPECT_FALSE(bench.window.linkEnabled.has_value());
}

// The board link is found without the engine: it must be the engine's first match of the
// pattern, on texts made of the pieces that matter to it, line breaks and cut-off links included.
TEST(BoardLinkScanTest, FindsTheEnginesFirstMatch)
{
    const QString pieces[] = {
        u"<"_s,  u"a"_s,  u"A"_s,   u" href=\"/bsite/price/stockQuote"_s,
        u"."_s,  u"d"_s,  u"o"_s,   u"\""_s,
        u">"_s,  u"\r"_s, u"\n"_s,  u"x"_s,
        u"?q"_s, u"<A"_s, u"\">"_s, u"<a href=\"/bsite/price/stockQuote.do"_s};
    QRandomGenerator random(20261226);
    RegExp engine;
    engine.setPattern(QString::fromUtf16(patterns::BoardLink));
    int links = 0;
    for (int round = 0; round < 20000; ++round) {
        QString text;
        for (int i = random.bounded(16); i > 0; --i)
            text += pieces[random.bounded(int(std::size(pieces)))];
        const RegExpMatches matches = engine.Execute(text);
        const QStringView expected = matches.Count() > 0 ? matches.Item(0).view() : QStringView();
        const QStringView found = firstBoardLink(text);
        ASSERT_EQ(found.toString(), expected.toString()) << text.toStdString();
        if (!expected.isEmpty()) {
            ASSERT_EQ(found.data() - text.constData(), expected.data() - text.constData());
        }
        links += !expected.isEmpty();
    }
    EXPECT_GT(links, 1000) << "the texts hold links often enough to compare the two";
}

TEST_F(PageReaderTest, PageWithoutBoardLinkKeepsTheOldOne)
{
    for (const qint16 mode : {StockView, BoardView, ListView1}) {
        bench.window.linkEnabled.reset();
        bench.quote.KehaiURL = u"/bsite/price/stockQuote.do?old"_s;
        bench.app.DisplayMode = mode;
        bench.app.LastPageHtml = u"<A href=\"/bsite/member/menu.do\">メニュー</A>"_s;
        Get_KehaiURL(bench.context);
        EXPECT_EQ(bench.quote.KehaiURL, u"/bsite/price/stockQuote.do?old"_s);
        // Only the stock view disables the board button.
        EXPECT_EQ(bench.window.linkEnabled,
                  mode == StockView ? std::optional(false) : std::nullopt);
    }
}

TEST_F(PageReaderTest, HiddenValuesNeedTheFirstThreeInputs)
{
    const struct {
        QString page;
        QString atime, code, market;
    } cases[] = {
        {Inputs, u"20240715150212"_s, u"7203"_s, u"TKY"_s},
        // The Osaka selector becomes the third input.
        {u"<INPUT type=hidden value=1 name=atime><INPUT type=hidden value=6758 "_s
         "name=ipm_product_code><SELECT name=market><OPTION value=OSK selected>大証*</OPTION>"
         "<OPTION value=TKY>東証</OPTION></SELECT>"_s,
         u"1"_s, u"6758"_s, u"OSK"_s},
        // Blanks go first, then every "value=" and the name as the text held them, left to right:
        // a "value=" that the removals bring together stays.
        {u"<INPUT type=hidden value=valvalue=ue=X name=atime><INPUT type=hidden  value=72 03 "_s
         "name=ipm_product_code name=ipm_product_code><INPUT type=hidden value=T K Y name=market>"_s,
         u"value=X"_s, u"7203"_s, u"TKY"_s},
        // One input: nothing changes. Two: the third is missing and the reader ends there.
        {u"<INPUT type=hidden value=X name=atime>"_s, u"a"_s, u"c"_s, u"m"_s},
        {u"<INPUT type=hidden value=X name=atime><INPUT type=hidden value=Y "_s
         "name=ipm_product_code><TD>売気配株数</TD>"_s +
             boardCells({u"1"_s, u"2"_s, u"3"_s}),
         u"X"_s, u"Y"_s, u"m"_s},
    };
    for (const auto& c : cases) {
        bench.quote.KehaiAtime = u"a"_s;
        bench.quote.KehaiProductCode = u"c"_s;
        bench.quote.KehaiMarket = u"m"_s;
        EXPECT_EQ(board(c.page), u"untouched"_s) << c.page.toStdString();
        EXPECT_EQ(bench.quote.KehaiAtime, c.atime);
        EXPECT_EQ(bench.quote.KehaiProductCode, c.code);
        EXPECT_EQ(bench.quote.KehaiMarket, c.market);
    }
}

TEST_F(PageReaderTest, BoardRowsMarkTheCurrentPrice)
{
    const QStringList ordinary{u"500"_s,
                               u"<FONT color=#0000ff>1,240</FONT>"_s,
                               u"　"_s,
                               u"　"_s,
                               u"<FONT color=#ff0000>1,234</FONT>"_s,
                               u"300"_s,
                               u"1,000"_s,
                               u"1,230"_s,
                               u"12,000"_s};
    // A ten-character quantity widens the first column.
    QStringList wide = ordinary;
    wide[3] = u"1,234,567,890"_s;
    const struct {
        QString page;
        QString expected;
    } cases[] = {
        {boardPage(ordinary), u"500\t1240\t　\r\n　\t1234★\t300\r\n1000\t1230\t12000"_s},
        {boardPage(wide), u"500\t\t1240\t　\r\n1234567890\t1234★\t300\r\n1000\t\t1230\t12000"_s},
        // Market orders: the first row has no price cell.
        {boardPage(QStringList{u"1,200"_s, u"800"_s} + ordinary, u"<TD>成行</TD>"_s),
         u"1200\t成行\t800\r\n500\t1240\t　\r\n　\t1234★\t300\r\n1000\t1230\t12000"_s},
        // A price of eight columns gets no TAB; the star counts two.
        {boardPage({u"1"_s, u"12345678"_s, u"2"_s, u"3"_s, u"1,234"_s, u"4"_s}),
         u"1\t123456782\r\n3\t1234★\t4"_s},
        // Rows break off at the first missing cell; what was built stays.
        {boardPage({u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}), u"1\t2\t3"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(board(c.page), c.expected) << c.page.toStdString();
}

// The colour tags go one after another, then the commas: a removal that joins the text around it
// into a tag of a later kind lets that one go too, but never one of an earlier kind.
TEST_F(PageReaderTest, BoardColourTagsAreRemovedInTurn)
{
    const QString read = u"1\t%1\t9\r\n2\t3\t4"_s;
    const QString unread = u"1\t9\t2"_s; // the second cell is no figure
    const struct {
        QString figure;
        QString expected;
    } cases[] = {
        {u"<FONT color=#0000ff><FONT color=#ff0000>1,2</FONT>3</FONT>"_s, read.arg(u"123")},
        {u"<FONT color=#ff<FONT color=#0000ff>0000>7</FONT>"_s, read.arg(u"7")},
        {u"7</FO<FONT color=#ff0000>NT>"_s, read.arg(u"7")},
        // The blue tag made by the end tag's removal stays, and so does the red one.
        {u"<FONT color=#00</FONT>00ff>7"_s, unread},
        {u"<FONT color=#ff0000</FONT>>7"_s, unread},
        // A removed comma makes no tag.
        {u"7</F,ONT>"_s, unread},
    };
    for (const auto& c : cases)
        EXPECT_EQ(board(boardPage({u"1"_s, c.figure, u"9"_s, u"2"_s, u"3"_s, u"4"_s})), c.expected)
            << c.figure.toStdString();
}

TEST_F(PageReaderTest, NoBoardWithoutHeadingOrPrice)
{
    const QStringList figures{u"1"_s, u"2"_s, u"3"_s};
    // No sell-quantity heading.
    EXPECT_EQ(board(Inputs + boardCells(figures)), u"untouched"_s);
    // The price cell has no "&", or it comes too early: the price cannot be cut out.
    EXPECT_EQ(board(Inputs + u"<TD noWrap>a</TD><TD noWrap>1234</TD><TD>売気配株数</TD>"_s +
                    boardCells(figures)),
              u"untouched"_s);
    EXPECT_EQ(board(Inputs + u"<TD noWrap>a</TD><TD noWrap>&nbsp;1</TD><TD>売気配株数</TD>"_s +
                    boardCells(figures)),
              u"untouched"_s);
}

TEST_F(PageReaderTest, CellsAreNumberedByMatch)
{
    bench.app.LastPageHtml =
        u"<INPUT type=hidden value=TKY name=market>&nbsp;&nbsp; <INPUT type=submit>"_s
        "<TD>\r\n\t \u3000</TD><TD>2,500 &nbsp;(07/15\u300015:00)</TD>"
        "<TD>&nbsp;&nbsp;a&amp;b</TD><TD>リスト合計</TD><TD>x</TD><TD>リスト合計</TD>"_s;
    bench.app.QuoteText = u"old"_s;
    QString dump;
    PageCells cells;
    Get_MainHTML(bench.context, dump, cells);

    // The blank cell 1 is numbered but not listed; the market's name opens cell 0.
    const QStringList expected{u"東証*  "_s,    {},     u"2,500 (07/1515:00)"_s, u"  a&amp;b"_s,
                               u"リスト合計"_s, u"x"_s, u"リスト合計"_s};
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(cells[i], expected[i]) << i;
    EXPECT_EQ(dump, u"000\t東証*  \r\n002\t2,500 (07/1515:00)\r\n003\t  a&amp;b\r\n"_s
                    "004\tリスト合計\r\n005\tx\r\n006\tリスト合計\r\n");
    EXPECT_EQ(bench.app.QuoteText,
              u"東証*  \r\n2,500 (07/1515:00)\r\n  a&amp;b\r\nリスト合計\r\nx\r\nリスト合計\r\n"_s);
    EXPECT_EQ(bench.quote.ListTotalIndex, 6);
}

TEST_F(PageReaderTest, EveryMarketSelectorBecomesItsHiddenInputAndName)
{
    const QString tokyo = u"<SELECT name=market><OPTION value=TKY selected>東証*</OPTION>"_s
                          "<OPTION value=OSK>大証</OPTION></SELECT>"_s;
    const QString osaka = u"<SELECT name=market><OPTION value=OSK selected>大証*</OPTION>"_s
                          "<OPTION value=TKY>東証</OPTION></SELECT>"_s;
    const QString spaces = u"&nbsp;&nbsp; "_s;
    // Either selector, both, and one without the selector's start tag; another one stays.
    bench.app.LastPageHtml = u"<P>"_s + osaka + spaces + tokyo + u"<P>"_s + tokyo + spaces +
                             u"<SELECT name=market><OPTION value=NGY selected>名証*</OPTION>"_s +
                             u"<OPTION value=TKY>東証</OPTION></SELECT>"_s + spaces +
                             u"<B>東証*</OPTION><OPTION value=OSK>大証</OPTION></SELECT>"_s +
                             spaces + u"<P>"_s;
    QString board;
    Get_KehaiHTML(bench.context, board);
    QString dump;
    PageCells cells;
    Get_MainHTML(bench.context, dump, cells);

    EXPECT_EQ(bench.app.LastPageHtml,
              u"<P><INPUT type=hidden value=OSK name=market>大証*&nbsp;&nbsp; "_s
              "<INPUT type=hidden value=TKY name=market><P>"
              "<INPUT type=hidden value=TKY name=market>東証*&nbsp;&nbsp; "
              "<SELECT name=market><OPTION value=NGY selected>名証*</OPTION>"
              "<OPTION value=TKY>東証</OPTION></SELECT>&nbsp;&nbsp; <B>東証*<P>"_s);
    EXPECT_EQ(bench.quote.KehaiMarket, u"TKY"_s);
}

// The names make the text longer: written into the room the page has to spare, or into a new
// text when it has none or is shared, the page reads the same and a copy of it stays as it was.
TEST_F(PageReaderTest, MarketNamesFollowEveryHiddenMarketInput)
{
    const QString spaces = u"&nbsp;&nbsp; "_s;
    const QString tokyo = u"<INPUT type=hidden value=TKY name=market>"_s;
    const QString osaka = u"<INPUT type=hidden value=OSK name=market>"_s;
    const QString page = u"<P>"_s + tokyo + spaces + u"<P>"_s + osaka + spaces + u"<P>x"_s;
    const QString named =
        u"<P>"_s + tokyo + u"東証*"_s + spaces + u"<P>"_s + osaka + u"大証*"_s + spaces + u"<P>x"_s;
    for (const qsizetype room : {qsizetype(0), qsizetype(64)}) {
        for (const bool shared : {false, true}) {
            QString text;
            text.reserve(page.size() + room);
            text += page;
            const QString copy = shared ? text : QString();
            bench.app.LastPageHtml = std::move(text);
            QString dump;
            PageCells cells;
            Get_MainHTML(bench.context, dump, cells);
            EXPECT_EQ(bench.app.LastPageHtml, named) << room << shared;
            EXPECT_EQ(copy, shared ? page : QString());
        }
    }
}

TEST_F(PageReaderTest, CellsPastTheLastPlaceEndTheReading)
{
    QString page;
    for (int i = 0; i < 1005; ++i)
        page += u"<TD>c"_s + QString::number(i);
    bench.app.LastPageHtml = page + u"<BR>"_s;
    QString dump;
    PageCells cells;
    Get_MainHTML(bench.context, dump, cells);

    EXPECT_EQ(cells[999], u"c999");
    EXPECT_THROW(cells[1000], OmbraError);
    EXPECT_TRUE(dump.endsWith(u"999\tc999\r\n1000\tc1000\r\n"_s));
    EXPECT_TRUE(bench.app.QuoteText.endsWith(u"\r\nc1000\r\n"_s));
}
