// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "analysis/quote_text_builder.h"
#include "quote_test_support.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <gtest/gtest.h>

using namespace ombra;
using namespace ombra::test;
using namespace Qt::StringLiterals;

namespace {

struct StockFigures {
    QString name = u"トヨタ自動車"_s;
    QString price = u"2,500"_s;
    QString change = u"+25"_s;
    QString volume = u"12,345,600株"_s;
    QString market = u"東証*&nbsp;&nbsp;"_s;
};

QMap<int, QString> stockCells(const StockFigures& f)
{
    return {{23, f.market},
            {27, f.name},
            {35, f.price + u" &nbsp;(07/15 15:00)"_s},
            {42, f.change},
            {50, f.volume},
            {55, u"2,480(09:00)"_s},
            {60, u"2,510(10:12)"_s},
            {65, u"2,470(09:05)"_s},
            {88, u"気配"_s}};
}

QString stockPage(const StockFigures& figures = {})
{
    return cellPage(stockCells(figures));
}

struct ListRow {
    QString code;
    QString name;
    QString price;
    QString change;
};

// "リスト合計" at cell 15 and rows of 21 cells from cell 50, after a heading block from cell 31
// whose second cell is empty; a list without stocks has neither.
QString listPage(const QList<ListRow>& rows)
{
    QMap<int, QString> cells{{15, u"リスト合計"_s}};
    if (!rows.isEmpty())
        cells[31] = u"銘柄"_s;
    int row = 50;
    for (const ListRow& r : rows) {
        cells[row] = r.code + u"東証"_s;
        cells[row + 1] = r.name;
        cells[row + 7] = r.price;
        cells[row + 15] = r.change;
        row += 21;
    }
    return cellPage(cells, row + 5);
}

QStringList lines(const QString& text)
{
    return text.split(u"\r\n"_s);
}

class QuoteTextBuilderTest : public ::testing::Test {
protected:
    QuoteRun show(const QString& page)
    {
        bench.app.LastPageHtml = page;
        return データ抽出(bench.context);
    }

    QuoteBench bench;
};

} // namespace

TEST_F(QuoteTextBuilderTest, StockPageFirstQuote)
{
    bench.app.CurrentCode = 7203;
    bench.window.codeText = u"7203"_s;
    const QuoteRun run = show(stockPage());
    EXPECT_EQ(run.kind, PageKind::Stock);
    EXPECT_EQ(bench.app.QuoteText, u"トヨタ自動車\r\n"_s
                                   "07/15 15:00\r\n"
                                   "現     2,500      －\r\n"
                                   "比       +25\r\n"
                                   "出12,345,600      －\r\n"
                                   "\r\n"
                                   "始2,480  09:00\r\n"
                                   "高2,510  10:12\r\n"
                                   "安2,470  09:05");
    // The name cache: a new record, and the code box's tool tip.
    EXPECT_EQ(bench.record(7203), u"1 0 0 0 0 0 0 トヨタ自動車"_s);
    EXPECT_EQ(bench.window.toolTip, u"トヨタ自動車"_s);
}

TEST_F(QuoteTextBuilderTest, RefreshShowsWhatChanged)
{
    const struct {
        StockFigures next;
        QString priceLine;
        QString volumeLine;
    } cases[] = {
        {{.price = u"2,505"_s, .volume = u"12,345,800株"_s},
         u"現     2,505      +5"_s,
         u"出12,345,800     200"_s},
        {{.price = u"2,500"_s, .volume = u"12,345,800株"_s},
         u"現     2,500      －"_s,
         u"出12,345,800     200"_s},
        // No trade since the last refresh, or another stock: no changes.
        {{.price = u"2,505"_s}, u"現     2,505      －"_s, u"出12,345,600      －"_s},
        {{.name = u"デンソー"_s, .volume = u"12,345,800株"_s},
         u"現     2,500      －"_s,
         u"出12,345,800      －"_s},
    };
    for (const auto& c : cases) {
        bench.quote = {};
        show(stockPage());
        show(stockPage(c.next));
        const QStringList shown = lines(bench.app.QuoteText);
        EXPECT_EQ(shown[2], c.priceLine);
        EXPECT_EQ(shown[4], c.volumeLine);
    }
}

