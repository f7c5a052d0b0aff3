// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/broker_fixture.h"
#include "ui/main/browser_area.h"
#include "ui/main/page_view.h"
#include "ui/main/page_view_module.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

using namespace ombra;
using namespace Qt::Literals::StringLiterals;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OMBRA_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(OMBRA_ADDRESS_SANITIZER)
// Qt WebEngine's Chromium, which is not built with the sanitizers, frees some of its objects
// with another size than they were made with (when a page is released). That one check is off
// in this test program; every other stays on.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif

namespace {

// The main window's share of the browser area: Text1 in the same place, in front.
class PageViewTest : public BrokerFixture {
protected:
    class Window final : public TransportWindow {
    public:
        void bringText1ToFront() override { text1->raise(); }
        void showWaitStatus(const QString& line) override { text1->setPlainText(line); }
        QPlainTextEdit* text1 = nullptr;
    };

    void SetUp() override
    {
        BrokerFixture::SetUp();
        m_form.resize(400, 300);
        m_text1 = new QPlainTextEdit(&m_form);
        m_text1->setGeometry(0, 20, 400, 280);
        m_area = new BrowserArea(m_browser, m_settings, m_text1, &m_form);
        m_browser.Move(0, 300, 6000, 4200);
        m_browser.setVisible(true);
        m_form.show();
        m_textInFront.text1 = m_text1;
        m_transport.setMainWindow(&m_textInFront);
    }

    // The test does not link the engine, so its view is known by its class name only.
    bool engineViewExists() const
    {
        const QList<QWidget*> widgets = m_form.findChildren<QWidget*>();
        return std::any_of(widgets.begin(), widgets.end(), [](const QWidget* widget) {
            return widget->inherits("QWebEngineView");
        });
    }

    // Runs a script in the shown page and waits for its result.
    QVariant run(const QString& script)
    {
        QVariant result;
        bool done = false;
        m_area->pageView()->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10'000)) << qPrintable(script);
        return result;
    }

    QWidget m_form;
    QPlainTextEdit* m_text1 = nullptr;
    BrowserArea* m_area = nullptr;
    Window m_textInFront;
};

const QString BuyOrder = u"/bsite/member/stock/buyOrderEntry.do?ipm_product_code=7203"_s;

} // namespace

TEST_F(PageViewTest, TheEngineStartsOnlyWhenTheAreaMustShowAPage)
{
    // Quote monitoring: every page loads behind the text box.
    logIn();
    m_transport.Webbrowser_Post(secure(u"/bsite/price/searchStock.do"_s),
                                {u"id"_s, u"ipm_product_code"_s}, {u"検索"_s, u"7203"_s});
    m_transport.Webbrowser_Get(secure(BuyOrder));
    EXPECT_TRUE(m_area->isVisible());
    EXPECT_FALSE(m_area->exposed());
    EXPECT_EQ(m_area->pageView(), nullptr);
    EXPECT_FALSE(engineViewExists());
    EXPECT_EQ(m_area->geometry(), QRect(0, 20, 400, 280));

    m_browser.ZOrder();
    EXPECT_TRUE(m_area->exposed());
    ASSERT_NE(m_area->pageView(), nullptr);
    EXPECT_TRUE(engineViewExists());
    // The page shown is the control's own, not fetched again.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return run(u"document.body.innerText"_s).toString().contains(u"取引パスワード"_s); },
        15'000));
    EXPECT_EQ(log().filter(u"buyOrderEntry"_s).size(), 1);

    // The next GET brings the text box forward again; the page stays behind it.
    m_transport.Webbrowser_Get(secure(u"/bsite/member/menu.do"_s));
    EXPECT_FALSE(m_area->exposed());
}

