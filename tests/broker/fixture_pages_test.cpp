// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/page_text.h"
#include "fixtures/page_template.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

namespace {

QString sampleMarkup(const char* file)
{
    const QString page =
        ombra::fixtures::loadPage(QStringLiteral(OMBRA_FIXTURES_DIR "/") + QLatin1String(file));
    EXPECT_FALSE(page.isEmpty()) << file;
    return ombra::bodyMarkup(page);
}

// The page's text cells as the quote reader numbers them: after the market selector has become
// a hidden input with the market's name in the next cell, each ">...<" with its blanks removed.
QStringList cells(QString markup)
{
    markup.replace(u"<SELECT name=market><OPTION value=TKY selected>東証*</OPTION>"
                   "<OPTION value=OSK>大証</OPTION></SELECT>"_s,
                   u"<INPUT type=hidden value=TKY name=market>"_s);
    markup.replace(u"<INPUT type=hidden value=TKY name=market>&nbsp;&nbsp; "_s,
                   u"<INPUT type=hidden value=TKY name=market>東証*&nbsp;&nbsp; "_s);
    static const QRegularExpression cell(u">[^<>]+<"_s);
    static const QRegularExpression blanks(u"[\\t\\r\\n \\x{3000}]"_s);
    QStringList found;
    for (auto it = cell.globalMatch(markup); it.hasNext();)
        found.append(
            it.next().captured().mid(1).chopped(1).remove(blanks).replace(u"&nbsp;"_s, u" "_s));
    return found;
}

qsizetype count(const QString& markup, const QString& pattern)
{
    return markup.count(QRegularExpression(pattern));
}

} // namespace

TEST(FixturePages, CellsLandWhereTheBuilderReadsThem)
{
    const struct {
        const char* file;
        std::map<int, QString> cells;
    } pages[] = {
        {"stock_quote.html",
         {{23, u"東証*  "_s},
          {27, u"トヨタ自動車"_s},
          {35, u"2,500 (07/1515:00)"_s},
          {42, u"+25"_s},
          {50, u"12,345,600株"_s},
          {55, u"2,480(09:00)"_s},
          {60, u"2,510(10:12)"_s},
          {65, u"2,470(09:05)"_s},
          {88, u"気配"_s}}},
        {"board.html",
         {{23, u"東証*  "_s},
          {27, u"トヨタ自動車"_s},
          {35, u"2,500 (07/1515:00)"_s},
          {42, u"+25"_s},
          {47, u"12,345,600株"_s},
          {61, u"買気配株数"_s},
          {62, u"3,600"_s}}},
        {"board_market_orders.html",
         {{35, u"2,500 (07/1515:00)"_s},
          {47, u"12,345,600株"_s},
          {61, u"買気配株数"_s},
          {62, u"1,200"_s},
          {63, u"成行"_s}}},
        // The rows: "リスト合計", 16 cells on a heading block (second cell empty: the +19 step),
        // then 21 cells a stock (code, name, price at +7, change at +15); an empty cell ends them.
        {"registered_list.html",
         {{15, u"リスト合計"_s},
          {31, u"■1～10件目"_s},
          {32, u""_s},
          {50, u"7203"_s},
          {51, u"トヨタ自動車"_s},
          {57, u"2,500"_s},
          {65, u"+25"_s},
          {71, u"6758"_s},
          {260, u"■11～20件目"_s},
          {261, u""_s},
          {279, u"9983"_s},
          {489, u"■21～24件目"_s},
          {490, u""_s},
          {571, u"6954"_s},
          {578, u"－"_s},
          {592, u""_s}}},
        {"registered_list_short.html",
         {{15, u"リスト合計"_s}, {32, u""_s}, {50, u"7203"_s}, {113, u"6954"_s}, {134, u""_s}}},
        {"registered_list_empty.html", {{15, u"リスト合計"_s}, {31, u""_s}}},
    };
    for (const auto& page : pages) {
        const QStringList found = cells(sampleMarkup(page.file));
        for (const auto& [index, text] : page.cells) {
            ASSERT_LT(index, found.size()) << page.file;
            EXPECT_EQ(found[index], text) << page.file << " cell " << index;
        }
        EXPECT_EQ(found.count(u"リスト合計"_s), page.cells.count(15) ? 1 : 0) << page.file;
        if (page.cells.count(88) == 0 && found.size() > 88) {
            EXPECT_NE(found[88], u"気配"_s) << page.file;
        }
    }
}

