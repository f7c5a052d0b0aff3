// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker_fixture.h"
#include "loopback_servers.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace ombra;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString LoggedIn = u"取引/株価照会"_s;
const QString LoginForm = u"ユーザネーム"_s;
const QString SessionTimeout = u"セッションタイムアウト"_s;
const QString TopPage = u"/bsite/visitor/top.do"_s;
const QString LoginPath = u"/bsite/visitor/loginUserCheck.do"_s;
const QString MenuPath = u"/bsite/member/menu.do"_s;

using TransportTest = BrokerFixture;

QStringList diagnostics;

void captureDiagnostic(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (QByteArrayView(context.category) == "ombra.trace")
        diagnostics << message;
}

class TrickyPasswordTest : public BrokerFixture {
protected:
    TrickyPasswordTest()
        : BrokerFixture({.password = u"p&w=1+2% 株"_s})
    {}
};

} // namespace

TEST_F(TransportTest, LogsInOverHttpsAndTheLoginHoldsForLaterRequests)
{
    m_transport.Webbrowser_Get(plain(TopPage));
    EXPECT_TRUE(m_state.LastPageHtml.contains(LoginForm));
    EXPECT_EQ(m_window.text1ToFront, 1);
    EXPECT_TRUE(m_browser.Visible());

    logIn();
    EXPECT_TRUE(m_state.LastPageHtml.contains(LoggedIn));
    EXPECT_EQ(m_window.text1ToFront, 1) << "a POST leaves the text box alone";

    m_transport.Webbrowser_Post(secure(MenuPath), {u"a"_s}, {u"1"_s});
    EXPECT_TRUE(m_state.LastPageHtml.contains(LoggedIn));
    m_transport.Webbrowser_Get(secure(MenuPath));
    EXPECT_TRUE(m_state.LastPageHtml.contains(LoggedIn));
    EXPECT_FALSE(m_state.LastPageHtml.contains(SessionTimeout));

    ASSERT_EQ(log().size(), 4);
    EXPECT_TRUE(log()[0].startsWith(u"GET http /bsite/visitor/top.do"_s));
    EXPECT_TRUE(log()[1].startsWith(u"POST https /bsite/visitor/loginUserCheck.do"_s));
    EXPECT_TRUE(log()[1].contains(u"form=username,password"_s));
    EXPECT_TRUE(log()[2].contains(u"cookie=yes"_s));
    EXPECT_TRUE(log()[3].startsWith(u"GET https /bsite/member/menu.do query= form= cookie=yes"_s));
    // The password goes over https only: the plain side never sees the field.
    for (const QString& line : log()) {
        if (line.contains(u" http "_s)) {
            EXPECT_FALSE(line.contains(u"password"_s)) << qPrintable(line);
        }
    }
    // What the page check saw is what the wait left in LastPageHtml.
    ASSERT_EQ(m_checkedPages.size(), 4);
    EXPECT_EQ(m_checkedPages.last(), m_state.LastPageHtml);
}

TEST_F(TrickyPasswordTest, APasswordWithFormCharactersArrivesAsTyped)
{
    m_transport.Webbrowser_Post(secure(LoginPath), {u"username"_s, u"password"_s},
                                {u"demo"_s, u"p&w=1+2% 株"_s});
    EXPECT_TRUE(m_state.LastPageHtml.contains(LoggedIn)) << qPrintable(m_state.LastPageHtml);
}

