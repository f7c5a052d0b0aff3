// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
//
// A trading day in the real program, worked only through its windows against the demo broker:
// log in, search two codes, the board and its refresh, auto refresh with moving prices, the
// registered lists, the editor view and back, the mini window and back, an order page, and the
// close box; then the settings file key by key and the broker's requests in order.
#include "program_on_desktop.h"

#include <QRegularExpression>

namespace e2e {
namespace {

using TradingDay = ProgramOnDesktop;

// One line of the broker's request log that the day must show, once or as a run of at least
// `atLeast` lines in a row.
struct Request {
    QString line;
    int atLeast = 1;
    bool repeats = false;
};

Request once(const QString& line)
{
    return {line};
}

Request run(const QString& line, int atLeast)
{
    return {line, atLeast, true};
}

// The log matched against the expected requests in order; empty when it matches, else where
// it does not.
QString mismatch(const QStringList& log, const QList<Request>& expected)
{
    qsizetype at = 0;
    for (const Request& request : expected) {
        int seen = 0;
        while (at < log.size() && log[at] == request.line && (request.repeats || seen < 1)) {
            ++seen;
            ++at;
        }
        if (seen < request.atLeast)
            return QStringLiteral("expected %1 x%2 at line %3, saw %4 of them, then: %5")
                .arg(request.line)
                .arg(request.atLeast)
                .arg(at + 1)
                .arg(seen)
                .arg(at < log.size() ? log[at] : QStringLiteral("the end"));
    }
    if (at < log.size())
        return QStringLiteral("unexpected request at line %1: %2").arg(at + 1).arg(log[at]);
    return {};
}

const QString Search = QStringLiteral(
    "POST https /bsite/price/searchStock.do query= form=id,ipm_product_code cookie=yes "
    "status=200");

TEST_F(TradingDay, FromLoginToTheCloseBox)
{
    writeSettings(QStringLiteral("RefTime=500\r\nList1=000001\r\nList2=000002\r\n"));
    ASSERT_FALSE(startProgram().isEmpty()) << program.output().toStdString();
    QString text;

    // Log in with the demo account.
    ASSERT_TRUE(logIn()) << mainText().toStdString();

    // Two codes; the quote text starts with the stock's name.
    ASSERT_TRUE(searchCode(QStringLiteral("7203")));
    ASSERT_TRUE(waitForTextContaining(QStringLiteral("トヨタ自動車"), 20s, &text))
        << text.toStdString();
    ASSERT_TRUE(searchCode(QStringLiteral("6758")));
    ASSERT_TRUE(waitForTextContaining(QStringLiteral("ソニーグループ"), 20s, &text))
        << text.toStdString();

    // The board, then its refresh with F5: ten price rows of sell and buy quantities.
    ASSERT_TRUE(clickBoardButton());
    const auto isBoard = [](const QString& shown) {
        return shown.startsWith(QStringLiteral("ソニーグループ")) && shown.count(u'\t') >= 20;
    };
    ASSERT_TRUE(waitForText(20s, isBoard, &text)) << text.toStdString();
    ASSERT_TRUE(pressKeys({QStringLiteral("F5")}));
    ASSERT_TRUE(waitUntil(20s, [&] { return broker.requests().size() >= 6; }));
    ASSERT_TRUE(waitForText(20s, isBoard, &text)) << text.toStdString();

    // Back to the stock view, auto refresh on: the price moves from tick to tick.
    ASSERT_TRUE(searchCode(QStringLiteral("7203")));
    ASSERT_TRUE(waitForTextContaining(QStringLiteral("トヨタ自動車"), 20s, &text));
    const auto searches = [&] {
        return broker.requests().count(Search);
    };
    const qsizetype before = searches();
    ASSERT_TRUE(clickAutoRefresh());
    QSet<QString> prices;
    const QRegularExpression price(QStringLiteral("^現 +([0-9,]+)"),
                                   QRegularExpression::MultilineOption);
    ASSERT_TRUE(waitUntil(90s,
                          [&] {
                              prices.insert(price.match(mainText()).captured(1));
                              return searches() >= before + 20 && prices.size() >= 3;
                          }))
        << "searches " << searches() - before << ", prices seen " << prices.size();
    ASSERT_TRUE(clickAutoRefresh());

    // The registered lists: F6 the main one with every stock, F7 the watch list of four.
    ASSERT_TRUE(pressKeys({QStringLiteral("F6")}));
    ASSERT_TRUE(waitForText(
        20s,
        [](const QString& shown) {
            return shown.contains(QStringLiteral("7203")) && shown.contains(QStringLiteral("6954"));
        },
        &text))
        << text.toStdString();
    ASSERT_TRUE(pressKeys({QStringLiteral("F7")}));
    ASSERT_TRUE(waitForText(
        20s,
        [](const QString& shown) {
            return shown.split(u'\n', Qt::SkipEmptyParts).size() == 4 &&
                   shown.contains(QStringLiteral("7974"));
        },
        &text))
        << text.toStdString();
    const QString watchList = text;

    // Esc: the editor view, an empty page with no file chosen; Esc again: the list as it was.
    ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));
    ASSERT_TRUE(waitForText(
        10s, [](const QString& shown) { return shown.isEmpty(); }, &text))
        << text.toStdString();
    ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));
    ASSERT_TRUE(waitForText(
        10s, [&](const QString& shown) { return shown == watchList; }, &text))
        << text.toStdString();

    // A double-click on the text: the mini window in the main window's place; its small button
    // brings the main window back.
    const QRect mainArea = desktop.geometry(main);
    ASSERT_TRUE(desktop.click(main, textPoint(), 2));
    QString mini;
    ASSERT_TRUE(waitUntil(10s, [&] {
        QStringList shown = desktop.windows(program.pid(), QStringLiteral(".*"));
        shown.removeAll(main);
        mini = shown.isEmpty() || desktop.isShown(main) ? QString() : shown.first();
        return !mini.isEmpty();
    })) << "the mini window alone on the desktop";
    // It lies where the main window's text was.
    const QRect miniArea = desktop.geometry(mini);
    EXPECT_LT((miniArea.topLeft() - mainArea.topLeft()).manhattanLength(), 60)
        << miniArea.x() << "," << miniArea.y() << " against " << mainArea.x() << ","
        << mainArea.y();
    ASSERT_TRUE(desktop.click(mini, {miniArea.width() - 560 / 15 + 6, 5}));
    ASSERT_TRUE(waitUntil(10s, [&] { return desktop.isShown(main) && !desktop.isShown(mini); }))
        << "mini " << mini.toStdString() << " at " << miniArea.x() << "," << miniArea.y() << " "
        << miniArea.width() << "x" << miniArea.height();

    // F9: the buy order page of the code in the box, shown in the browser area.
    ASSERT_TRUE(pressKeys({QStringLiteral("F9")}));
    ASSERT_TRUE(waitUntil(20s, [&] {
        return broker.requests().contains(QStringLiteral(
            "GET https /bsite/member/stock/buyOrderEntry.do query=ipm_product_code form= "
            "cookie=yes status=200"));
    }));

    ASSERT_TRUE(closeWithCloseBox()) << program.output().toStdString();

    const QString list = QStringLiteral(
        "POST https /bsite/member/portfolio/registeredStockList.do query= form=list_number,%1,"
        "fix_btn cookie=yes status=200");
    const QString mismatched = mismatch(
        broker.requests(),
        {
            once(
                QStringLiteral("GET http /bsite/visitor/top.do query= form= cookie=no status=200")),
            once(QStringLiteral("POST https /bsite/visitor/loginUserCheck.do query= "
                                "form=username,password cookie=no status=200")),
            once(Search),
            once(Search),
            once(QStringLiteral("GET https /bsite/price/stockQuote.do "
                                "query=ipm_product_code,market,cayen.isStopOrder form= cookie=yes "
                                "status=200")),
            run(QStringLiteral("POST https /bsite/price/stockQuote.do query= "
                               "form=,atime,ipm_product_code,market cookie=yes status=200"),
                1),
            run(Search, 21),
            once(list.arg(1)),
            once(list.arg(2)),
            once(QStringLiteral("GET https /bsite/member/stock/buyOrderEntry.do "
                                "query=ipm_product_code form= cookie=yes status=200")),
        });
    EXPECT_TRUE(mismatched.isEmpty()) << mismatched.toStdString() << "\n"
                                      << broker.requests().join(u'\n').toStdString();

    const SettingsMap saved = program.settings();
    EXPECT_EQ(saved.value(QStringLiteral("General/Stock")), QStringLiteral("7203 6758"));
    EXPECT_EQ(saved.value(QStringLiteral("General/AutoRef")), QStringLiteral("0"));
    EXPECT_EQ(saved.value(QStringLiteral("General/RefTime")), QStringLiteral("500"));
    EXPECT_EQ(saved.value(QStringLiteral("General/List1")), QStringLiteral("000001"));
    EXPECT_EQ(saved.value(QStringLiteral("General/List2")), QStringLiteral("000002"));
    // The ID is kept protected, the password not at all: the box to save it was left clear.
    EXPECT_FALSE(saved.value(QStringLiteral("User/ID_1")).isEmpty());
    EXPECT_FALSE(saved.value(QStringLiteral("User/ID_1")).contains(QStringLiteral("demo")));
    EXPECT_EQ(saved.value(QStringLiteral("User/Pass")), QString());
    EXPECT_EQ(saved.value(QStringLiteral("User/PassSave")), QStringLiteral("0"));
}