TEST(FixturePages, MarkupTheReadersMatch)
{
    const QString quote = sampleMarkup("stock_quote.html");
    EXPECT_EQ(count(quote, u"<A href=\"/bsite/price/stockQuote.do\\?[^<>]+\">"_s), 1);
    EXPECT_TRUE(quote.contains(u"<A href=\"/bsite/price/stockQuote.do?ipm_product_code=7203&amp;"
                               "market=TKY&amp;cayen.isStopOrder=false\">"_s));
    for (const char* file : {"stock_quote.html", "board.html", "board_market_orders.html"}) {
        const QString markup = sampleMarkup(file);
        EXPECT_TRUE(markup.contains(u"<INPUT type=hidden value=20240715150212 name=atime>"
                                    "<INPUT type=hidden value=7203 name=ipm_product_code>"_s))
            << file;
        EXPECT_TRUE(markup.contains(u"<SELECT name=market><OPTION value=TKY selected>東証*</OPTION>"
                                    "<OPTION value=OSK>大証</OPTION></SELECT>&nbsp;&nbsp; "_s))
            << file;
        EXPECT_EQ(count(markup, u"<INPUT type=hidden"_s), 2) << file;
    }

    const QString board = sampleMarkup("board.html");
    EXPECT_TRUE(board.contains(u"売気配株数"_s));
    EXPECT_FALSE(board.contains(u"成行"_s));
    const QRegularExpression noWrap(u"<TD noWrap>[^<>]+</TD>"_s);
    auto noWrapCells = noWrap.globalMatch(board);
    noWrapCells.next();
    EXPECT_EQ(noWrapCells.next().captured(), u"<TD noWrap>2,500 &nbsp;(07/15 15:00)</TD>"_s);
    // Board cells as the reader sees them once the colours are gone: quantity, price, quantity,
    // each ending in a blank, so no five-digit price makes the board wide.
    const auto boardCells = [](QString markup) {
        markup.remove(QRegularExpression(u"<FONT color=#(0000ff|ff0000)>|</FONT>|,"_s));
        return count(markup, u"<TD align=right>[^<>]+ </TD>"_s);
    };
    EXPECT_EQ(boardCells(board), 30);
    EXPECT_EQ(boardCells(sampleMarkup("board_market_orders.html")), 32);
    EXPECT_TRUE(board.contains(u"<TD align=right><FONT color=#0000ff>2,525 </FONT></TD>"_s));
    EXPECT_TRUE(board.contains(u"<TD align=right>　 </TD>"_s));

    const QString catalogue = sampleMarkup("list_catalogue.html");
    EXPECT_EQ(count(catalogue, u"<OPTION value=[1-9]+[^<>]*>[^<>]+</OPTION>"_s), 3);
    EXPECT_TRUE(catalogue.contains(u"<OPTION value=1 selected>メイン</OPTION>"_s));
}

TEST(FixturePages, MarkersOfThePageCheck)
{
    const struct {
        const char* file;
        QString marker;
    } pages[] = {
        {"login_form.html", u"ユーザネーム"_s},
        {"landing.html", u"取引/株価照会"_s},
        {"maintenance.html", u"Service exception"_s},
        {"no_data.html", u"該当データなし"_s},
        {"session_timeout.html", u"セッションタイムアウト"_s},
        {"buy_order.html", u"■現物買注文"_s},
        {"sell_order.html", u"■現物売注文"_s},
        {"order_list.html", u"■注文照会"_s},
        {"order_accepted.html", u"ご注文を受け付けました。"_s},
    };
    const QStringList markers{u"ユーザネーム"_s, u"取引/株価照会"_s, u"Service exception"_s,
                              u"該当データなし"_s, u"セッションタイムアウト"_s};
    for (const auto& page : pages) {
        const QString markup = sampleMarkup(page.file);
        EXPECT_TRUE(markup.contains(page.marker)) << page.file;
        for (const QString& other : markers) {
            if (other != page.marker) {
                EXPECT_FALSE(markup.contains(other)) << page.file << " holds another page's marker";
            }
        }
        // One hidden input at most: a visit here keeps the board's refresh values.
        EXPECT_LE(count(markup, u"<INPUT type=hidden"_s), 1) << page.file;
        EXPECT_FALSE(markup.contains(u"/bsite/price/stockQuote.do"_s)) << page.file;
        EXPECT_FALSE(markup.contains(u"{{"_s)) << page.file;
    }
}