TEST(TransportBodies, TheServerReadsTheSamePairsAndMethods)
{
    CaptureServer server;
    WebBrowser browser;
    Settings settings;
    AppState state;
    TestClock clock;
    clock.setStep(100);
    RecordingWindow window;
    Transport transport(browser, settings, state, clock, [] {});
    transport.setMainWindow(&window);

    transport.Webbrowser_Post(server.address(u"/form"_s), {u"a"_s, u"b"_s}, {u"1"_s, u"2"_s});
    transport.Webbrowser_Post(server.address(u"/form"_s), {QString(), u"atime"_s},
                              {u"更新"_s, u"9"_s});
    transport.Webbrowser_Get(server.address(u"/page?x=1"_s));
    EXPECT_EQ(state.LastPageHtml, u"captured"_s);

    ASSERT_EQ(server.requests.size(), 3);
    const sim::HttpRequest& first = server.requests[0];
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.body, "a=1&b=2");
    EXPECT_EQ(first.header("content-type"), "application/x-www-form-urlencoded");
    const sim::HttpRequest& second = server.requests[1];
    EXPECT_EQ(second.body, "=%8DX%90V&atime=9"); // 更新 as code page 932 bytes
    const sim::FormFields fields = second.form();
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields[0].name, QString());
    EXPECT_EQ(fields[0].value, u"更新"_s);
    EXPECT_EQ(fields[1].name, u"atime"_s);
    EXPECT_EQ(fields[1].value, u"9"_s);
    const sim::HttpRequest& get = server.requests[2];
    EXPECT_EQ(get.method, "GET");
    EXPECT_TRUE(get.body.isEmpty());
    EXPECT_TRUE(get.header("content-type").isEmpty());
}

TEST_F(TransportTest, AnUntrustedCertificateSendsNothing)
{
    m_settings.setText(SettingKey::BrokerCA, QString());
    m_settings.setNumber(SettingKey::Debug, 1);
    QSignalSpy errors(&m_browser, &WebBrowser::NavigateError);
    diagnostics.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureDiagnostic);
    logIn();
    qInstallMessageHandler(previous);
    // Reported to the diagnostic hook, without the address or anything that was to be sent.
    ASSERT_EQ(diagnostics.size(), 1);
    EXPECT_TRUE(diagnostics[0].startsWith(u"WebBrowser1_NavigateError"_s));
    EXPECT_FALSE(diagnostics[0].contains(u"127.0.0.1"_s));
    EXPECT_FALSE(diagnostics[0].contains(u"demo"_s));
    EXPECT_EQ(m_state.LastPageHtml, Transport::connectFailedText());
    EXPECT_TRUE(log().isEmpty()) << qPrintable(log().join(u'\n'));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0][0].value<ErrorState>().number, QNetworkReply::SslHandshakeFailedError);
    EXPECT_TRUE(m_checkedPages.isEmpty());
}