TEST_F(QuoteTextBuilderTest, ColumnWidthFollowsTheWidestFigure)
{
    // Widest length to width: room for the thousands separators.
    const std::pair<int, int> widths[] = {{3, 3}, {4, 5},  {5, 6},  {6, 7},
                                          {7, 9}, {8, 10}, {9, 11}, {10, 10}};
    for (const auto& [length, width] : widths) {
        show(stockPage({.price = u"1"_s, .change = u"0"_s, .volume = QString(length, u'1')}));
        // "現", the price right-aligned in the column, the change in seven columns.
        EXPECT_EQ(lines(bench.app.QuoteText)[2].size(), 1 + width + 7) << length;
    }
}

TEST_F(QuoteTextBuilderTest, NameCarriesTheMarketAndLosesEvery株)
{
    show(
        stockPage({.name = u"株式会社テスト"_s, .market = u"市場：東証ヘラクレス*&nbsp;&nbsp;"_s}));
    EXPECT_EQ(lines(bench.app.QuoteText)[0], u"式会社テストＨＣ　"_s);
    EXPECT_EQ(bench.quote.StockName, u"株式会社テストＨＣ　"_s);
    EXPECT_FALSE(bench.app.QuoteText.contains(u'株'));
}

TEST_F(QuoteTextBuilderTest, BoardPageShowsTheBoard)
{
    QMap<int, QString> cells = stockCells({});
    cells.remove(88);
    cells.remove(50);
    cells[47] = u"12,345,600株"_s;
    cells[61] = u"買気配株数"_s;
    const QString page =
        cellPage(cells) +
        u"<TD noWrap>a</TD><TD noWrap>2,500 &nbsp;</TD><TD>売気配株数</TD>"_s
        "<TD align=right>100 </TD><TD align=right>2,505 </TD><TD align=right>　 </TD>"
        "<TD align=right>　 </TD><TD align=right>2,500 </TD><TD align=right>200 </TD>";
    const QuoteRun run = show(page);
    EXPECT_EQ(run.kind, PageKind::Board);
    EXPECT_EQ(run.BoardText, u"100\t2505\t　\r\n　\t2500★\t200"_s);
    EXPECT_TRUE(bench.app.QuoteText.endsWith(
        u"出12,345,600      －\r\n\r\n100\t2505\t　\r\n　\t2500★\t200"_s))
        << bench.app.QuoteText.toStdString();
}

TEST_F(QuoteTextBuilderTest, ListPageRows)
{
    const QList<ListRow> rows{{u"7203"_s, u"トヨタ自動車"_s, u"2,500"_s, u"+25"_s},
                              {u"2914"_s, u"ＪＴ"_s, u"4,100"_s, u"-12"_s},
                              {u"6954"_s, u"ファナック"_s, u"－"_s, u"－"_s}};
    bench.app.DisplayMode = ListView1;
    bench.setRecord(2914, u"1 1 0 0 0 0 0 ＪＴ"_s); // a volume threshold of 0 fires in a list
    for (const qint32 withoutNames : {0, 1}) {
        bench.settings.setNumber(SettingKey::ListStockName, withoutNames);
        bench.app.AlarmFlag = false;
        const QuoteRun run = show(listPage(rows));
        EXPECT_EQ(run.kind, PageKind::List);
        const QString expected = withoutNames ? u"7203     2,500      +25\r\n"_s
                                                "2914     4,100      -12★\r\n"
                                                "6954        －       －"_s
                                              : u"7203 トヨタ     2,500      +25\r\n"_s
                                                "2914 ＪＴ　     4,100      -12★\r\n"
                                                "6954 ファナ        －       －"_s;
        EXPECT_EQ(bench.app.QuoteText, expected);
        EXPECT_TRUE(bench.app.AlarmFlag);
    }
    // Rows without a record get none: the name cache is for the stock and board views.
    EXPECT_EQ(bench.record(7203), QString());
}

