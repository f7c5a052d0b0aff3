// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "analysis/quote_text_builder.h"
#include "broker/page_text.h"
#include "fixtures/page_template.h"
#include "quote_test_support.h"

#include <gtest/gtest.h>

using namespace ombra;
using namespace ombra::test;
using namespace Qt::StringLiterals;

namespace {

const QString BoardLink =
    u"/bsite/price/stockQuote.do?ipm_product_code=7203&market=TKY&cayen.isStopOrder=false"_s;

// The broker's pages, as the browser serializes them, shown one after another like refreshes.
class FixturePagesTest : public ::testing::Test {
protected:
    FixturePagesTest()
    {
        bench.app.CurrentCode = 7203;
        bench.window.codeText = u"7203"_s;
    }

    QuoteRun show(const char* file, const QHash<QString, QString>& figures = {})
    {
        const QString page = fixtures::loadPage(
            QStringLiteral(OMBRA_FIXTURES_DIR "/") + QLatin1String(file), figures);
        EXPECT_FALSE(page.isEmpty()) << file;
        bench.app.LastPageHtml = bodyMarkup(page);
        return データ抽出(bench.context);
    }

    QuoteBench bench;
};

} // namespace

TEST_F(FixturePagesTest, QuotePageAndItsRefresh)
{
    EXPECT_EQ(show("stock_quote.html").kind, PageKind::Stock);
    EXPECT_EQ(bench.app.QuoteText, u"トヨタ自動車\r\n"
                                   "07/15 15:00\r\n"
                                   "現     2,500      －\r\n"
                                   "比       +25\r\n"
                                   "出12,345,600      －\r\n"
                                   "\r\n"
                                   "始2,480  09:00\r\n"
                                   "高2,510  10:12\r\n"
                                   "安2,470  09:05"_s);
    EXPECT_EQ(bench.quote.KehaiURL, BoardLink);
    EXPECT_EQ(bench.quote.KehaiAtime, u"20240715150212");
    EXPECT_EQ(bench.quote.KehaiProductCode, u"7203");
    EXPECT_EQ(bench.quote.KehaiMarket, u"TKY");
    EXPECT_EQ(bench.record(7203), u"1 0 0 0 0 0 0 トヨタ自動車");
    EXPECT_EQ(bench.window.toolTip, u"トヨタ自動車");

    show("stock_quote.html", {{u"price"_s, u"2,495"_s}, {u"volume"_s, u"12,346,600"_s}});
    EXPECT_TRUE(bench.app.QuoteText.contains(u"\r\n現     2,495      -5\r\n"));
    EXPECT_TRUE(bench.app.QuoteText.contains(u"\r\n出12,346,600   1,000\r\n"));
}

TEST_F(FixturePagesTest, BoardPages)
{
    show("stock_quote.html");
    bench.app.DisplayMode = BoardView;
    const QuoteRun board = show("board.html");
    EXPECT_EQ(board.kind, PageKind::Board);
    const QStringList rows = board.BoardText.split(u"\r\n"_s);
    ASSERT_EQ(rows.size(), 10);
    EXPECT_EQ(rows[0], u"3600\t2525\t　");
    EXPECT_EQ(rows[5], u"　\t2500★\t5100");
    EXPECT_TRUE(bench.app.QuoteText.endsWith(u"出12,345,600      －\r\n\r\n"_s + board.BoardText));
    // The board page has no board link: the quote page's stays.
    EXPECT_EQ(bench.quote.KehaiURL, BoardLink);

    const QuoteRun marketOrders = show("board_market_orders.html");
    EXPECT_TRUE(marketOrders.BoardText.startsWith(u"1200\t成行\t800\r\n3600\t2525\t　\r\n"));
}

TEST_F(FixturePagesTest, RegisteredLists)
{
    bench.app.DisplayMode = ListView1;
    bench.setRecord(7203, u"1 0 0 1 2500 0 0 トヨタ"_s);
    show("registered_list.html");
    const QStringList rows = bench.app.QuoteText.split(u"\r\n"_s);
    ASSERT_EQ(rows.size(), 24);
    EXPECT_EQ(rows[0], u"7203 トヨタ     2,500      +25★");
    EXPECT_EQ(rows[4], u"6861 キーエ    67,772   -1,128");
    EXPECT_EQ(rows[23], u"6954 ファナ        －       －");
    EXPECT_TRUE(bench.app.AlarmFlag);
    // The high-price alarm fired once and is off now; the list's name went into the record.
    EXPECT_EQ(bench.record(7203), u"1 0 0 0 2500 0 0 トヨタ自動車");

    show("registered_list_empty.html");
    EXPECT_EQ(bench.app.QuoteText, u"表示するデータがありません。");
}

TEST_F(FixturePagesTest, OtherPagesLeaveTheBoardFormValues)
{
    show("stock_quote.html");
    bench.app.DisplayMode = ListView1;
    for (const char* page :
         {"landing.html", "login_form.html", "maintenance.html", "no_data.html",
          "session_timeout.html", "list_catalogue.html", "buy_order.html", "order_list.html"}) {
        bench.window.autoRefreshChecked.reset();
        EXPECT_EQ(show(page).kind, PageKind::Unrecognised) << page;
        EXPECT_EQ(bench.window.autoRefreshChecked, false);
        EXPECT_EQ(bench.quote.KehaiAtime, u"20240715150212") << page;
        EXPECT_EQ(bench.quote.KehaiProductCode, u"7203") << page;
        EXPECT_EQ(bench.quote.KehaiMarket, u"TKY") << page;
    }
}
