// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "market.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace ombra::sim {

namespace {

struct Listing {
    const char16_t* code;
    const char16_t* name;
    const char16_t* sector;
    qint64 previousClose;
};

// The stocks of the demo lists, at the previous close the sample pages show.
constexpr Listing Listings[] = {
    {u"7203", u"トヨタ自動車", u"輸送用機器", 2475},
    {u"6758", u"ソニーグループ", u"電気機器", 13050},
    {u"9984", u"ソフトバンクグループ", u"情報・通信業", 9120},
    {u"8306", u"三菱ＵＦＪフィナンシャル・グループ", u"銀行業", 1581},
    {u"6861", u"キーエンス", u"電気機器", 68900},
    {u"9432", u"日本電信電話", u"情報・通信業", 171},
    {u"7974", u"任天堂", u"その他製品", 8035},
    {u"4063", u"信越化学工業", u"化学", 6420},
    {u"8035", u"東京エレクトロン", u"電気機器", 35600},
    {u"6501", u"日立製作所", u"電気機器", 13440},
    {u"9983", u"ファーストリテイリング", u"小売業", 41250},
    {u"4502", u"武田薬品工業", u"医薬品", 4180},
    {u"8058", u"三菱商事", u"卸売業", 3290},
    {u"6098", u"リクルートホールディングス", u"サービス業", 6900},
    {u"7267", u"本田技研工業", u"輸送用機器", 1820},
    {u"8316", u"三井住友フィナンシャルグループ", u"銀行業", 9850},
    {u"4519", u"中外製薬", u"医薬品", 5930},
    {u"6367", u"ダイキン工業", u"機械", 22150},
    {u"6902", u"デンソー", u"輸送用機器", 2580},
    {u"7751", u"キヤノン", u"電気機器", 4390},
    {u"2914", u"日本たばこ産業", u"食料品", 4305},
    {u"9433", u"ＫＤＤＩ", u"情報・通信業", 4650},
    {u"4661", u"オリエンタルランド", u"サービス業", 4871},
    {u"6954", u"ファナック", u"電気機器", 4450},
};

QString signedText(qint64 value)
{
    return value > 0 ? u'+' + Market::grouped(value) : Market::grouped(value);
}

QString percentText(qint64 part, qint64 whole)
{
    const double percent = whole == 0 ? 0.0 : 100.0 * double(part) / double(whole);
    return QString::asprintf(percent > 0 ? "+%.2f" : "%.2f", percent);
}

QString changeColour(qint64 change)
{
    // Rising prices in red and falling in blue, as Japanese quote pages show them.
    return change > 0   ? QStringLiteral("#ff0000")
           : change < 0 ? QStringLiteral("#0000ff")
                        : QStringLiteral("#000000");
}

} // namespace

Market::Market(quint32 seed)
    : m_random(seed)
{
    for (const Listing& listing : Listings) {
        Stock stock;
        stock.code = QString::fromUtf16(listing.code);
        stock.name = QString::fromUtf16(listing.name);
        stock.sector = QString::fromUtf16(listing.sector);
        stock.previousClose = listing.previousClose;
        const qint64 tick = tickSize(listing.previousClose);
        stock.open = std::max(tick, listing.previousClose + tick * m_random.bounded(-3, 4));
        stock.price = stock.high = stock.low = stock.open;
        stock.highTime = stock.lowTime = QStringLiteral("09:00");
        stock.volume = qint64(stock.unit) * m_random.bounded(100, 5000);
        stock.turnover = double(stock.volume) * double(stock.price);
        m_stocks.append(stock);
    }
}

QStringList Market::codes() const
{
    QStringList codes;
    for (const Stock& stock : m_stocks)
        codes.append(stock.code);
    return codes;
}

bool Market::contains(QStringView code) const
{
    return find(code) != nullptr;
}

QString Market::name(QStringView code) const
{
    const Stock* stock = find(code);
    return stock ? stock->name : QString();
}

int Market::unit(QStringView code) const
{
    const Stock* stock = find(code);
    return stock ? stock->unit : 0;
}

