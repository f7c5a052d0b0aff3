// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/broker_address.h"
#include "broker/transport.h"
#include "broker_server.h"
#include "main_window_fixture.h"
#include "tls_identity.h"
#include "ui/main/browser_area.h"
#include "ui/main/keys_and_timers.h"
#include "ui/main/page_view.h"
#include "ui/main/waiting_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <array>

using namespace ombra;
using namespace Qt::Literals::StringLiterals;

namespace {

// The program against the demo broker on a free loopback port, logged in as the demo user.
class QuoteRequestsTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.listenOnLoopback());
        writeFile(u"broker-ca.pem"_s, sim::testAuthority().toPem());
        m_settingsText =
            u"[General]\r\nBrokerHost=127.0.0.1:%1\r\nBrokerCA=%2\r\n"_s.arg(m_server.serverPort())
                .arg(filePath(u"broker-ca.pem"_s));
    }
    void startWith(const QString& moreSettings = {})
    {
        writeIni((m_settingsText + moreSettings).toUtf8());
        startMainWindow();
    }
    void logIn()
    {
        m_app->transport().Webbrowser_Post(
            brokerAddress(settings(), u"/bsite/visitor/loginUserCheck.do"),
            {u"username"_s, u"password"_s}, {u"demo"_s, u"demo"_s});
    }
    // The broker's log lines since the last call: "POST https /path query= form=a,b cookie=yes".
    QStringList requests()
    {
        const QStringList& lines = m_server.log().lines();
        const QStringList fresh = lines.mid(m_seen);
        m_seen = lines.size();
        return fresh;
    }
    void search(const QString& code)
    {
        form().StockCB->setEditText(QString());
        type(code);
        press(Qt::Key_F5);
    }
    QString text1() const { return form().Text1->toPlainText(); }
    // The quote text as the text box holds it: its lines end in a line feed alone.
    QString shownQuoteText() const
    {
        return QString(state().QuoteText).replace(u"\r\n"_s, u"\n"_s);
    }

    sim::BrokerServer m_server{sim::SiteOptions{}};
    QString m_settingsText;
    qsizetype m_seen = 0;
};

const QString SearchRequest =
    u"POST https /bsite/price/searchStock.do query= form=id,ipm_product_code cookie=yes status=200"_s;
const QString BoardOpen =
    u"GET https /bsite/price/stockQuote.do query=ipm_product_code,market,cayen.isStopOrder form= cookie=yes status=200"_s;
const QString BoardRefresh =
    u"POST https /bsite/price/stockQuote.do query= form=,atime,ipm_product_code,market cookie=yes status=200"_s;

} // namespace

TEST_F(QuoteRequestsTest, F5AndTheSearchButtonShowTheStocksQuoteText)
{
    m_server.site().setClock([] { return QDateTime(QDate(2026, 12, 23), QTime(10, 15)); });
    startWith();
    logIn();
    requests();
    search(u"7203"_s);
    EXPECT_EQ(requests(), QStringList{SearchRequest});
    // The first page of the demo's seeded walk: no trade since an earlier refresh, so no changes.
    EXPECT_EQ(text1(),
              u"トヨタ自動車\n12/23 10:15\n現  2,465      －\n比    -10\n出285,400      －\n\n"
              u"始2,465  09:00\n高2,465  09:00\n安2,465  09:00"_s)
        << qPrintable(text1());
    EXPECT_EQ(text1(), shownQuoteText());
    EXPECT_EQ(state().CurrentCode, 7203);
    EXPECT_EQ(form().stockText(), u"7203"_s);
    EXPECT_TRUE(form().btnMain->isEnabled());
    EXPECT_TRUE(form().btnLink->isEnabled()) << "the quote page has a board link";

    QTest::mouseClick(form().btnMain, Qt::LeftButton);
    EXPECT_EQ(requests(), QStringList{SearchRequest});
    EXPECT_EQ(form().stockText(), u"7203"_s) << "no second copy";
}

