// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
//
// A trading day in the real program, worked only through its windows against the demo broker,
// from a first start without any settings file: the broker's address added to the file the
// program made, the login, two codes, the board and its refresh, the day's settings on the
// settings dialog (interval, the lists fetched from the broker, alarm thresholds), auto refresh
// with moving prices, a volume alarm and a high-price alarm (the mark, three flashes, the
// one-shot switch turned off), the settings changed again and seen to take effect, the three
// registered lists with their alarm marks, the editor view and back, the mini window and back,
// a buy order sent from the order page, and the close box; then the settings file key by key
// and the broker's requests in order.
#include "program_on_desktop.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace e2e {
namespace {

using namespace std::chrono;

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
const QString BoardRefresh =
    QStringLiteral("POST https /bsite/price/stockQuote.do query= "
                   "form=,atime,ipm_product_code,market cookie=yes status=200");
const QString ListCatalogue =
    QStringLiteral("GET https /bsite/member/portfolio/registeredStockList.do query= form= "
                   "cookie=yes status=200");
const QString BuyOrderEntry = QStringLiteral(
    "GET https /bsite/member/stock/buyOrderEntry.do query=ipm_product_code form= cookie=yes "
    "status=200");
const QString BuyOrderSent = QStringLiteral(
    "POST https /bsite/member/stock/buyOrderConfirm.do query= "
    "form=ipm_product_code,quantity,price_kind,price,period,trade_password cookie=yes status=200");

QString listRequest(int number)
{
    return QStringLiteral("POST https /bsite/member/portfolio/registeredStockList.do query= "
                          "form=list_number,%1,fix_btn cookie=yes status=200")
        .arg(number);
}

// The settings dialog's controls, in twips as it lays them out: the tabs' controls on their
// frame, the buttons on the dialog.
namespace dialog {
constexpr QPoint FrameOrigin(240, 420);
enum Tab { Basic, Extended, Editor, Alarm, List };
constexpr QRect RefreshInterval(2400, 240, 615, 300);
constexpr QRect QuoteColour(960, 300, 1095, 300);
constexpr QRect AlarmChecks[] = {{240, 300, 1515, 195}, {240, 720, 915, 195}};
constexpr QRect AlarmBoxes[] = {{1620, 240, 795, 275}, {1080, 660, 855, 275}};
constexpr QRect FetchLists(1080, 240, 1695, 315);
constexpr QRect ListBoxes[] = {
    {180, 840, 1035, 300}, {1320, 840, 1035, 300}, {2460, 840, 1035, 300}};
constexpr QRect Apply(1440, 2580, 1215, 375);
} // namespace dialog

// The choices' places in their lists: intervals of 1, 5, 10, 30 and 60 seconds; light grey,
// dark grey and black.
constexpr int OneSecond = 0;
constexpr int FiveSeconds = 1;
constexpr int IntervalChoices = 5;
constexpr int Black = 2;
constexpr int ColourChoices = 3;

enum AlarmRow { VolumeAlarm, HighPriceAlarm };

// How many of the main text area's pixels are dark: none while the quote text is grey.
int darkPixels(const QImage& window)
{
    int dark = 0;
    // Below the menu row and the code box, inside the text box's border.
    for (int y = 40; y < window.height() - 8; ++y) {
        for (int x = 8; x < window.width() - 24; ++x)
            dark += qGray(window.pixel(x, y)) < 0x60;
    }
    return dark;
}

class TradingDay : public ProgramOnDesktop {
protected:
    // No settings file at all: the day starts as a new user's first start.
    void SetUp() override
    {
        ASSERT_TRUE(desktop.error().isEmpty()) << desktop.error().toStdString();
        ASSERT_TRUE(broker.isListening());
        ASSERT_TRUE(program.runOwnCopy());
    }

    // Each step says its name in any failure within it.
    template <typename Step> void step(const char* name, Step body)
    {
        SCOPED_TRACE(name);
        body();
    }