Market::Stock* Market::find(QStringView code)
{
    const auto it = std::find_if(m_stocks.begin(), m_stocks.end(),
                                 [code](const Stock& stock) { return stock.code == code; });
    return it == m_stocks.end() ? nullptr : &*it;
}

const Market::Stock* Market::find(QStringView code) const
{
    return const_cast<Market*>(this)->find(code);
}

qint64 Market::tickSize(qint64 price)
{
    return price < 1000 ? 1 : price < 5000 ? 5 : price < 30000 ? 10 : 50;
}

bool Market::setNextTrade(QStringView code, qint64 price, qint64 shares)
{
    Stock* stock = find(code);
    if (!stock || price <= 0 || shares < 0)
        return false;
    stock->nextPrice = price;
    stock->nextShares = shares;
    return true;
}

void Market::trade(Stock& stock, const QDateTime& now)
{
    qint64 traded = 0;
    if (stock.nextPrice > 0) {
        stock.price = std::exchange(stock.nextPrice, 0);
        traded = std::exchange(stock.nextShares, 0);
    } else {
        // One refresh in five sees no trade at all: the volume stays and the price with it.
        if (m_random.bounded(5) == 0)
            return;
        const qint64 tick = tickSize(stock.price);
        stock.price = std::max(tick, stock.price + tick * m_random.bounded(-2, 3));
        traded = qint64(stock.unit) * m_random.bounded(1, 60);
    }
    stock.volume += traded;
    stock.turnover += double(traded) * double(stock.price);
    const QString time = now.toString(QStringLiteral("HH:mm"));
    if (stock.price > stock.high) {
        stock.high = stock.price;
        stock.highTime = time;
    }
    if (stock.price < stock.low) {
        stock.low = stock.price;
        stock.lowTime = time;
    }
}

Figures Market::figures(const Stock& stock, const QDateTime& now)
{
    const qint64 change = stock.price - stock.previousClose;
    const qint64 vwapTenths =
        stock.volume == 0 ? stock.price * 10 : qint64(stock.turnover * 10 / double(stock.volume));
    QDate previousDay = now.date().addDays(-1);
    while (previousDay.dayOfWeek() > 5)
        previousDay = previousDay.addDays(-1);
    const auto versusClose = [&](qint64 value) {
        return signedText(value - stock.previousClose);
    };
    const auto percentVersusClose = [&](qint64 value) {
        return percentText(value - stock.previousClose, stock.previousClose);
    };
    return {
        {QStringLiteral("code"), stock.code},
        {QStringLiteral("name"), stock.name},
        {QStringLiteral("sector"), stock.sector},
        {QStringLiteral("unit"), QString::number(stock.unit)},
        {QStringLiteral("price"), grouped(stock.price)},
        {QStringLiteral("date"), now.toString(QStringLiteral("MM/dd"))},
        {QStringLiteral("time"), now.toString(QStringLiteral("HH:mm"))},
        {QStringLiteral("change"), signedText(change)},
        {QStringLiteral("change_pct"), percentText(change, stock.previousClose)},
        {QStringLiteral("change_color"), changeColour(change)},
        {QStringLiteral("prev_close"), grouped(stock.previousClose)},
        {QStringLiteral("prev_date"), previousDay.toString(QStringLiteral("MM/dd"))},
        {QStringLiteral("vwap"),
         grouped(vwapTenths / 10) + u'.' + QString::number(vwapTenths % 10)},
        {QStringLiteral("volume"), grouped(stock.volume)},
        {QStringLiteral("turnover"), grouped(qint64(stock.turnover / 1e6))},
        {QStringLiteral("open"), grouped(stock.open)},
        {QStringLiteral("open_time"), QStringLiteral("09:00")},
        {QStringLiteral("open_change"), versusClose(stock.open)},
        {QStringLiteral("open_change_pct"), percentVersusClose(stock.open)},
        {QStringLiteral("high"), grouped(stock.high)},
        {QStringLiteral("high_time"), stock.highTime},
        {QStringLiteral("high_change"), versusClose(stock.high)},
        {QStringLiteral("high_change_pct"), percentVersusClose(stock.high)},
        {QStringLiteral("low"), grouped(stock.low)},
        {QStringLiteral("low_time"), stock.lowTime},
        {QStringLiteral("low_change"), versusClose(stock.low)},
        {QStringLiteral("low_change_pct"), percentVersusClose(stock.low)},
        {QStringLiteral("ask"), grouped(stock.price + tickSize(stock.price))},
        {QStringLiteral("bid"), grouped(stock.price)},
        {QStringLiteral("board_time"), now.toString(QStringLiteral("HH:mm"))},
        {QStringLiteral("atime"), now.toString(QStringLiteral("yyyyMMddHHmmss"))},
    };
}