// A list's figures as the page writes them, signed, grouped or not, zero or not whole, each in
// its column.
TEST_F(QuoteTextBuilderTest, ListFiguresInTheirColumns)
{
    const struct {
        QString price;
        QString change;
        QString line;
    } cases[] = {
        {u"1,579"_s, u"+0"_s, u"7203     1,579       －"_s},
        {u"0"_s, u"-0"_s, u"7203        －       －"_s},
        {u"171"_s, u"+1,234"_s, u"7203       171   +1,234"_s},
        {u"+0012"_s, u"-1,128"_s, u"7203        12   -1,128"_s},
        {u"12.5"_s, u"1,2,3"_s, u"7203        13     +123"_s},
        {u"1234567890123456"_s, u"x"_s, u"72031,234,567,890,123,456       －"_s},
    };
    bench.app.DisplayMode = ListView1;
    bench.settings.setNumber(SettingKey::ListStockName, 1);
    for (const auto& c : cases) {
        show(listPage({{u"7203"_s, u"トヨタ自動車"_s, c.price, c.change}}));
        EXPECT_EQ(bench.app.QuoteText, c.line) << c.price.toStdString();
    }
}

TEST_F(QuoteTextBuilderTest, EmptyAndUnknownPages)
{
    bench.app.DisplayMode = ListView3;
    show(listPage({}));
    EXPECT_EQ(bench.app.QuoteText, u"表示するデータがありません。"_s);
    EXPECT_FALSE(bench.window.autoRefreshChecked.has_value());

    // Not a page the builder knows: the cells stay shown and auto refresh goes off.
    const QuoteRun run = show(u"<P>ログイン<P>株価<BR>"_s);
    EXPECT_EQ(run.kind, PageKind::Unrecognised);
    EXPECT_EQ(bench.window.autoRefreshChecked, false);
    EXPECT_EQ(bench.app.QuoteText, u"ログイン\r\n株価\r\n"_s);
}

TEST_F(QuoteTextBuilderTest, AlarmStarLeadsOnlyInStockAndBoardView)
{
    bench.app.CurrentCode = 7203;
    bench.setRecord(7203, u"1 1 0 0 0 0 0 トヨタ自動車"_s);
    show(stockPage());
    EXPECT_TRUE(bench.app.QuoteText.startsWith(u"★トヨタ自動車\r\n"_s));

    // An unknown page in stock view while the alarm is still on shows the star alone.
    show(u"<P>x<BR>"_s);
    EXPECT_EQ(bench.app.QuoteText, u"★"_s);

    bench.app.DisplayMode = ListView2;
    show(listPage({{u"7203"_s, u"トヨタ自動車"_s, u"2,500"_s, u"+25"_s}}));
    EXPECT_EQ(bench.app.QuoteText, u"7203 トヨタ     2,500      +25★"_s);
}

// A search that brings an error page instead of the stock's: the last stock's name and price
// are not the new code's, so neither its name cache nor its alarms hear of them.
TEST_F(QuoteTextBuilderTest, AnotherPageLeavesTheCodesRecordAlone)
{
    bench.app.CurrentCode = 7203;
    show(stockPage());
    const QString highAlarmAt1000 = u"1 0 0 1 1000 0 0 ソフトバンクグループ"_s;
    bench.setRecord(9984, highAlarmAt1000);
    bench.app.CurrentCode = 9984;
    bench.window.codeText = u"9984"_s;
    bench.window.toolTip = u"ソフトバンクグループ"_s;
    for (const QString& page :
         {u"<H1>500 Internal Server Error</H1>"_s, u"<P>該当データなし<BR>"_s}) {
        show(page);
        EXPECT_EQ(bench.record(9984), highAlarmAt1000);
        EXPECT_EQ(bench.window.toolTip, u"ソフトバンクグループ"_s);
        EXPECT_FALSE(bench.app.AlarmFlag);
    }
    EXPECT_EQ(bench.app.QuoteText, u"該当データなし\r\n"_s);
}