    // --- the settings dialog ---

    void openSettingsDialog()
    {
        ASSERT_TRUE(pressKeys({QStringLiteral("F4")}));
        const auto shown = desktop.waitForWindow(program.pid(), QStringLiteral("^Config$"), 20s);
        ASSERT_TRUE(shown) << "no settings dialog";
        m_dialog = *shown;
    }

    void closeSettingsDialog()
    {
        ASSERT_TRUE(pressKeys({QStringLiteral("F4")}));
        ASSERT_TRUE(waitUntil(10s, [&] { return !desktop.isShown(m_dialog); }));
    }

    static QPoint centre(QRect twips) { return twips.center() / 15; }
    static QPoint onFrame(QRect twips) { return centre(twips.translated(dialog::FrameOrigin)); }

    void showTab(dialog::Tab tab)
    {
        // The wheel over the strip: to the first tab, then along to the one asked for.
        constexpr QPoint strip(21, 18);
        ASSERT_TRUE(desktop.wheel(m_dialog, strip, -5));
        if (tab != dialog::Basic) {
            ASSERT_TRUE(desktop.wheel(m_dialog, strip, int(tab)));
        }
    }

    // Chooses an entry of a list box with the mouse wheel: to the first entry, then down.
    void choose(QRect listBox, int index, int count)
    {
        const QPoint at = onFrame(listBox);
        // The first turn down also leaves a box without a choice at its first entry.
        ASSERT_TRUE(desktop.wheel(m_dialog, at, 1));
        ASSERT_TRUE(desktop.wheel(m_dialog, at, -count));
        if (index > 0) {
            ASSERT_TRUE(desktop.wheel(m_dialog, at, index));
        }
    }

    // A threshold typed into its box; a figure that is not 0 ticks the row's box as typed.
    void typeThreshold(AlarmRow row, const QString& figure)
    {
        ASSERT_TRUE(desktop.click(m_dialog, onFrame(dialog::AlarmBoxes[row])));
        ASSERT_TRUE(desktop.keys(m_dialog, {QStringLiteral("ctrl+a")}));
        ASSERT_TRUE(desktop.type(m_dialog, figure));
    }

    void apply() { ASSERT_TRUE(desktop.click(m_dialog, centre(dialog::Apply))); }

    // The pointer off the dialog's controls, so that none is drawn as under it.
    void movePointerAway() const
    {
        desktop.run(QStringLiteral("xdotool"),
                    {QStringLiteral("mousemove"), QStringLiteral("--window"), m_dialog,
                     QStringLiteral("3"), QStringLiteral("3")});
    }

    // The alarm row's check box as drawn.
    QImage alarmCheckBox(AlarmRow row) const
    {
        movePointerAway();
        const QRect box = dialog::AlarmChecks[row].translated(dialog::FrameOrigin);
        return desktop.picture(m_dialog).copy(QRect(box.topLeft() / 15, QSize(18, 16)));
    }

    // --- the main window ---

    // The alarm record of a stock in the settings file, its fields.
    QStringList alarmRecord(const QString& code) const
    {
        return program.settings().value(QStringLiteral("Alerm/") + code).split(u' ');
    }

    qsizetype searches() const { return broker.requests().count(Search); }

    // The main window's flashes, each the moment (ms) its call for attention began and ended:
    // from the first, which must come within `firstWithin`, until none has come for longer
    // than the flash timer's period.
    QList<QPair<qint64, qint64>> flashes(milliseconds firstWithin)
    {
        QElapsedTimer clock;
        clock.start();
        QList<QPair<qint64, qint64>> seen;
        bool on = false;
        waitUntil(firstWithin + 10s, [&] {
            const bool now = desktop.demandsAttention(main);
            if (now && !on)
                seen.append({clock.elapsed(), -1});
            else if (!now && on)
                seen.last().second = clock.elapsed();
            on = now;
            return seen.isEmpty() ? clock.elapsed() > firstWithin.count()
                                  : !on && clock.elapsed() - seen.last().first > 2000;
        });
        return seen;
    }