Figures Market::quote(QStringView code, const QDateTime& now)
{
    Stock* stock = find(code);
    if (!stock)
        return {};
    trade(*stock, now);
    return figures(*stock, now);
}

Figures Market::board(QStringView code, const QDateTime& now, bool* marketOrders)
{
    Stock* stock = find(code);
    if (!stock)
        return {};
    trade(*stock, now);
    Figures result = figures(*stock, now);
    // The board follows the price: the best bid is the last price, the asks one tick apart.
    const qint64 tick = tickSize(stock->price);
    const auto quantity = [&] {
        return grouped(qint64(stock->unit) * m_random.bounded(1, 200));
    };
    for (int level = 1; level <= 5; ++level) {
        const QString n = QString::number(level);
        result.insert(QStringLiteral("ask") + n, grouped(stock->price + level * tick));
        result.insert(QStringLiteral("ask_qty") + n, quantity());
        result.insert(QStringLiteral("bid") + n,
                      grouped(std::max<qint64>(0, stock->price - (level - 1) * tick)));
        result.insert(QStringLiteral("bid_qty") + n, quantity());
    }
    *marketOrders = m_random.bounded(6) == 0;
    if (*marketOrders) {
        result.insert(QStringLiteral("market_sell_qty"), quantity());
        result.insert(QStringLiteral("market_buy_qty"), quantity());
    }
    return result;
}

Figures Market::list(const QStringList& codes, const QDateTime& now)
{
    Figures result;
    int rising = 0;
    int falling = 0;
    double percentSum = 0;
    double turnover = 0;
    for (const QString& code : codes) {
        Stock* stock = find(code);
        if (!stock)
            continue;
        trade(*stock, now);
        const Figures row = figures(*stock, now);
        for (const char16_t* key : {u"time", u"price", u"prev_close", u"volume", u"open", u"change",
                                    u"change_pct", u"high", u"low"})
            result.insert(code + u'.' + QString::fromUtf16(key),
                          row.value(QString::fromUtf16(key)));
        result.insert(code + QStringLiteral(".color"), row.value(QStringLiteral("change_color")));
        const qint64 change = stock->price - stock->previousClose;
        rising += change > 0;
        falling += change < 0;
        percentSum += 100.0 * double(change) / double(stock->previousClose);
        turnover += stock->turnover;
    }
    const qsizetype count = std::max<qsizetype>(1, codes.size());
    result.insert(QStringLiteral("rising"), QString::number(rising));
    result.insert(QStringLiteral("falling"), QString::number(falling));
    result.insert(QStringLiteral("unchanged"), QString::number(codes.size() - rising - falling));
    result.insert(QStringLiteral("average_change_pct"),
                  QString::asprintf(percentSum > 0 ? "+%.2f" : "%.2f", percentSum / double(count)));
    result.insert(QStringLiteral("total_turnover"), grouped(qint64(turnover / 1e6)));
    result.insert(QStringLiteral("date"), now.toString(QStringLiteral("MM/dd")));
    result.insert(QStringLiteral("time"), now.toString(QStringLiteral("HH:mm")));
    return result;
}

QString Market::grouped(qint64 value)
{
    QString digits = QString::number(std::llabs(value));
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return value < 0 ? u'-' + digits : digits;
}

} // namespace ombra::sim