TEST_F(QuoteTextBuilderTest, DumpFileBesideTheProgram)
{
    const QString dumpPath = bench.programFolder() + u"/受信データ.txt"_s;
    show(stockPage());
    EXPECT_FALSE(QFile::exists(dumpPath));

    bench.settings.setNumber(SettingKey::OutPutText, 1);
    for (const QString& page : {stockPage(), u"<P>メンテナンス中<P>x<BR>"_s}) {
        const QuoteRun run = show(page);
        QFile file(dumpPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QStringDecoder("windows-31j").decode(file.readAll()), run.CellDump + u"\r\n"_s);
    }
    EXPECT_FALSE(QFile::exists(QFileInfo(bench.iniPath()).dir().filePath(u"受信データ.txt"_s)));
}

TEST_F(QuoteTextBuilderTest, FailedRunKeepsTheCellList)
{
    bench.app.CurrentCode = 7203;
    bench.settings.setNumber(SettingKey::OutPutText, 1);
    QMap<int, QString> badPrice = stockCells({});
    badPrice[35] = u"2,500"_s; // no "(" before the time
    // List rows that run past the last cell.
    QMap<int, QString> longList{{980, u"リスト合計"_s}, {996, u"7203"_s}, {997, u"トヨタ"_s}};
    for (const QString& page : {cellPage(badPrice), cellPage(longList, 1000)}) {
        const QuoteRun run = show(page);
        EXPECT_NE(run.error.number, 0);
        EXPECT_TRUE(bench.app.QuoteText.endsWith(u"\r\n"_s)) << bench.app.QuoteText.toStdString();
        // The alarm check, the name cache and the dump are skipped.
        EXPECT_EQ(bench.record(7203), QString());
        EXPECT_FALSE(QFile::exists(bench.programFolder() + u"/受信データ.txt"_s));
    }
}

TEST_F(QuoteTextBuilderTest, OversizedFigureDoesNotStopLaterRefreshes)
{
    show(stockPage({.price = u"99,999,999,999"_s}));
    const QuoteRun run = show(stockPage());
    EXPECT_EQ(run.error.number, 0);
    EXPECT_TRUE(bench.app.QuoteText.startsWith(u"トヨタ自動車\r\n"_s));
}

TEST_F(QuoteTextBuilderTest, RefreshLeavesAnUnchangedSettingsFileAlone)
{
    bench.app.CurrentCode = 7203;
    bench.setRecord(7203, u"1 1 500 1 3000 1 100 トヨタ自動車"_s);
    show(stockPage());
    const QDateTime old = QDateTime::currentDateTime().addYears(-1);
    {
        QFile file(bench.iniPath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    show(stockPage());
    EXPECT_EQ(QFileInfo(bench.iniPath()).lastModified(), old);
}

TEST_F(QuoteTextBuilderTest, BusyDoesNothing)
{
    for (const bool busy : {true, false}) {
        bench.app.BusyFlag = busy;
        bench.app.ListFetchFlag = !busy;
        bench.app.QuoteText = u"before"_s;
        const QuoteRun run = show(stockPage());
        EXPECT_EQ(run.kind, PageKind::NotAnalysed);
        EXPECT_EQ(bench.app.QuoteText, u"before"_s);
    }
}

TEST_F(QuoteTextBuilderTest, OversizedAndBrokenPages)
{
    bench.app.CurrentCode = 7203;
    bench.settings.setNumber(SettingKey::OutPutText, 1);
    const QString lone = QString(QChar(0xDC00));
    QString huge = stockPage();
    huge += QString(u"<TD>x"_s).repeated(2'000'000); // 10 MB of cells past the last place
    const struct {
        QString page;
        PageKind kind;
    } cases[] = {
        {cellPage(stockCells({}), 100'000), PageKind::Stock},
        {huge, PageKind::Stock},
        {stockPage({.name = u"名"_s + lone + QChar(0xD800) + u"x"_s}), PageKind::Stock},
        {QString(100'000, u'<') + QString(100'000, u'>'), PageKind::Unrecognised},
    };
    for (const auto& c : cases) {
        const QuoteRun run = show(c.page);
        EXPECT_EQ(run.kind, c.kind);
        EXPECT_EQ(run.error.number, 0);
    }
    // The broken name went into the record as far as code page 932 can hold it.
    EXPECT_TRUE(bench.record(7203).startsWith(u"1 0 0 0 0 0 0 名"));
}