    static std::string describe(const QList<QPair<qint64, qint64>>& flashes)
    {
        QStringList spans;
        for (const auto& [from, to] : flashes)
            spans << QStringLiteral("%1-%2").arg(from).arg(to);
        return spans.join(u' ').toStdString();
    }

    // An alarm during auto refresh: the broker's next page of 7203 shows the trade; its answers
    // are held back meanwhile so that the page after it comes late and the mark stays in view
    // while the flashes are counted. The dialog keeps the focus, so the main window flashes.
    void alarmFiresOnTrade(const QString& price, const QString& shares, QString* text)
    {
        ASSERT_TRUE(desktop.click(m_dialog, {3, 3}));
        ASSERT_TRUE(broker.control(
            QStringLiteral("trade?code=7203&price=%1&shares=%2").arg(price, shares)));
        ASSERT_TRUE(broker.control(
            QStringLiteral("fault?path=/bsite/price/searchStock.do&action=delay:8000")));
        // Three flashes 1.2 s apart, each a call for attention of half a second, then no more.
        // The window manager ends the first call now and then at once, even before it could be
        // seen, so two seen count as well, the last two on the flash timer's beat.
        const auto seen = flashes(20s);
        ASSERT_TRUE(seen.size() == 3 || seen.size() == 2) << "flashes (ms): " << describe(seen);
        EXPECT_NEAR(seen.last().first - seen[seen.size() - 2].first, 1200, 300)
            << "flashes (ms): " << describe(seen);
        EXPECT_LE(seen.last().first - seen.first().first, 2400 + 300)
            << "flashes (ms): " << describe(seen);
        *text = mainText();
        ASSERT_TRUE(
            broker.control(QStringLiteral("fault?path=/bsite/price/searchStock.do&action=none")));
    }

    // A point of the order page beside its heading, just before the form: the tab key goes
    // from there to the share count.
    QPoint orderFormStart() const
    {
        const QRect area = desktop.geometry(main);
        return {area.width() - 40, 140};
    }

    // The main window may come back as another window once it shows a page (the browser's
    // drawing surface), so it is looked for again.
    bool showsOrderPage()
    {
        const QStringList windows = desktop.windows(program.pid(), QStringLiteral("^無題$"));
        if (windows.size() != 1)
            return false;
        main = windows.first();
        const QImage shown = desktop.picture(main);
        for (int y = 30; y < shown.height() / 2; ++y) {
            if (shown.pixel(shown.width() / 2, y) == qRgb(0x00, 0x33, 0x66))
                return true;
        }
        return false;
    }