TEST_F(QuoteRequestsTest, OnlyCodesFrom1000To9999AreSearched)
{
    startWith();
    logIn();
    requests();
    const struct {
        const char16_t* code;
        bool searched;
    } cases[] = {{u"999", false}, {u"1000", true}, {u"9999", true}, {u"0", false}, {u"", false}};
    for (const auto& c : cases) {
        form().StockCB->setEditText(QString::fromUtf16(c.code));
        form().btnMain_Click();
        EXPECT_EQ(requests().size(), c.searched ? 1 : 0) << qPrintable(QString::fromUtf16(c.code));
    }
    state().BusyFlag = true; // a login is running
    form().StockCB->setEditText(u"7203"_s);
    form().btnMain_Click();
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(QuoteRequestsTest, BeforeALoginTheSearchSendsNothing)
{
    startWith();
    logIn();
    requests();
    state().LoginState = false; // a login attempt has begun
    search(u"7203"_s);
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(text1(), u"ログインされていません。"_s);
    EXPECT_TRUE(form().btnMain->isEnabled());
}

TEST_F(QuoteRequestsTest, SearchedCodesJoinTheListAtTheTopOrAtTheEnd)
{
    const struct {
        int sort;
        const char16_t* searched;
        const char16_t* list;
    } cases[] = {
        {1, u"3333", u"3333 1111 2222"},
        {1, u"4444", u"4444 1111 2222 3333"},
        {0, u"2222", u"1111 2222 3333"},
        {0, u"4444", u"1111 2222 3333 4444"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sort);
        startWith(u"Stock=1111 2222 3333\r\nStockSort=%1\r\n"_s.arg(c.sort));
        form().StockCB->setEditText(QString::fromUtf16(c.searched));
        form().btnMain_Click();
        EXPECT_EQ(form().stockText(), QString::fromUtf16(c.list));
        EXPECT_EQ(form().StockCB->currentText(), QString::fromUtf16(c.searched));
        EXPECT_EQ(form().StockCB->itemText(form().StockCB->currentIndex()),
                  QString::fromUtf16(c.searched));
        m_app.reset();
    }
}

TEST_F(QuoteRequestsTest, TheBoardOpensWithAQuickRefreshAndIsRefreshedInPlace)
{
    startWith();
    logIn();
    search(u"7203"_s);
    requests();
    QStringList shown;
    QObject::connect(form().Text1, &QPlainTextEdit::textChanged, form().Text1,
                     [&] { shown << text1(); });
    QTest::mouseClick(form().btnLink, Qt::LeftButton);
    EXPECT_EQ(requests(), (QStringList{BoardOpen, BoardRefresh}));
    EXPECT_TRUE(shown.contains(u"取得中・・・"_s));
    EXPECT_EQ(state().DisplayMode, BoardView);
    EXPECT_EQ(text1(), shownQuoteText());
    EXPECT_TRUE(text1().contains(u"気配"_s) || text1().contains(u"\t"_s)) << qPrintable(text1());
    EXPECT_TRUE(form().btnMain->isEnabled() && form().btnLink->isEnabled());

    press(Qt::Key_F5);
    EXPECT_EQ(requests(), QStringList{BoardRefresh});
    EXPECT_EQ(state().CurrentCode, 7203) << "the board keeps the searched code";
}

TEST_F(QuoteRequestsTest, ASlowBoardIsNotRefreshedAtOnce)
{
    startWith();
    logIn();
    search(u"7203"_s);
    requests();
    m_server.faults().set(u"/bsite/price/stockQuote.do"_s, {sim::Fault::Kind::Delay, 2500});
    QStringList shown;
    QObject::connect(form().Text1, &QPlainTextEdit::textChanged, form().Text1,
                     [&] { shown << text1(); });
    form().btnLink_Click();
    EXPECT_EQ(requests(), QStringList{BoardOpen});
    EXPECT_FALSE(shown.contains(u"取得中・・・"_s));
    EXPECT_EQ(text1(), shownQuoteText()) << "the board as the first answer brought it";
    EXPECT_EQ(state().DisplayMode, BoardView);
}

TEST_F(QuoteRequestsTest, ASlowPageGreysTheSearchAndBoardButtonsUntilItComes)
{
    startWith();
    logIn();
    search(u"7203"_s);
    m_server.faults().set(u"/bsite/price/searchStock.do"_s, {sim::Fault::Kind::Delay, 1000});
    const std::array<WaitingButton*, 2> buttons{qobject_cast<WaitingButton*>(form().btnMain),
                                                qobject_cast<WaitingButton*>(form().btnLink)};
    QList<bool> greyedWhenShown;
    QObject::connect(form().Text1, &QPlainTextEdit::textChanged, form().Text1, [&] {
        for (const WaitingButton* button : buttons)
            greyedWhenShown << (button && !button->isEnabled() && button->lookIsGreyed());
    });
    press(Qt::Key_F5);
    EXPECT_EQ(greyedWhenShown, (QList<bool>{true, true}));
    for (const WaitingButton* button : buttons)
        EXPECT_TRUE(button && button->isEnabled() && !button->lookIsGreyed());
}

TEST_F(QuoteRequestsTest, AutoRefreshRepeatsTheRequestOfTheView)
{
    startWith(u"List1=000002\r\n"_s);
    logIn();
    search(u"7203"_s);
    requests();
    KeysAndTimers& timers = form().keys();
    timers.Timer1_Timer();
    EXPECT_TRUE(requests().isEmpty()) << "auto refresh is off";

    form().ck自動更新->setChecked(true);
    const struct {
        qint16 mode;
        QString request;
    } cases[] = {
        {StockView, SearchRequest},
        {BoardView, BoardRefresh},
        {ListView1,
         u"POST https /bsite/member/portfolio/registeredStockList.do query= form=list_number,2,fix_btn cookie=yes status=200"_s},
        {LoginRun, {}},
        {EditorView, {}},
    };
    for (const auto& c : cases) {
        state().DisplayMode = c.mode;
        timers.Timer1_Timer();
        EXPECT_EQ(requests(), c.request.isEmpty() ? QStringList{} : QStringList{c.request})
            << c.mode;
    }

    // A mouse button held on a control (a scroll bar being dragged) holds the refresh back.
    QTest::mousePress(form().Text1->viewport(), Qt::LeftButton);
    state().DisplayMode = StockView;
    timers.Timer1_Timer();
    EXPECT_TRUE(requests().isEmpty());
    QTest::mouseRelease(form().Text1->viewport(), Qt::LeftButton);

    // A tick while a request waits for its page finds the search button disabled.
    state().DisplayMode = StockView;
    m_server.faults().set(u"/bsite/price/searchStock.do"_s, {sim::Fault::Kind::Delay, 400});
    QTimer::singleShot(150, form().Text1, [&] { timers.Timer1_Timer(); });
    timers.Timer1_Timer();
    EXPECT_EQ(requests(), QStringList{SearchRequest});
}

TEST_F(QuoteRequestsTest, AnAlarmMarksTheQuoteAndFlashesThreeTimes)
{
    startWith();
    EXPECT_FALSE(form().Timer2.isActive()) << "no flash tick wakes a program without an alarm";
    ASSERT_TRUE(Write_IniString(iniPath(), u"Alerm"_s, u"7203"_s, u"1 0 0 1 1 0 0 "_s));
    logIn();
    search(u"7203"_s);
    EXPECT_TRUE(text1().startsWith(u"★"_s)) << qPrintable(text1());
    EXPECT_TRUE(state().AlarmFlag);
    EXPECT_TRUE(form().Timer2.isActive()) << "the alarm starts the flash tick";
    // The flashes are counted by hand, with no events in between for the tick to take one.
    KeysAndTimers& timers = form().keys();
    for (int flash = 1; flash <= 3; ++flash) {
        EXPECT_TRUE(state().AlarmFlag) << flash;
        timers.Timer2_Timer();
    }
    EXPECT_FALSE(state().AlarmFlag);
    EXPECT_FALSE(form().Timer2.isActive()) << "the tick stops with the alarm";
    EXPECT_TRUE(Read_IniString(iniPath(), u"Alerm"_s, u"7203"_s).startsWith(u"1 0 0 0 1 "_s))
        << "the high-price alarm fires once";
}

TEST_F(QuoteRequestsTest, AnAlarmStoppedEarlyLeavesItsFlashesToTheNext)
{
    startWith();
    form().Timer2.stop(); // the flashes are counted by hand
    KeysAndTimers& timers = form().keys();
    state().AlarmFlag = true;
    timers.Timer2_Timer();
    state().AlarmFlag = false; // a click in the text
    timers.Timer2_Timer();
    EXPECT_FALSE(form().Timer2.isActive()) << "the tick stops with the alarm";
    state().AlarmFlag = true;
    timers.Timer2_Timer();
    EXPECT_TRUE(state().AlarmFlag);
    timers.Timer2_Timer();
    EXPECT_FALSE(state().AlarmFlag) << "two flashes were left";
}

TEST_F(QuoteRequestsTest, TheListKeysShowARegisteredListOrSendNothing)
{
    startWith(u"List1=000001\r\nList2=\r\n"_s);
    logIn();
    requests();
    press(Qt::Key_F6);
    EXPECT_EQ(
        requests(),
        QStringList{
            u"POST https /bsite/member/portfolio/registeredStockList.do query= form=list_number,1,fix_btn cookie=yes status=200"_s});
    EXPECT_EQ(state().DisplayMode, ListView1);
    EXPECT_EQ(text1(), shownQuoteText());
    EXPECT_GE(text1().count(u'\n'), 20) << "one line per stock: " << qPrintable(text1());
    EXPECT_TRUE(form().btnMain->isEnabled());
    EXPECT_FALSE(form().btnLink->isEnabled());

    press(Qt::Key_F5);
    EXPECT_TRUE(requests().isEmpty()) << "F5 does nothing in a list view";

    press(Qt::Key_F7);
    EXPECT_TRUE(requests().isEmpty()) << "List2 is empty";
    EXPECT_EQ(state().DisplayMode, ListView2);
    EXPECT_TRUE(form().btnMain->isEnabled());
    EXPECT_FALSE(form().btnLink->isEnabled());
}

TEST_F(QuoteRequestsTest, OrderPagesNeedAFourDigitCodeAndSwitchAutoRefreshOff)
{
    startWith(u"AutoRef=1\r\n"_s);
    requests();
    form().StockCB->setEditText(u"123"_s);
    press(Qt::Key_F9);
    press(Qt::Key_F10);
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_TRUE(form().ck自動更新->isChecked());

    // Without a session the broker answers with its time-out notice: the text box stays.
    form().StockCB->setEditText(u"1234"_s);
    press(Qt::Key_F10);
    EXPECT_EQ(
        requests(),
        QStringList{
            u"GET https /bsite/member/stock/sellOrderEntry.do query=ipm_product_code form= cookie=no status=200"_s});
    EXPECT_FALSE(form().ck自動更新->isChecked());
    EXPECT_EQ(settings().number(SettingKey::AutoRef), 0);
    EXPECT_EQ(text1(), u"ログインされていません。"_s);
    EXPECT_FALSE(form().WebBrowser1->exposed());
    EXPECT_EQ(form().WebBrowser1->pageView(), nullptr) << "no page engine yet";

    form().StockCB->setEditText(QString());
    press(Qt::Key_F11);
    EXPECT_EQ(
        requests(),
        QStringList{
            u"GET https /bsite/member/stock/orderList.do query=cayen.comboOff form= cookie=no status=200"_s});
}

TEST_F(QuoteRequestsTest, F9BringsTheBuyPageForwardAndAnOrderSentThroughItReachesTheBroker)
{
    startWith();
    logIn();
    search(u"7203"_s);
    requests();
    press(Qt::Key_F9);
    EXPECT_EQ(
        requests(),
        QStringList{
            u"GET https /bsite/member/stock/buyOrderEntry.do query=ipm_product_code form= cookie=yes status=200"_s});
    ASSERT_TRUE(form().WebBrowser1->exposed());
    PageView* page = form().WebBrowser1->pageView();
    ASSERT_NE(page, nullptr);

    const auto run = [&](const QString& script) {
        QVariant result;
        bool done = false;
        page->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10'000)) << qPrintable(script);
        return result;
    };
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return run(u"document.forms.length"_s).toInt() == 1; }, 15'000));
    run(u"var f = document.forms[0]; f.quantity.value = '100'; f.price.value = '2500';"
        u"f.trade_password.value = 'demo'; f.submit(); true"_s);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return m_server.log().lines().last().startsWith(
                u"POST https /bsite/member/stock/buyOrderConfirm.do"_s);
        },
        20'000));
    EXPECT_TRUE(m_server.log().lines().last().contains(u"cookie=yes status=200"_s));
}