TEST_F(TransportTest, ARedirectIsFollowedOnlyWithinTheSite)
{
    const struct {
        const char* name;
        QString location; // %1: the redirecting server's port
        bool followed;
    } cases[] = {
        {"same site", u"https://127.0.0.1:%1/arrived"_s, true},
        {"same site, relative", u"/arrived"_s, true},
        {"another host", u"https://localhost:%1/arrived"_s, false},
        {"another port", secure(MenuPath), false},
        {"https to http", plain(TopPage), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 307 sends the form again, password and all, to wherever it points.
        RedirectServer redirect({}, 307);
        redirect.setLocation(c.location.arg(redirect.serverPort()).toLatin1());
        QSignalSpy errors(&m_browser, &WebBrowser::NavigateError);
        const qsizetype brokerRequests = log().size();
        m_transport.Webbrowser_Post(redirect.address(LoginPath), {u"username"_s, u"password"_s},
                                    {u"demo"_s, u"demo"_s});
        EXPECT_EQ(log().size(), brokerRequests) << qPrintable(log().join(u'\n'));
        if (c.followed) {
            EXPECT_TRUE(m_state.LastPageHtml.contains(u"arrived"_s))
                << qPrintable(m_state.LastPageHtml);
            ASSERT_EQ(redirect.requests.size(), 2);
            EXPECT_EQ(redirect.requests[1].body, "username=demo&password=demo");
        } else {
            EXPECT_EQ(m_state.LastPageHtml, Transport::connectFailedText());
            // "localhost" is the same server: it must not have seen the form a second time.
            EXPECT_EQ(redirect.requests.size(), 1);
            ASSERT_EQ(errors.size(), 1);
            EXPECT_EQ(errors[0][0].value<ErrorState>().number,
                      QNetworkReply::InsecureRedirectError);
        }
    }
}

TEST(RedirectRule, SameHostAndPortAndNeverBackToHttp)
{
    const struct {
        const char* from;
        const char* to;
        bool follows;
    } cases[] = {
        {"http://broker.example/top.do", "https://broker.example/login.do", true},
        {"http://broker.example:8080/a", "https://broker.example:8080/b", true},
        {"https://broker.example/a", "https://BROKER.example:443/b", true},
        {"https://broker.example/a", "http://broker.example/b", false},
        {"https://broker.example/a", "https://evil.example/b", false},
        {"https://broker.example/a", "https://broker.example.evil.example/b", false},
        {"http://broker.example/a", "https://broker.example:8443/b", false},
        {"https://broker.example:8443/a", "https://broker.example/b", false},
        {"https://broker.example/a", "ftp://broker.example/b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            redirectStaysOnSite(QUrl(QString::fromLatin1(c.from)), QUrl(QString::fromLatin1(c.to))),
            c.follows)
            << c.from << " -> " << c.to;
}

TEST_F(TransportTest, TheWaitTimesOutAtTheFirstReadingPastFifteenSeconds)
{
    m_server.faults().set(TopPage, {.kind = sim::Fault::Kind::Hang});
    constexpr qint64 Step = 1'000;
    m_clock.setStep(Step);
    // The wait's first reading sets its deadline; it gives up at the first reading past it.
    const qint64 deadline = m_clock.lastReading() + Step + 15'000;
    m_transport.Webbrowser_Get(plain(TopPage));
    EXPECT_EQ(m_state.LastPageHtml, Transport::timeoutText());
    EXPECT_GT(m_clock.lastReading(), deadline);
    EXPECT_LE(m_clock.lastReading(), deadline + Step);
    EXPECT_TRUE(m_checkedPages.isEmpty());
    EXPECT_EQ(m_window.statuses, QStringList{Transport::timeoutText()}) << "the user is told";
}

TEST_F(TransportTest, AFailedConnectionEndsTheWaitAtOnce)
{
    const quint16 closedPort = [] {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort();
    }();
    struct Case {
        const char* name;
        QString address;
        QNetworkReply::NetworkError error;
    };
    m_server.faults().set(MenuPath, {.kind = sim::Fault::Kind::Reset});
    const Case cases[] = {
        {"refused", u"http://127.0.0.1:%1/bsite/visitor/top.do"_s.arg(closedPort),
         QNetworkReply::ConnectionRefusedError},
        {"reset before an answer", plain(MenuPath), QNetworkReply::RemoteHostClosedError},
        {"host not found", u"https://nothing.invalid/bsite/visitor/top.do"_s,
         QNetworkReply::HostNotFoundError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy errors(&m_browser, &WebBrowser::NavigateError);
        m_state.LastPageHtml = u"before"_s;
        const qint64 start = m_clock.steadyMsecs();
        m_transport.Webbrowser_Get(c.address);
        EXPECT_EQ(m_state.LastPageHtml, u"接続できませんでした。"_s);
        EXPECT_EQ(Transport::connectFailedText(), u"接続できませんでした。"_s);
        // Each reading of the test clock moves it by one poll: far less than a second passed.
        EXPECT_LT(m_clock.steadyMsecs() - start, 1'000);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0][0].value<ErrorState>().number, c.error);
        EXPECT_EQ(m_window.statuses.value(0), Transport::connectFailedText());
        m_window.statuses.clear();
    }
    EXPECT_TRUE(m_checkedPages.isEmpty());

    // The editor view shows nothing of it.
    m_state.DisplayMode = EditorView;
    m_transport.Webbrowser_Get(cases[0].address);
    EXPECT_EQ(m_state.LastPageHtml, Transport::connectFailedText());
    EXPECT_TRUE(m_window.statuses.isEmpty());
}

TEST_F(TransportTest, AFormIsPostedAtMostOnceAndAPageAskedForAtMostTwice)
{
    const struct {
        const char* name;
        sim::Fault::Kind fault;
        bool post;
        qsizetype mostRequests;
    } cases[] = {
        {"login reset before its answer", sim::Fault::Kind::Reset, true, 1},
        {"login cut mid-answer", sim::Fault::Kind::Cut, true, 1},
        {"page reset before its answer", sim::Fault::Kind::Reset, false, 2},
        {"page cut mid-answer", sim::Fault::Kind::Cut, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.faults().set(LoginPath, {.kind = c.fault});
        // The request goes out on a new connection, as after the login's plain top page, or on
        // one kept alive from the page before.
        for (const BrokerScheme before : {BrokerScheme::Plain, BrokerScheme::Secure}) {
            SCOPED_TRACE(before == BrokerScheme::Plain ? "new connection"
                                                       : "kept-alive connection");
            m_transport.Webbrowser_Get(brokerAddress(m_settings, TopPage, before));
            const qsizetype sent = log().size();
            if (c.post)
                logIn();
            else
                m_transport.Webbrowser_Get(secure(LoginPath));
            EXPECT_EQ(m_state.LastPageHtml, Transport::connectFailedText());
            const QStringList requests = log().mid(sent);
            EXPECT_GE(requests.size(), 1);
            EXPECT_LE(requests.size(), c.mostRequests) << qPrintable(requests.join(u'\n'));
        }
    }
}

TEST_F(TransportTest, APageOverEightMebibytesIsStoppedAtTheLimit)
{
    constexpr qint64 Limit = 8 * 1024 * 1024;
    StreamServer streamed(Limit + 1);
    const struct {
        const char* name;
        std::optional<qint64> hugeBytes; // the broker's page, with its length announced
        bool complete;
    } cases[] = {
        {"just under the limit", Limit - 1024, true},
        {"announced over the limit", Limit + 1, false},
        {"sent over the limit without a length", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy errors(&m_browser, &WebBrowser::NavigateError);
        QString address = streamed.address(TopPage);
        if (c.hugeBytes) {
            m_server.faults().set(TopPage,
                                  {.kind = sim::Fault::Kind::Huge, .hugeBytes = *c.hugeBytes});
            address = plain(TopPage);
        }
        m_transport.Webbrowser_Get(address);
        if (c.complete) {
            EXPECT_GT(m_browser.documentBytes().size(), Limit - 1024);
            EXPECT_TRUE(errors.isEmpty());
            continue;
        }
        EXPECT_EQ(m_state.LastPageHtml, Transport::connectFailedText());
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0][0].value<ErrorState>().description, u"Page too large"_s);
    }
}

TEST_F(TransportTest, AnErrorPageIsAPage)
{
    QSignalSpy errors(&m_browser, &WebBrowser::NavigateError);
    m_server.faults().set(TopPage, {.kind = sim::Fault::Kind::ServerError});
    m_transport.Webbrowser_Get(plain(TopPage));
    EXPECT_TRUE(m_state.LastPageHtml.contains(u"500 Internal Server Error"_s));
    EXPECT_EQ(m_checkedPages.size(), 1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0][0].value<ErrorState>().number, QNetworkReply::InternalServerError);
}

TEST_F(TransportTest, APageCompleteAtTheFirstPollIsPumpedOnceMore)
{
    // about:blank is complete before the first poll; its page-complete event only runs when
    // the wait pumps once more.
    m_state.LastPageHtml = u"earlier"_s;
    m_transport.Webbrowser_Get(u"about:blank"_s);
    ASSERT_EQ(m_checkedPages.size(), 1);
    EXPECT_EQ(m_checkedPages[0], QString());
    EXPECT_EQ(m_state.LastPageHtml, QString());
}

TEST_F(TransportTest, ARequestStartedInsideAWaitEndsTheOuterWaitOnItsPage)
{
    m_server.faults().set(MenuPath, {.kind = sim::Fault::Kind::Delay, .delayMs = 2'000});
    // Once the broker has the outer request, a timer tick inside its wait makes another.
    bool innerDone = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (log().isEmpty())
            return;
        tick.stop();
        m_transport.Webbrowser_Get(plain(TopPage));
        innerDone = true;
    });
    tick.start(20);
    m_transport.Webbrowser_Post(secure(MenuPath), {u"a"_s}, {u"1"_s});
    EXPECT_TRUE(innerDone);
    EXPECT_TRUE(m_state.LastPageHtml.contains(LoginForm));
    // The outer page was abandoned: only the inner one reached the page check.
    ASSERT_EQ(m_checkedPages.size(), 1);
    EXPECT_TRUE(m_checkedPages[0].contains(LoginForm));
    EXPECT_EQ(log().size(), 2);
}

TEST_F(TransportTest, ANavigationAfterThePollThatFoundThePageCompleteDoesNotHoldTheWait)
{
    // The page completes during the first poll; the end of that poll finds it complete, and the
    // wait ends at the end of the next one. A navigation started between the two ends (to a page
    // that takes a second) changes nothing: the wait ends on the completed page.
    m_transport.Webbrowser_Get(plain(TopPage)); // the network is loaded and connected
    m_checkedPages.clear();
    m_server.faults().set(MenuPath, {.kind = sim::Fault::Kind::Delay, .delayMs = 1'000});
    QElapsedTimer sinceCall;
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, [&] { m_browser.Navigate(plain(MenuPath)); });
    const auto completed = QObject::connect(&m_browser, &WebBrowser::DocumentComplete, [&] {
        if (m_checkedPages.size() == 1)
            later.start(int(std::max<qint64>(0, 150 - sinceCall.elapsed())));
    });
    sinceCall.start();
    m_transport.Webbrowser_Get(plain(TopPage));
    QObject::disconnect(completed);
    EXPECT_FALSE(later.isActive()) << "the later navigation started during the wait";
    EXPECT_TRUE(m_state.LastPageHtml.contains(LoginForm));
    EXPECT_LT(sinceCall.elapsed(), 1'000) << "the wait did not wait for the later page";
    EXPECT_EQ(m_checkedPages.size(), 1);
}

TEST_F(TransportTest, ThePageCheckRunsInsideTheWait)
{
    int checksDuringCall = -1;
    m_transport.setPageCheck([&] {
        // The check is the one that stores pages: the wait then reads the body again.
        m_state.LastPageHtml = u"checked: "_s + m_browser.bodyHtml();
        checksDuringCall = m_checkedPages.size();
        m_checkedPages.append(m_state.LastPageHtml);
    });
    m_transport.Webbrowser_Get(plain(TopPage));
    EXPECT_EQ(checksDuringCall, 0);
    ASSERT_EQ(m_checkedPages.size(), 1);
    EXPECT_TRUE(m_state.LastPageHtml.contains(LoginForm));
    EXPECT_FALSE(m_state.LastPageHtml.startsWith(u"checked: "_s));
}

TEST_F(TransportTest, ClosingTheMainWindowDuringAWaitEndsTheProgram)
{
    m_server.faults().set(TopPage, {.kind = sim::Fault::Kind::Hang});
    m_state.LastPageHtml = u"before"_s;
    bool saved = false;
    QTimer::singleShot(300, [&] {
        // The unload handler: it saves the settings and clears the main-window reference.
        saved = true;
        m_transport.setMainWindow(nullptr);
    });
    m_transport.Webbrowser_Get(plain(TopPage));
    EXPECT_TRUE(saved);
    EXPECT_EQ(m_programEnds, 1);
    EXPECT_EQ(m_state.LastPageHtml, u"before"_s);
    EXPECT_TRUE(m_checkedPages.isEmpty());
}

TEST_F(TransportTest, NothingIsSentWithoutABrokerHost)
{
    m_settings.setText(SettingKey::BrokerHost, QString());
    EXPECT_FALSE(brokerHostSet(m_settings));
    EXPECT_EQ(brokerAddress(m_settings, TopPage, BrokerScheme::Plain), QString());
    EXPECT_EQ(brokerHostMissingText(), u"接続先が設定されていません。"_s);
    m_state.LastPageHtml = u"before"_s;
    m_transport.Webbrowser_Get(plain(TopPage));
    logIn();
    EXPECT_EQ(m_state.LastPageHtml, u"before"_s);
    EXPECT_TRUE(log().isEmpty());
    EXPECT_EQ(m_window.text1ToFront, 0);
}

TEST(BrokerAddress, TopPageOverHttpEverythingElseOverHttps)
{
    Settings settings;
    settings.setText(SettingKey::BrokerHost, u"broker.example:8443"_s);
    EXPECT_EQ(brokerAddress(settings, TopPage, BrokerScheme::Plain),
              u"http://broker.example:8443/bsite/visitor/top.do"_s);
    EXPECT_EQ(brokerAddress(settings, LoginPath),
              u"https://broker.example:8443/bsite/visitor/loginUserCheck.do"_s);
}

TEST(TransportConnections, PagesInChunksComeOverOneKeptAliveConnection)
{
    for (const bool siteClosesIdle : {false, true}) {
        SCOPED_TRACE(siteClosesIdle ? "the site closes each connection" : "kept alive");
        ChunkedServer server(siteClosesIdle);
        WebBrowser browser;
        Settings settings;
        AppState state;
        TestClock clock;
        clock.setStep(100);
        RecordingWindow window;
        Transport transport(browser, settings, state, clock, [] {});
        transport.setMainWindow(&window);

        for (const QString& page : {u"page 1"_s, u"page 2"_s, u"page 3"_s}) {
            transport.Webbrowser_Get(server.address(u"/page"_s));
            EXPECT_EQ(state.LastPageHtml, page);
        }
        ASSERT_EQ(server.requests.size(), 3) << "each asked for once";
        EXPECT_EQ(server.connections, siteClosesIdle ? 3 : 1);
        // The first answer's cookie goes with every later request.
        EXPECT_TRUE(server.requests[0].cookie("visit").isEmpty());
        EXPECT_EQ(server.requests[2].cookie("visit"), "1");
    }
}

TEST(TransportConnections, TheCookiesARequestCarriesFollowTheJarAndTheClock)
{
    ChunkedServer server(false);
    WebBrowser browser;
    Settings settings;
    AppState state;
    TestClock clock;
    RecordingWindow window;
    Transport transport(browser, settings, state, clock, [] {});
    transport.setMainWindow(&window);
    const auto carried = [&] {
        transport.Webbrowser_Get(server.address(u"/page"_s));
        return server.requests.last().cookie("visit");
    };

    EXPECT_EQ(carried(), "") << "the first answer sets visit=1";
    EXPECT_EQ(carried(), "1");
    EXPECT_EQ(carried(), "1");
    browser.network()->deleteCookie(browser.network()->cookies().value(0));
    EXPECT_EQ(carried(), "") << "a deleted cookie goes no more";
    QNetworkCookie soon("visit", "2");
    soon.setDomain(u"127.0.0.1"_s);
    soon.setPath(u"/"_s);
    soon.setExpirationDate(QDateTime::currentDateTimeUtc().addMSecs(800));
    browser.network()->insertCookie(soon);
    EXPECT_EQ(carried(), "2");
    QTest::qWait(900);
    EXPECT_EQ(carried(), "") << "an expired cookie goes no more";
}