// A high-price alarm set on the settings dialog's alarm tab and applied fires during auto
// refresh: its switch is turned off in the stock's record, the threshold kept.
TEST_F(TradingDay, AnAlarmSetInTheSettingsDialogFiresDuringAutoRefresh)
{
    writeSettings(QStringLiteral("RefTime=500\r\n"));
    ASSERT_FALSE(startProgram().isEmpty());
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(searchCode(QStringLiteral("7203")));
    ASSERT_TRUE(waitForTextContaining(QStringLiteral("トヨタ自動車"), 20s));

    ASSERT_TRUE(pressKeys({QStringLiteral("F4")}));
    const auto dialog = desktop.waitForWindow(program.pid(), QStringLiteral("^Config$"), 20s);
    ASSERT_TRUE(dialog);
    // The first tab, then the arrow keys along the strip to "ｱﾗｰﾑ".
    ASSERT_TRUE(desktop.click(*dialog, {21, 18}));
    ASSERT_TRUE(desktop.keys(
        *dialog, {QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Right")}));
    // Price at or above 1 yen: it fires at the next refresh.
    ASSERT_TRUE(desktop.click(*dialog, {116, 81}));
    ASSERT_TRUE(desktop.keys(*dialog, {QStringLiteral("ctrl+a")}));
    ASSERT_TRUE(desktop.type(*dialog, QStringLiteral("1")));
    ASSERT_TRUE(desktop.click(*dialog, {38, 82}));
    ASSERT_TRUE(desktop.click(*dialog, {136, 184})); // 適用
    ASSERT_TRUE(pressKeys({QStringLiteral("F4")}));
    ASSERT_TRUE(waitUntil(10s, [&] { return !desktop.isShown(*dialog); }));
    const auto record = [&] {
        return program.settings().value(QStringLiteral("Alerm/7203")).split(u' ');
    };
    // Applied: the record holds the switch on and the threshold.
    ASSERT_TRUE(waitUntil(5s, [&] { return record().mid(0, 7).join(u' ') == u"1 0 0 1 1 0 0"; }))
        << record().join(u' ').toStdString();

    const auto searches = [&] {
        return broker.requests().filter(QStringLiteral("searchStock")).size();
    };
    const qsizetype before = searches();
    ASSERT_TRUE(clickAutoRefresh());
    ASSERT_TRUE(waitUntil(30s, [&] { return searches() >= before + 5; }));
    ASSERT_TRUE(clickAutoRefresh());
    ASSERT_TRUE(closeWithCloseBox());

    const QStringList fired = record();
    ASSERT_EQ(fired.size(), 8) << fired.join(u' ').toStdString();
    EXPECT_EQ(fired.mid(0, 7).join(u' '), QStringLiteral("1 0 0 0 1 0 0"))
        << "the high-price switch off once it fired";
    EXPECT_EQ(fired[7], QStringLiteral("トヨタ自動車"));
}

} // namespace
} // namespace e2e