TEST_F(QuoteRequestsTest, EscFromTheOrderPageHidesItInTheEditorViewWhileEnterStaysWithThePage)
{
    startWith();
    logIn();
    search(u"7203"_s);
    press(Qt::Key_F9);
    ASSERT_TRUE(form().WebBrowser1->exposed());
    PageView* page = form().WebBrowser1->pageView();
    ASSERT_NE(page, nullptr);
    page->setFocus();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form().WebBrowser1->isAncestorOf(QApplication::focusWidget()); }));
    QWidget* const pageFocus = QApplication::focusWidget();

    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), pageFocus);
    EXPECT_EQ(state().DisplayMode, StockView);

    press(Qt::Key_Escape);
    EXPECT_EQ(state().DisplayMode, EditorView);
    EXPECT_FALSE(form().WebBrowser1->isVisible());
}

TEST_F(QuoteRequestsTest, APageWithoutABoardLinkLeavesTheEarlierOne)
{
    startWith();
    logIn();
    search(u"1000"_s); // a code the broker does not list
    EXPECT_FALSE(form().btnLink->isEnabled());
    search(u"7203"_s);
    search(u"1000"_s);
    EXPECT_TRUE(form().btnLink->isEnabled()) << "the board link of 7203 is still known";
    requests();
    form().btnLink_Click();
    ASSERT_FALSE(requests().isEmpty());
    EXPECT_TRUE(state().LastPageHtml.contains(u"7203"_s));

    // In any other view the board command sends nothing.
    state().DisplayMode = ListView2;
    form().btnLink_Click();
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_TRUE(form().btnMain->isEnabled() && form().btnLink->isEnabled());
}