TEST_F(PageViewTest, HidingTheTextBoxShowsThePageBehindIt)
{
    m_transport.Webbrowser_Get(plain(u"/bsite/visitor/top.do"_s));
    EXPECT_EQ(m_area->pageView(), nullptr);
    m_text1->hide();
    ASSERT_NE(m_area->pageView(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return run(u"document.body.innerText"_s).toString().contains(u"ユーザネーム"_s); },
        15'000));
}

TEST_F(PageViewTest, ALoginMadeInThePageHoldsForTheLoader)
{
    m_transport.Webbrowser_Get(plain(u"/bsite/visitor/top.do"_s));
    m_text1->hide();
    ASSERT_NE(m_area->pageView(), nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return run(u"document.forms.length"_s).toInt() == 1; }, 15'000));
    const qsizetype checked = m_checkedPages.size();
    run(u"var f = document.forms[0]; f.username.value = 'demo'; f.password.value = 'demo';"
        u"f.submit(); true"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_checkedPages.size() > checked; }, 20'000))
        << qPrintable(log().join(u'\n'));
    EXPECT_TRUE(m_checkedPages.last().contains(u"取引/株価照会"_s));

    // The session cookie the page received is the loader's too.
    m_transport.Webbrowser_Get(secure(u"/bsite/member/menu.do"_s));
    EXPECT_TRUE(m_state.LastPageHtml.contains(u"取引/株価照会"_s))
        << qPrintable(m_state.LastPageHtml);
    EXPECT_TRUE(log().last().contains(u"cookie=yes"_s));
}

TEST_F(PageViewTest, ThePageSendsNothingPastACertificateNoAuthorityVouchesFor)
{
    m_settings.setText(SettingKey::BrokerCA, QString());
    QSignalSpy errors(&m_browser, &WebBrowser::NavigateError);
    m_transport.Webbrowser_Get(plain(u"/bsite/visitor/top.do"_s));
    m_text1->hide();
    ASSERT_NE(m_area->pageView(), nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return run(u"document.forms.length"_s).toInt() == 1; }, 15'000));
    run(u"var f = document.forms[0]; f.username.value = 'demo'; f.password.value = 'demo';"
        u"f.submit(); true"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 20'000));
    EXPECT_EQ(log().filter(u"loginUserCheck"_s).size(), 0) << qPrintable(log().join(u'\n'));
    EXPECT_EQ(m_browser.ReadyState(), WebBrowser::ReadyStateLoading);
}

TEST_F(PageViewTest, AnOrderSentFromThePageReachesTheBrokerWithTheSession)
{
    logIn();
    m_transport.Webbrowser_Get(secure(BuyOrder));
    m_browser.ZOrder();
    ASSERT_NE(m_area->pageView(), nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return run(u"document.forms.length"_s).toInt() == 1; }, 15'000));

    const qsizetype checked = m_checkedPages.size();
    run(u"var f = document.forms[0]; f.quantity.value = '100'; f.price.value = '2500';"
        u"f.trade_password.value = 'demo'; f.submit(); true"_s);
    // The page the view completes goes through the page-complete handling like any other.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_checkedPages.size() > checked; }, 20'000))
        << qPrintable(log().join(u'\n'));
    EXPECT_TRUE(m_checkedPages.last().contains(u"ご注文を受け付けました。"_s))
        << qPrintable(m_checkedPages.last());
    EXPECT_EQ(m_browser.documentSource(), WebBrowser::Source::PageView);
    EXPECT_EQ(m_browser.ReadyState(), WebBrowser::ReadyStateComplete);
    ASSERT_FALSE(log().isEmpty());
    EXPECT_TRUE(log().last().startsWith(u"POST https /bsite/member/stock/buyOrderConfirm.do"_s))
        << qPrintable(log().join(u'\n'));
    EXPECT_TRUE(log().last().contains(u"cookie=yes status=200"_s));

    // The order list the loader asks for next, with the same session, shows the order.
    m_transport.Webbrowser_Get(secure(u"/bsite/member/stock/orderList.do?cayen.comboOff=1"_s));
    EXPECT_TRUE(m_state.LastPageHtml.contains(u"100001"_s)) << qPrintable(m_state.LastPageHtml);
}

#ifdef Q_OS_LINUX
namespace {

// Whether the engine's library is mapped into this process.
bool engineMapped()
{
    QFile maps(u"/proc/self/maps"_s);
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

} // namespace

TEST_F(PageViewTest, MonitoringLeavesTheEngineUnmappedUntilAPageIsShown)
{
    // A process of its own (the test run again alone), since a view that an earlier test
    // showed keeps its module loaded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            logIn();
            m_transport.Webbrowser_Post(secure(u"/bsite/price/searchStock.do"_s),
                                        {u"id"_s, u"ipm_product_code"_s}, {u"検索"_s, u"7203"_s});
            const bool monitoring = engineMapped();
            m_browser.ZOrder();
            const bool shown = m_area->pageView() && engineMapped();
            std::fprintf(stderr, "mapped while monitoring=%d, once shown=%d\n", monitoring, shown);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "mapped while monitoring=0, once shown=1");
}
#endif

namespace {

QStringList diagnostics;

void captureDiagnostic(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (QByteArrayView(context.category) == "ombra.trace")
        diagnostics << message;
}

} // namespace

TEST_F(PageViewTest, WithoutItsModuleTheAreaStaysEmptyAndMonitoringGoesOn)
{
    QFile notAModule(m_dir.filePath(u"ombra_pageview.so"_s));
    ASSERT_TRUE(notAModule.open(QIODevice::WriteOnly));
    notAModule.write("not a module");
    notAModule.close();
    m_settings.setNumber(SettingKey::Debug, 1);
    delete std::exchange(m_area, nullptr); // this test's areas load from elsewhere

    for (const QString& module : {m_dir.filePath(u"missing.so"_s), notAModule.fileName()}) {
        SCOPED_TRACE(qPrintable(module));
        m_text1->show();
        BrowserArea area(m_browser, m_settings, m_text1, &m_form);
        area.setPageViewModule(PageViewModule(module));
        m_transport.Webbrowser_Get(plain(u"/bsite/visitor/top.do"_s));
        diagnostics.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureDiagnostic);
        m_text1->hide();
        m_text1->show();
        m_text1->hide();
        m_transport.Webbrowser_Get(plain(u"/bsite/visitor/top.do"_s));
        qInstallMessageHandler(previous);

        EXPECT_TRUE(area.exposed());
        EXPECT_EQ(area.pageView(), nullptr);
        EXPECT_TRUE(area.findChildren<QWidget*>().isEmpty());
        EXPECT_EQ(diagnostics,
                  QStringList{u"WebBrowser1_Show error 48 The page view could not be loaded"_s});
        EXPECT_TRUE(m_state.LastPageHtml.contains(u"ユーザネーム"_s));
        EXPECT_EQ(m_browser.ReadyState(), WebBrowser::ReadyStateComplete);
    }
}