    QString m_dialog;
};

TEST_F(TradingDay, FromAFirstStartToTheCloseBox)
{
    QString text;

    step("a first start without settings makes the file on exit", [&] {
        ASSERT_FALSE(startProgram().isEmpty()) << program.output().toStdString();
        ASSERT_TRUE(closeWithCloseBox()) << program.output().toStdString();
        const SettingsMap made = program.settings();
        EXPECT_EQ(made.value(QStringLiteral("General/RefTime")), QStringLiteral("10000"));
        EXPECT_EQ(made.value(QStringLiteral("General/TF1_Color")), QStringLiteral("12632256"));
        EXPECT_FALSE(made.contains(QStringLiteral("General/BrokerHost")));
    });
    if (HasFatalFailure())
        return;

    step("the broker's address added to the file, as by hand; logged in", [&] {
        QStringDecoder codePage932("windows-31j");
        QString file = codePage932(program.settingsBytes());
        ASSERT_TRUE(file.startsWith(QStringLiteral("[General]\r\n")));
        file.insert(11, QStringLiteral("BrokerHost=%1\r\nBrokerCA=%2\r\n")
                            .arg(broker.address(), QStringLiteral(OMBRA_BROKER_SIM_CA)));
        program.writeSettings(file);
        ASSERT_FALSE(startProgram().isEmpty()) << program.output().toStdString();
        ASSERT_TRUE(logIn()) << mainText().toStdString();
    });
    if (HasFatalFailure())
        return;

    step("two codes searched; the board opened and refreshed", [&] {
        ASSERT_TRUE(searchCode(QStringLiteral("7203")));
        ASSERT_TRUE(waitForTextContaining(QStringLiteral("トヨタ自動車"), 20s, &text))
            << text.toStdString();
        ASSERT_TRUE(searchCode(QStringLiteral("6758")));
        ASSERT_TRUE(waitForTextContaining(QStringLiteral("ソニーグループ"), 20s, &text))
            << text.toStdString();
        // Ten price rows of sell and buy quantities.
        const auto isBoard = [](const QString& shown) {
            return shown.startsWith(QStringLiteral("ソニーグループ")) && shown.count(u'\t') >= 20;
        };
        ASSERT_TRUE(clickBoardButton());
        ASSERT_TRUE(waitForText(20s, isBoard, &text)) << text.toStdString();
        const qsizetype refreshes = broker.requests().count(BoardRefresh);
        ASSERT_TRUE(pressKeys({QStringLiteral("F5")}));
        ASSERT_TRUE(
            waitUntil(20s, [&] { return broker.requests().count(BoardRefresh) > refreshes; }));
        ASSERT_TRUE(waitForText(20s, isBoard, &text)) << text.toStdString();
        // Back to the stock view of the first code for the rest of the day.
        ASSERT_TRUE(searchCode(QStringLiteral("7203")));
        ASSERT_TRUE(waitForText(
            20s,
            [](const QString& shown) { return shown.startsWith(QStringLiteral("トヨタ自動車")); },
            &text))
            << text.toStdString();
    });
    if (HasFatalFailure())
        return;

    QImage uncheckedBox;
    step("the day's settings: a one-second interval, the broker's lists, two alarms", [&] {
        openSettingsDialog();
        ASSERT_NO_FATAL_FAILURE(showTab(dialog::Basic));
        ASSERT_NO_FATAL_FAILURE(choose(dialog::RefreshInterval, OneSecond, IntervalChoices));

        ASSERT_NO_FATAL_FAILURE(showTab(dialog::List));
        ASSERT_TRUE(desktop.click(m_dialog, onFrame(dialog::FetchLists)));
        ASSERT_TRUE(waitForTextContaining(QStringLiteral("リスト取得完了"), 20s, &text))
            << text.toStdString();
        for (int list = 0; list < 3; ++list)
            ASSERT_NO_FATAL_FAILURE(choose(dialog::ListBoxes[list], list, 3));

        ASSERT_NO_FATAL_FAILURE(showTab(dialog::Alarm));
        uncheckedBox = alarmCheckBox(HighPriceAlarm);
        ASSERT_NO_FATAL_FAILURE(typeThreshold(VolumeAlarm, QStringLiteral("1000000")));
        ASSERT_NO_FATAL_FAILURE(typeThreshold(HighPriceAlarm, QStringLiteral("5000")));
        EXPECT_TRUE(alarmCheckBox(HighPriceAlarm) != uncheckedBox) << "the box drawn ticked";
        ASSERT_NO_FATAL_FAILURE(apply());
        // Applied and saved at once.
        ASSERT_TRUE(waitUntil(10s, [&] {
            return alarmRecord(QStringLiteral("7203")).mid(0, 7).join(u' ') ==
                   u"1 1 1000000 1 5000 0 0";
        })) << alarmRecord(QStringLiteral("7203")).join(u' ').toStdString();
        const SettingsMap saved = program.settings();
        EXPECT_EQ(saved.value(QStringLiteral("General/RefTime")), QStringLiteral("1000"));
        EXPECT_EQ(saved.value(QStringLiteral("General/List3")), QStringLiteral("000003"));
    });
    if (HasFatalFailure())
        return;

    step("auto refresh: a search a second, the price moving", [&] {
        const qsizetype before = searches();
        ASSERT_TRUE(clickAutoRefresh());
        QSet<QString> prices;
        const QRegularExpression price(QStringLiteral("^現 +([0-9,]+)"),
                                       QRegularExpression::MultilineOption);
        ASSERT_TRUE(waitUntil(60s,
                              [&] {
                                  prices.insert(price.match(mainText()).captured(1));
                                  return searches() >= before + 10 && prices.size() >= 3;
                              }))
            << "searches " << searches() - before << ", prices seen " << prices.size();
    });
    if (HasFatalFailure())
        return;

    step("the volume alarm: two million shares in one refresh", [&] {
        ASSERT_NO_FATAL_FAILURE(
            alarmFiresOnTrade(QStringLiteral("2500"), QStringLiteral("2000000"), &text));
        EXPECT_TRUE(text.startsWith(QStringLiteral("★トヨタ自動車"))) << text.toStdString();
        // Not a one-shot: its switch stays on.
        EXPECT_EQ(alarmRecord(QStringLiteral("7203")).mid(0, 7).join(u' '),
                  QStringLiteral("1 1 1000000 1 5000 0 0"));
    });
    if (HasFatalFailure())
        return;

    step("the high-price alarm: 5,000 yen; its switch turned off", [&] {
        ASSERT_NO_FATAL_FAILURE(
            alarmFiresOnTrade(QStringLiteral("5000"), QStringLiteral("100"), &text));
        EXPECT_TRUE(text.startsWith(QStringLiteral("★トヨタ自動車"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("5,000"))) << text.toStdString();
        EXPECT_EQ(alarmRecord(QStringLiteral("7203")).mid(0, 7).join(u' '),
                  QStringLiteral("1 1 1000000 0 5000 0 0"));
        // The dialog opened again shows it off.
        ASSERT_NO_FATAL_FAILURE(closeSettingsDialog());
        ASSERT_NO_FATAL_FAILURE(openSettingsDialog());
        ASSERT_NO_FATAL_FAILURE(showTab(dialog::Alarm));
        EXPECT_TRUE(alarmCheckBox(HighPriceAlarm) == uncheckedBox) << "the box drawn clear";
    });
    if (HasFatalFailure())
        return;

    step("settings changed: five seconds, black text, a volume threshold of 0", [&] {
        // The quote text grey, read with no selection left by a copy.
        ASSERT_TRUE(desktop.click(main, textPoint()));
        // At most the text cursor is drawn dark.
        EXPECT_LE(darkPixels(desktop.picture(main)), 20) << "grey text";
        ASSERT_NO_FATAL_FAILURE(showTab(dialog::Basic));
        ASSERT_NO_FATAL_FAILURE(choose(dialog::RefreshInterval, FiveSeconds, IntervalChoices));
        ASSERT_NO_FATAL_FAILURE(showTab(dialog::Extended));
        ASSERT_NO_FATAL_FAILURE(choose(dialog::QuoteColour, Black, ColourChoices));
        ASSERT_NO_FATAL_FAILURE(showTab(dialog::Alarm));
        ASSERT_NO_FATAL_FAILURE(typeThreshold(VolumeAlarm, QStringLiteral("0")));
        ASSERT_NO_FATAL_FAILURE(apply());
        ASSERT_TRUE(waitUntil(10s, [&] {
            return alarmRecord(QStringLiteral("7203")).mid(0, 7).join(u' ') == u"1 1 0 0 5000 0 0";
        })) << alarmRecord(QStringLiteral("7203")).join(u' ').toStdString();
        ASSERT_NO_FATAL_FAILURE(closeSettingsDialog());

        // The interval: the searches come five seconds apart.
        QElapsedTimer clock;
        clock.start();
        QList<qint64> arrivals;
        qsizetype seen = searches();
        ASSERT_TRUE(waitUntil(30s, [&] {
            if (searches() > seen) {
                seen = searches();
                arrivals << clock.elapsed();
            }
            return arrivals.size() >= 3;
        }));
        for (qsizetype i = 1; i < arrivals.size(); ++i) {
            EXPECT_GE(arrivals[i] - arrivals[i - 1], 4500) << "search " << i;
            EXPECT_LE(arrivals[i] - arrivals[i - 1], 9000) << "search " << i;
        }
        // The threshold: every refresh now fires the volume alarm.
        ASSERT_TRUE(waitForText(
            20s,
            [](const QString& shown) { return shown.startsWith(QStringLiteral("★トヨタ自動車")); },
            &text))
            << text.toStdString();
        // The colour: the quote text drawn black, read once the selection of the copy is gone.
        ASSERT_TRUE(desktop.click(main, textPoint()));
        EXPECT_GT(darkPixels(desktop.picture(main)), 200) << "black text";
        ASSERT_TRUE(clickAutoRefresh());
    });
    if (HasFatalFailure())
        return;

    QString watchList;
    step("the registered lists F6, F7 and F8 with the alarm's marks", [&] {
        // Only 7203 has an alarm switched on; list rows fire a volume threshold of 0.
        const auto markedRows = [](const QString& shown) {
            QStringList marked;
            for (const QString& row : shown.split(u'\n', Qt::SkipEmptyParts)) {
                if (row.contains(u'★'))
                    marked << row;
            }
            return marked;
        };
        ASSERT_TRUE(pressKeys({QStringLiteral("F6")}));
        ASSERT_TRUE(waitForText(
            20s,
            [](const QString& shown) {
                return shown.contains(QStringLiteral("7203")) &&
                       shown.contains(QStringLiteral("6954"));
            },
            &text))
            << text.toStdString();
        QStringList marked = markedRows(text);
        ASSERT_EQ(marked.size(), 1) << text.toStdString();
        EXPECT_TRUE(marked[0].contains(QStringLiteral("7203"))) << marked[0].toStdString();
        EXPECT_TRUE(marked[0].endsWith(u'★')) << marked[0].toStdString();

        ASSERT_TRUE(pressKeys({QStringLiteral("F7")}));
        ASSERT_TRUE(waitForText(
            20s,
            [](const QString& shown) {
                return shown.split(u'\n', Qt::SkipEmptyParts).size() == 4 &&
                       shown.contains(QStringLiteral("7974"));
            },
            &text))
            << text.toStdString();
        marked = markedRows(text);
        ASSERT_EQ(marked.size(), 1) << text.toStdString();
        EXPECT_TRUE(marked[0].contains(QStringLiteral("7203"))) << marked[0].toStdString();
        watchList = text;

        const qsizetype lists = broker.requests().count(listRequest(3));
        ASSERT_TRUE(pressKeys({QStringLiteral("F8")}));
        ASSERT_TRUE(
            waitUntil(20s, [&] { return broker.requests().count(listRequest(3)) > lists; }));
        ASSERT_TRUE(waitForText(
            20s, [&](const QString& shown) { return shown != watchList; }, &text));
        EXPECT_FALSE(text.contains(u'★')) << text.toStdString();
        ASSERT_TRUE(pressKeys({QStringLiteral("F7")}));
        ASSERT_TRUE(waitForText(
            20s,
            [](const QString& shown) { return shown.split(u'\n', Qt::SkipEmptyParts).size() == 4; },
            &watchList))
            << watchList.toStdString();
    });
    if (HasFatalFailure())
        return;

    step("the editor view and back", [&] {
        // Esc: an empty page with no file chosen; Esc again: the list as it was.
        ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));
        ASSERT_TRUE(waitForText(
            10s, [](const QString& shown) { return shown.isEmpty(); }, &text))
            << text.toStdString();
        ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));
        ASSERT_TRUE(waitForText(
            10s, [&](const QString& shown) { return shown == watchList; }, &text))
            << text.toStdString();
    });
    if (HasFatalFailure())
        return;

    step("the mini window and back", [&] {
        // A double-click on the text: the mini window in the main window's place; its small
        // button brings the main window back.
        const QRect mainArea = desktop.geometry(main);
        ASSERT_TRUE(desktop.click(main, textPoint(), 2));
        QString mini;
        ASSERT_TRUE(waitUntil(10s, [&] {
            QStringList shown = desktop.windows(program.pid(), QStringLiteral(".*"));
            shown.removeAll(main);
            shown.removeAll(m_dialog);
            mini = shown.isEmpty() || desktop.isShown(main) ? QString() : shown.first();
            return !mini.isEmpty();
        })) << "the mini window alone on the desktop";
        const QRect miniArea = desktop.geometry(mini);
        EXPECT_LT((miniArea.topLeft() - mainArea.topLeft()).manhattanLength(), 60)
            << miniArea.x() << "," << miniArea.y() << " against " << mainArea.x() << ","
            << mainArea.y();
        ASSERT_TRUE(desktop.click(mini, {miniArea.width() - 560 / 15 + 6, 5}));
        ASSERT_TRUE(waitUntil(10s, [&] { return desktop.isShown(main) && !desktop.isShown(mini); }))
            << "mini " << mini.toStdString() << " at " << miniArea.x() << "," << miniArea.y() << " "
            << miniArea.width() << "x" << miniArea.height();
    });
    if (HasFatalFailure())
        return;

    step("a buy order sent from the order page (F9), then the text again (F3 twice)", [&] {
        ASSERT_TRUE(pressKeys({QStringLiteral("F9")}));
        ASSERT_TRUE(waitUntil(20s, [&] { return broker.requests().contains(BuyOrderEntry); }));
        // The page fills the text area, drawn with the broker's blue rules; from beside its
        // heading the tab key goes through the form's boxes.
        ASSERT_TRUE(waitUntil(30s, [&] { return showsOrderPage(); }));
        ASSERT_TRUE(desktop.click(main, orderFormStart()));
        ASSERT_TRUE(pressKeys({QStringLiteral("Tab")}));
        ASSERT_TRUE(desktop.type(main, QStringLiteral("100")));
        ASSERT_TRUE(pressKeys({QStringLiteral("Tab"), QStringLiteral("Tab")}));
        ASSERT_TRUE(desktop.type(main, QStringLiteral("2400")));
        ASSERT_TRUE(pressKeys({QStringLiteral("Tab"), QStringLiteral("Tab")}));
        ASSERT_TRUE(desktop.type(main, QStringLiteral("demo")));
        ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
        ASSERT_TRUE(waitUntil(20s, [&] { return broker.requests().contains(BuyOrderSent); }))
            << broker.requests().join(u'\n').toStdString();
        ASSERT_TRUE(pressKeys({QStringLiteral("F3"), QStringLiteral("F3")}));
        ASSERT_TRUE(searchCode(QStringLiteral("7203")));
        ASSERT_TRUE(waitForText(
            20s,
            [](const QString& shown) { return shown.startsWith(QStringLiteral("★トヨタ自動車")); },
            &text))
            << text.toStdString();
    });
    if (HasFatalFailure())
        return;

    step("the close box",
         [&] { ASSERT_TRUE(closeWithCloseBox()) << program.output().toStdString(); });
    if (HasFatalFailure())
        return;

    step("the broker's requests, in order", [&] {
        const QString mismatched = mismatch(
            broker.requests(),
            {
                once(QStringLiteral(
                    "GET http /bsite/visitor/top.do query= form= cookie=no status=200")),
                once(QStringLiteral("POST https /bsite/visitor/loginUserCheck.do query= "
                                    "form=username,password cookie=no status=200")),
                once(Search),
                once(Search),
                once(QStringLiteral("GET https /bsite/price/stockQuote.do "
                                    "query=ipm_product_code,market,cayen.isStopOrder form= "
                                    "cookie=yes status=200")),
                run(BoardRefresh, 1),
                once(Search),
                once(ListCatalogue),
                run(Search, 15),
                once(listRequest(1)),
                once(listRequest(2)),
                once(listRequest(3)),
                once(listRequest(2)),
                once(BuyOrderEntry),
                once(BuyOrderSent),
                once(Search),
            });
        EXPECT_TRUE(mismatched.isEmpty()) << mismatched.toStdString() << "\n"
                                          << broker.requests().join(u'\n').toStdString();
    });

    step("the settings file, key by key", [&] {
        SettingsMap saved = program.settings();
        // The place the window manager gave the window.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+ \\d+ \\d+ \\d+$"))
                        .match(saved.take(QStringLiteral("General/Position")))
                        .hasMatch());
        // The ID kept protected, the password not at all: the box to save it was left clear.
        const QString id = saved.take(QStringLiteral("User/ID_1"));
        EXPECT_FALSE(id.isEmpty());
        EXPECT_FALSE(id.contains(QStringLiteral("demo")));
        const SettingsMap expected{
            {QStringLiteral("General/BrokerHost"), broker.address()},
            {QStringLiteral("General/BrokerCA"), QStringLiteral(OMBRA_BROKER_SIM_CA)},
            {QStringLiteral("General/Transparency"), QStringLiteral("255")},
            {QStringLiteral("General/Stock"), QStringLiteral("7203 6758")},
            {QStringLiteral("General/StockSort"), QStringLiteral("0")},
            {QStringLiteral("General/TF1_Font"), QStringLiteral("ＭＳ ゴシック")},
            {QStringLiteral("General/TF1_Color"), QStringLiteral("0")},
            {QStringLiteral("General/TF1_Size"), QStringLiteral("10")},
            {QStringLiteral("General/TF2_Font"), QStringLiteral("ＭＳ Ｐゴシック")},
            {QStringLiteral("General/TF2_Color"), QStringLiteral("0")},
            {QStringLiteral("General/TF2_Size"), QStringLiteral("10")},
            {QStringLiteral("General/AutoRef"), QStringLiteral("0")},
            {QStringLiteral("General/WinPos"), QStringLiteral("0")},
            {QStringLiteral("General/RefTime"), QStringLiteral("5000")},
            {QStringLiteral("General/Title"), QStringLiteral("無題")},
            {QStringLiteral("General/Editファイル"), QString()},
            {QStringLiteral("General/ListList"),
             QStringLiteral("000001メイン 000002監視 000003長期保有")},
            {QStringLiteral("General/List1"), QStringLiteral("000001")},
            {QStringLiteral("General/List2"), QStringLiteral("000002")},
            {QStringLiteral("General/List3"), QStringLiteral("000003")},
            {QStringLiteral("General/ListStockName"), QStringLiteral("0")},
            {QStringLiteral("User/Pass"), QString()},
            {QStringLiteral("User/PassSave"), QStringLiteral("0")},
            // The high-price switch off since it fired; the volume threshold 0 last applied.
            {QStringLiteral("Alerm/7203"), QStringLiteral("1 1 0 0 5000 0 0 トヨタ自動車")},
            {QStringLiteral("Alerm/6758"), QStringLiteral("1 0 0 0 0 0 0 ソニーグループ")},
        };
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(saved.take(it.key()), it.value()) << it.key().toStdString();
        for (auto it = saved.begin(); it != saved.end(); ++it)
            ADD_FAILURE() << "unexpected key " << it.key().toStdString() << "="
                          << it.value().toStdString();
    });
}

} // namespace
} // namespace e2e
