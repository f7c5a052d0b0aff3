// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker_server.h"
#include "fault_table.h"
#include "fixtures/page_template.h"
#include "form_data.h"
#include "sim_options.h"
#include "tls_identity.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>

// Runs a simulated broker web site on the loopback interface and checks its pages, sessions,
// orders, faults and log over real HTTP and HTTPS requests. The fixture starts a server for each
// of its tests, builds URLs from that server's port and turns each finished reply into an Answer
// with status, raw bytes and decoded text. Login leaves a cookie in the fixture's network manager,
// and later member requests depend on it. Time for the site comes from a field the tests move by
// hand. The tests without the fixture check form parsing, fault parsing, command-line options and
// the built program.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace ombra::sim;
using namespace Qt::StringLiterals;

namespace {

// What is left of a reply once it has been deleted. The status stays 0 when no HTTP response
// arrived, as after a failed handshake or a reset connection, so error has to be read to tell why.
struct Answer {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    QString page; // the body decoded from code page 932
};

// Gives raw code page 932 bytes. Put into a form body as they are, they test that the server
// accepts bytes that were not percent-encoded.
QByteArray cp932(const QString& text)
{
    return ombra::fixtures::encodePage(text);
}

// Encodes to code page 932 first and escapes afterwards. The other order would escape UTF-8 bytes,
// and the site would decode different characters.
QByteArray percentCp932(const QString& text)
{
    return cp932(text).toPercentEncoding();
}

class BrokerSimTest : public ::testing::Test {
protected:
    BrokerSimTest() { startServer(SiteOptions()); }

    // Replaces the current server, so a test can call it again with other options. URLs built
    // before the call carry the old port. The ASSERT leaves only this function when listening
    // fails; the calling test goes on.
    void startServer(const SiteOptions& options)
    {
        m_server = std::make_unique<BrokerServer>(options);
        // The lambda reads m_now at each call instead of copying it, so a test that changes the
        // field moves the site's time at once, without sleeping.
        m_server->site().setClock([this] { return m_now; });
        ASSERT_TRUE(m_server->listenOnLoopback());
    }

    QUrl url(const QString& scheme, const QString& pathAndQuery) const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                        .arg(scheme)
                        .arg(m_server->serverPort())
                        .arg(pathAndQuery));
    }

    // With trusted false the request keeps the default certificate list, which lacks the test
    // authority, and an https handshake is then expected to fail. For http the TLS settings have
    // no effect.
    QNetworkRequest request(const QString& scheme, const QString& path, bool trusted = true) const
    {
        QNetworkRequest request(url(scheme, path));
        if (trusted) {
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.addCaCertificate(testAuthority());
            request.setSslConfiguration(tls);
        }
        return request;
    }

    // Takes ownership of the reply and schedules its deletion, so callers must not touch it
    // afterwards. It reports a timeout with EXPECT, since ASSERT cannot be used in a function that
    // returns a value; a reply still unfinished after 20 seconds is read as it stands.
    static Answer wait(QNetworkReply* reply)
    {
        // qWaitFor keeps the event loop running while it waits. The network manager needs that
        // loop to make progress, so a plain sleep here would stall the request.
        EXPECT_TRUE(QTest::qWaitFor([reply] { return reply->isFinished(); }, 20000));
        Answer answer;
        answer.error = reply->error();
        // A missing attribute converts to 0, which is how the reset case later recognises that no
        // status line came.
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        answer.body = reply->readAll();
        answer.page = ombra::fixtures::decodePage(answer.body);
        reply->deleteLater();
        return answer;
    }

    Answer get(const QString& scheme, const QString& path, bool trusted = true)
    {
        return wait(m_network.get(request(scheme, path, trusted)));
    }

    // Goes over https in every case. The test that posts a password over plain http therefore
    // builds its request by hand.
    Answer post(const QString& path, const QByteArray& body)
    {
        QNetworkRequest form = request(QStringLiteral("https"), path);
        form.setHeader(QNetworkRequest::ContentTypeHeader,
                       QByteArrayLiteral("application/x-www-form-urlencoded"));
        return wait(m_network.post(form, body));
    }

    // Joins the two values into the body without escaping, so they must not contain characters
    // such as & + or %. A successful login leaves the session cookie in m_network for the requests
    // that follow.
    Answer logIn(const QByteArray& user = "demo", const QByteArray& password = "demo")
    {
        return post(QStringLiteral("/bsite/visitor/loginUserCheck.do"),
                    "username=" + user + "&password=" + password);
    }

    // Posts the stock search form. Without an earlier logIn in the same test the answer is the
    // session timeout page, still with a page body to inspect.
    Answer search(const QString& code)
    {
        return post(QStringLiteral("/bsite/price/searchStock.do"),
                    "id=" + percentCp932(QStringLiteral("検索")) +
                        "&ipm_product_code=" + code.toLatin1());
    }

    // Stands still until a test adds seconds to it, so idle times are exact however slowly the
    // test runs.
    QDateTime m_now = QDateTime(QDate(2024, 7, 16), QTime(10, 30));
    std::unique_ptr<BrokerServer> m_server;
    // Outlives a server replaced by startServer, along with its cookie jar. Each test gets a new
    // fixture object and so begins with an empty jar.
    QNetworkAccessManager m_network;
};

// Returns the first group of the first match, or an empty string when nothing matches. Callers
// that compare two captures should first assert that one is not empty, or two failed matches would
// count as equal.
QString firstCapture(const QString& page, const QString& pattern)
{
    return QRegularExpression(pattern).match(page).captured(1);
}

} // namespace

TEST_F(BrokerSimTest, AnswersHttpAndHttpsOnOnePort)
{
    for (const QString& scheme : {QStringLiteral("http"), QStringLiteral("https")}) {
        const Answer top = get(scheme, QStringLiteral("/bsite/visitor/top.do"));
        EXPECT_EQ(top.error, QNetworkReply::NoError) << scheme.toStdString();
        EXPECT_EQ(top.status, 200);
        EXPECT_EQ(top.contentType, "text/html; charset=Shift_JIS");
        EXPECT_TRUE(top.page.contains(u"ユーザネーム"));
        // The login form must point to https even when the page itself was fetched over http, and
        // must name the port the server really got.
        EXPECT_TRUE(
            top.page.contains(QStringLiteral("https://127.0.0.1:%1/bsite/visitor/loginUserCheck.do")
                                  .arg(m_server->serverPort())));
    }
    // One line per request, in the order they were made, so index 1 is the https one. The
    // handshake adds no line of its own.
    EXPECT_EQ(m_server->log().lines().size(), 2);
    EXPECT_TRUE(m_server->log().lines()[1].startsWith(u"GET https /bsite/visitor/top.do"));
}

TEST_F(BrokerSimTest, HttpsIsRefusedWithoutTheTestAuthority)
{
    const Answer top = get(QStringLiteral("https"), QStringLiteral("/bsite/visitor/top.do"), false);
    EXPECT_EQ(top.error, QNetworkReply::SslHandshakeFailedError);
    // The client gives up during the handshake, before it sends any request, so there is nothing
    // to log.
    EXPECT_TRUE(m_server->log().lines().isEmpty());
}

TEST_F(BrokerSimTest, LoginSetsASecureSessionCookie)
{
    const Answer wrong = logIn("demo", "nope");
    EXPECT_TRUE(wrong.page.contains(u"ユーザネームまたはパスワードが正しくありません。"));
    // Asks with an https URL because the jar holds back secure cookies from http ones; with http
    // the list would be empty whatever the login did.
    EXPECT_TRUE(m_network.cookieJar()->cookiesForUrl(url(u"https"_s, u"/bsite/"_s)).isEmpty());

    const Answer landing = logIn();
    EXPECT_TRUE(landing.page.contains(u"取引/株価照会"));
    const auto cookies = m_network.cookieJar()->cookiesForUrl(url(u"https"_s, u"/bsite/"_s));
    // Stops the test unless there is exactly one cookie, since the lines below read element 0.
    ASSERT_EQ(cookies.size(), 1);
    EXPECT_EQ(cookies[0].name(), "BSESSION");
    EXPECT_TRUE(cookies[0].isSecure());
    EXPECT_TRUE(cookies[0].isHttpOnly());
    EXPECT_TRUE(get(u"https"_s, u"/bsite/member/menu.do"_s).page.contains(u"取引/株価照会"));
}

TEST_F(BrokerSimTest, PasswordIsNeverTakenOverPlainHttp)
{
    QNetworkRequest form = request(u"http"_s, u"/bsite/visitor/loginUserCheck.do"_s);
    form.setHeader(QNetworkRequest::ContentTypeHeader,
                   QByteArrayLiteral("application/x-www-form-urlencoded"));
    const Answer answer = wait(m_network.post(form, "username=demo&password=demo"));
    // The credentials are the right ones, so the refusal comes from the scheme alone.
    EXPECT_EQ(answer.status, 403);
    EXPECT_TRUE(m_network.cookieJar()->cookiesForUrl(url(u"http"_s, u"/bsite/"_s)).isEmpty());
}

TEST_F(BrokerSimTest, MemberPagesNeedALiveSession)
{
    // Covers requests with no session at all first, then a session that is kept alive, left idle
    // and finally expired.
    const QString timeout = QStringLiteral("セッションタイムアウト");
    EXPECT_TRUE(get(u"https"_s, u"/bsite/member/menu.do"_s).page.contains(timeout));
    EXPECT_TRUE(search(u"7203"_s).page.contains(timeout));

    logIn();
    m_now = m_now.addSecs(590); // each request starts the idle time again
    EXPECT_TRUE(search(u"7203"_s).page.contains(u"トヨタ自動車"));
    // Now 1180 seconds have passed since login, well over the default limit of 600, yet only 590
    // since the last request. Success here shows that the limit counts idle time and not the age
    // of the session.
    m_now = m_now.addSecs(590);
    EXPECT_TRUE(search(u"7203"_s).page.contains(u"トヨタ自動車"));
    // One second past the 600 second limit.
    m_now = m_now.addSecs(601);
    EXPECT_TRUE(search(u"7203"_s).page.contains(timeout));
    // Only one second after the refused search. If that refusal had started the idle time again,
    // or the session had merely been hidden, the menu would be served here.
    m_now = m_now.addSecs(1);
    EXPECT_TRUE(get(u"https"_s, u"/bsite/member/menu.do"_s).page.contains(timeout))
        << "an ended session does not come back";

    // The idle time changed while a session lives applies to it at once.
    logIn();
    EXPECT_EQ(get(u"http"_s, u"/sim/session-timeout?seconds=5"_s).status, 200);
    // Six idle seconds exceed the new limit of 5 but not the old one of 600, so the timeout proves
    // that the new value reached a session opened before the change.
    m_now = m_now.addSecs(6);
    EXPECT_TRUE(search(u"7203"_s).page.contains(timeout));
    // Zero, one second more than a day, and a word: each must be refused with 400.
    for (const QString& bad : {u"0"_s, u"86401"_s, u"soon"_s})
        EXPECT_EQ(get(u"http"_s, u"/sim/session-timeout?seconds="_s + bad).status, 400)
            << bad.toStdString();
}

// Fixes the parser's rules: order is kept, a field may have an empty name or an empty value, and
// code page 932 text is read both raw and percent-encoded. In the last case a+b%2Bc becomes "a
// b+c", the empty piece between the two & signs gives no field, and flag without = gets an empty
// value.
TEST(BrokerSimForm, DecodesCodePage932Fields)
{
    struct Case {
        QByteArray body;
        QList<QPair<QString, QString>> fields;
    };
    const Case cases[] = {
        {"a=1&b=2", {{u"a"_s, u"1"_s}, {u"b"_s, u"2"_s}}},
        {"=" + percentCp932(u"更新"_s) + "&atime=9", {{u""_s, u"更新"_s}, {u"atime"_s, u"9"_s}}},
        {"id=" + cp932(u"検索"_s) + "&ipm_product_code=7203",
         {{u"id"_s, u"検索"_s}, {u"ipm_product_code"_s, u"7203"_s}}},
        {"list_number=1&1=&fix_btn=" + cp932(u"ﾘｽﾄの表示"_s),
         {{u"list_number"_s, u"1"_s}, {u"1"_s, u""_s}, {u"fix_btn"_s, u"ﾘｽﾄの表示"_s}}},
        {"q=a+b%2Bc&&flag", {{u"q"_s, u"a b+c"_s}, {u"flag"_s, u""_s}}},
    };
    for (const Case& c : cases) {
        const FormFields fields = parseForm(c.body);
        // The sizes must agree before the loop indexes both lists with the same i.
        ASSERT_EQ(fields.size(), c.fields.size()) << c.body.toStdString();
        for (qsizetype i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(fields[i].name, c.fields[i].first) << c.body.toStdString();
            EXPECT_EQ(fields[i].value, c.fields[i].second) << c.body.toStdString();
        }
    }
}

TEST_F(BrokerSimTest, ServesThePagesTheProgramAsksFor)
{
    logIn();
    const Answer quote = search(u"7203"_s);
    EXPECT_TRUE(quote.page.contains(u">気配</a>"));
    // A left-over {{ would be a template placeholder that was not filled in.
    EXPECT_FALSE(quote.page.contains(u"{{"));
    EXPECT_TRUE(search(u"1234"_s).page.contains(u"該当データなし"));

    // Follows the link the page really offers instead of a fixed address. Inside the HTML
    // attribute & is written as &amp;, so it has to be turned back before the link can be
    // requested.
    const QString boardLink =
        firstCapture(quote.page, u"href=\"(/bsite/price/stockQuote.do[^\"]+)\""_s)
            .replace(u"&amp;"_s, u"&"_s);
    EXPECT_TRUE(get(u"https"_s, boardLink).page.contains(u"買気配株数"));
    // The refresh button has no name, so its field starts with a bare = and its label arrives as
    // raw code page 932 bytes.
    const Answer refreshed =
        post(u"/bsite/price/stockQuote.do"_s,
             "=" + cp932(u"更新"_s) + "&atime=20240716103000&ipm_product_code=7203&market=TKY");
    EXPECT_TRUE(refreshed.page.contains(u"売気配株数"));

    EXPECT_TRUE(get(u"https"_s, u"/bsite/member/portfolio/registeredStockList.do"_s)
                    .page.contains(u"<option value=\"2\">監視</option>"));
    // Two filled lists, an empty one and a number that does not exist. The last two need different
    // messages: an empty list is not an error in the number.
    const struct {
        QByteArray number;
        QString marker;
    } lists[] = {{"1", u"ファナック"_s},
                 {"2", u"任天堂"_s},
                 {"3", u"登録銘柄はありません。"_s},
                 {"9", u"該当データなし"_s}};
    for (const auto& list : lists) {
        // For list 2 the body reads list_number=2&2=&fix_btn=..., so the number appears both as a
        // value and as a field name with nothing in it.
        const Answer page = post(u"/bsite/member/portfolio/registeredStockList.do"_s,
                                 "list_number=" + list.number + '&' + list.number +
                                     "=&fix_btn=" + cp932(u"ﾘｽﾄの表示"_s));
        EXPECT_TRUE(page.page.contains(list.marker)) << list.number.toStdString();
        EXPECT_FALSE(page.page.contains(u"{{"));
    }
}

// Asks for the same board 30 times and checks what must hold at each step: the best bid equals the
// current price and the volume does not fall. Over the whole run the price must have moved at
// least once.
TEST_F(BrokerSimTest, PricesWalkAndTheBoardFollows)
{
    logIn();
    QSet<QString> prices;
    qint64 volume = 0;
    int marketOrderBoards = 0;
    for (int i = 0; i < 30; ++i) {
        const Answer board =
            get(u"https"_s, u"/bsite/price/stockQuote.do?ipm_product_code=7203&market=TKY"_s);
        const QString price = firstCapture(board.page, u"<td nowrap>([0-9,]+) &nbsp;\\("_s);
        const QString bestBid =
            firstCapture(board.page, u"align=\"right\"><font color=\"#ff0000\">([0-9,]+) <"_s);
        // The thousands separators go first, since toLongLong would give 0 for text such as 1,234.
        const qint64 shownVolume =
            firstCapture(board.page, u"出来高</td><td>([0-9,]+)株"_s).remove(u',').toLongLong();
        // Without this, a page that matched neither pattern would pass the next check with two
        // empty strings.
        ASSERT_FALSE(price.isEmpty());
        EXPECT_EQ(bestBid, price);
        EXPECT_GE(shownVolume, volume);
        volume = shownVolume;
        prices.insert(price);
        // Adds 1 for a board that mentions market orders. The bounds after the loop ask for at
        // least one board with them and at least one without.
        marketOrderBoards += board.page.contains(u"成行");
    }
    EXPECT_GT(prices.size(), 1);
    EXPECT_GT(marketOrderBoards, 0);
    EXPECT_LT(marketOrderBoards, 30);
}

TEST_F(BrokerSimTest, ATradeSetThroughTheControlPathIsTheNextStep)
{
    logIn();
    // Returns the price as shown, with its separators, and the volume as a number. Calling search
    // for it matters too: each search moves the simulated market a step.
    const auto shown = [](const Answer& quote) {
        return std::pair{
            firstCapture(quote.page, u"現在値</td><td[^>]*>([0-9,]+)"_s),
            firstCapture(quote.page, u"出来高</td><td>([0-9,]+)株"_s).remove(u',').toLongLong()};
    };
    const auto [firstPrice, firstVolume] = shown(search(u"7203"_s));
    ASSERT_FALSE(firstPrice.isEmpty());
    EXPECT_EQ(get(u"http"_s, u"/sim/trade?code=7203&price=5000&shares=2000000"_s).status, 200);
    const auto [price, volume] = shown(search(u"7203"_s));
    EXPECT_EQ(price, u"5,000"_s);
    // The trade takes the place of the walk's next step instead of adding to it, so the volume
    // grows by exactly the 2,000,000 shares given.
    EXPECT_EQ(volume, firstVolume + 2000000);
    // Once: the walk goes on from there, a few ticks at most.
    auto [nextPrice, nextVolume] = shown(search(u"7203"_s));
    // The remove call changes nextPrice in place, which is why this pair is not const. The price
    // may be at most 10 away from 5000, on either side.
    EXPECT_LE(std::abs(nextPrice.remove(u',').toLongLong() - 5000), 10);
    EXPECT_LT(nextVolume - volume, 10000);

    // An unknown code, a zero price, a missing share count and a price that is not a number.
    for (const QString& wrong :
         {u"code=1234&price=5000&shares=1"_s, u"code=7203&price=0&shares=1"_s,
          u"code=7203&price=5000"_s, u"code=7203&price=x&shares=1"_s})
        EXPECT_EQ(get(u"http"_s, u"/sim/trade?"_s + wrong).status, 400) << wrong.toStdString();
}

TEST_F(BrokerSimTest, SameSeedGivesTheSameFigures)
{
    // Starts a new server with the given seed, logs in to it and joins five search pages. Whole
    // pages are compared, so anything taken from the clock must match too; m_now does not move
    // during the test.
    const auto run = [this](quint32 seed) {
        SiteOptions options;
        options.seed = seed;
        startServer(options);
        logIn();
        QString pages;
        for (int i = 0; i < 5; ++i)
            pages += search(u"6758"_s).page;
        return pages;
    };
    const QString first = run(5);
    EXPECT_EQ(run(5), first);
    EXPECT_NE(run(6), first);
}

// Refused orders must leave no trace. After a wrong trade password and a wrong quantity, the first
// accepted order still gets number 100001 and the sale after it 100002.
TEST_F(BrokerSimTest, OrdersAreCheckedAndListed)
{
    logIn();
    EXPECT_TRUE(get(u"https"_s, u"/bsite/member/stock/orderList.do?cayen.comboOff=1"_s)
                    .page.contains(u"現在、ご注文はありません。"));
    EXPECT_TRUE(get(u"https"_s, u"/bsite/member/stock/buyOrderEntry.do?ipm_product_code=7203"_s)
                    .page.contains(u"■現物買注文"));

    // Leaves out the trade password, so the same order can be sent once with a wrong one and once
    // with the right one.
    const QByteArray order =
        "ipm_product_code=7203&quantity=200&price_kind=limit&price=2400&period=today";
    EXPECT_TRUE(post(u"/bsite/member/stock/buyOrderConfirm.do"_s, order + "&trade_password=x")
                    .page.contains(u"取引パスワードが正しくありません。"));
    // 150 is not a multiple of the trading unit of 100. The password is correct here, so only the
    // quantity can cause the refusal.
    EXPECT_TRUE(post(u"/bsite/member/stock/buyOrderConfirm.do"_s,
                     "ipm_product_code=7203&quantity=150&price_kind=market&trade_password=demo")
                    .page.contains(u"株数を売買単位（100株）の倍数で入力してください。"));
    const Answer accepted =
        post(u"/bsite/member/stock/buyOrderConfirm.do"_s, order + "&trade_password=demo");
    EXPECT_TRUE(accepted.page.contains(u"ご注文を受け付けました。"));
    EXPECT_TRUE(accepted.page.contains(u"<td>100001</td>"));
    EXPECT_TRUE(post(u"/bsite/member/stock/sellOrderConfirm.do"_s,
                     "ipm_product_code=7974&quantity=100&price_kind=market&trade_password=demo")
                    .page.contains(u"<td>成行</td>"));

    const Answer list = get(u"https"_s, u"/bsite/member/stock/orderList.do?cayen.comboOff=1"_s);
    EXPECT_TRUE(list.page.contains(u"<tr><td>100001</td><td>トヨタ自動車（7203）</td><td>現物買</"
                                   u"td><td>200株</td><td>2,400</td>"));
    EXPECT_TRUE(list.page.contains(u"<td>100002</td><td>任天堂（7974）</td><td>現物売</td>"));
}

// The control path has to keep working during maintenance, or it could not be switched off again.
// The last search succeeds without a new login, so the session outlives the maintenance.
TEST_F(BrokerSimTest, MaintenanceAnswersEveryPage)
{
    logIn();
    EXPECT_EQ(get(u"http"_s, u"/sim/maintenance?on=1"_s).status, 200);
    EXPECT_TRUE(get(u"http"_s, u"/bsite/visitor/top.do"_s).page.contains(u"Service exception"));
    EXPECT_TRUE(search(u"7203"_s).page.contains(u"Service exception"));
    get(u"http"_s, u"/sim/maintenance?on=0"_s);
    EXPECT_TRUE(search(u"7203"_s).page.contains(u"トヨタ自動車"));
}

TEST_F(BrokerSimTest, InjectsFaultsPerPath)
{
    const QString path = u"/bsite/visitor/top.do"_s;
    // Sets the fault over http although most pages are then fetched over https: a fault belongs to
    // the path, whatever the scheme. A new action replaces the one before it.
    const auto setFault = [&](const QString& action) {
        return get(u"http"_s, u"/sim/fault?path="_s + path + u"&action="_s + action).status;
    };

    ASSERT_EQ(setFault(u"500"_s), 200);
    EXPECT_EQ(get(u"https"_s, path).status, 500);

    setFault(u"huge:3000000"_s);
    const Answer huge = get(u"https"_s, path);
    EXPECT_EQ(huge.status, 200);
    EXPECT_GE(huge.body.size(), 3000000);

    setFault(u"reset"_s);
    const Answer reset = get(u"https"_s, path);
    EXPECT_NE(reset.error, QNetworkReply::NoError);
    EXPECT_EQ(reset.status, 0);

    setFault(u"delay:300"_s);
    // Measures real time, because the delay really holds back the answer and does not follow
    // m_now.
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(get(u"http"_s, path).page.contains(u"ユーザネーム"));
    EXPECT_GE(clock.elapsed(), 300);

    setFault(u"hang"_s);
    QNetworkReply* hanging = m_network.get(request(u"http"_s, path));
    // A hanging request cannot be proved to hang for ever; half a second without an answer stands
    // for it. It must be aborted by hand, since nothing else would end it.
    QTest::qWait(500);
    EXPECT_FALSE(hanging->isFinished());
    hanging->abort();
    hanging->deleteLater();

    setFault(u"none"_s);
    EXPECT_EQ(get(u"https"_s, path).status, 200);
    EXPECT_EQ(get(u"https"_s, u"/bsite/visitor/help.do"_s).status, 404) << "faults hold per path";

    EXPECT_EQ(setFault(u"sometimes"_s), 400);
    // Keeps only the text after status= in each line. The calls to the control path are missing
    // from the expected list, so they are not logged. Merging equal neighbours hides no expected
    // entry, because no two entries side by side in that list are the same.
    QStringList statuses = m_server->log().lines();
    statuses.replaceInStrings(QRegularExpression(u".* status="_s), QString());
    // A reset on a kept-alive connection is tried again by the client; count the fault once.
    statuses.erase(std::unique(statuses.begin(), statuses.end()), statuses.end());
    EXPECT_EQ(statuses, (QStringList{u"500"_s, u"200"_s, u"reset"_s, u"200"_s, u"hang"_s, u"200"_s,
                                     u"404"_s}));
}

// The search page spoilt two ways that still bring a page: far more cells than any quote page,
// and bytes that are not Shift_JIS among its figures.
TEST_F(BrokerSimTest, SpoilsPagesItStillServes)
{
    logIn();
    const auto setFault = [&](const QString& action) {
        return get(u"http"_s, u"/sim/fault?path=/bsite/price/searchStock.do&action="_s + action)
            .status;
    };
    // The page before any fault gives the baseline. Its prices may differ from later pages, but
    // the number of plain <td> cells must not.
    const QByteArray clean = search(u"7203"_s).body;

    ASSERT_EQ(setFault(u"cells"_s), 200);
    // The action was given without a number, which means 5000 extra cells. The last one must sit
    // just before the closing tags, so the page is still complete HTML.
    const QByteArray celled = search(u"7203"_s).body;
    EXPECT_EQ(celled.count("<td>"), clean.count("<td>") + 5000);
    EXPECT_TRUE(celled.contains("<td>5000</td></tr>\n</table>\n</body>"));
    EXPECT_TRUE(ombra::fixtures::decodePage(celled).contains(u"トヨタ自動車"));

    ASSERT_EQ(setFault(u"badsjis"_s), 200);
    const QByteArray garbled = search(u"7203"_s).body;
    // 0x81 opens a two-byte character, but 0xFD is not allowed as its second byte, so a decoder
    // meets an error right before the figure.
    const QByteArray beforeFigure = "\x81\xFD";
    qsizetype figures = 0;
    for (qsizetype at = garbled.indexOf(beforeFigure); at >= 0;
         at = garbled.indexOf(beforeFigure, at + 1), ++figures) {
        const char next = garbled.at(at + beforeFigure.size());
        EXPECT_TRUE(next >= '0' && next <= '9') << at;
    }
    EXPECT_GE(figures, 20) << "the code, price, change, volume and the rest";
    // After each figure comes 0x9F, another lead byte, and the < of the next tag cannot complete
    // it. There must be as many of these as of the pairs in front.
    EXPECT_EQ(garbled.count("\x9F<"), figures);
    // Without the bytes put in it is a page as the site makes it, its name untouched.
    QByteArray restored = garbled;
    restored.replace(beforeFigure, "").replace("\x9F<", "<");
    QStringDecoder decoder("windows-31j");
    const QString page = decoder.decode(restored);
    EXPECT_FALSE(decoder.hasError());
    EXPECT_TRUE(page.contains(u"<b>トヨタ自動車</b>"));
    // Each figure costs three bytes, two before it and one after, so 20 figures would make the
    // page 60 bytes longer.
    EXPECT_EQ(restored.size() + figures * 3, garbled.size());

    setFault(u"none"_s);
    EXPECT_EQ(search(u"7203"_s).body.count("<td>"), clean.count("<td>"));
}

// describe must give back the text that parse accepted. The refused values mark the limits: cells
// takes neither 0 nor 1000001, and badsjis takes no number.
TEST(BrokerSimFaults, ReadsAndNamesEachAction)
{
    for (const QString& action : {u"delay:250"_s, u"hang"_s, u"reset"_s, u"cut"_s, u"500"_s,
                                  u"huge:4096"_s, u"cells:20"_s, u"badsjis"_s, u"none"_s}) {
        const auto fault = Fault::parse(action);
        ASSERT_TRUE(fault) << action.toStdString();
        EXPECT_EQ(fault->describe(), action);
    }
    EXPECT_EQ(Fault::parse(u"cells").value_or(Fault()).describe(), u"cells:5000"_s);
    for (const QString& bad : {u"cells:0"_s, u"cells:1000001"_s, u"cells:many"_s, u"badsjis:1"_s,
                               u"huge:0"_s, u"sometimes"_s})
        EXPECT_FALSE(Fault::parse(bad)) << bad.toStdString();
}

TEST_F(BrokerSimTest, LogHoldsNamesNeverValues)
{
    QTemporaryDir folder;
    const QString logPath = folder.filePath(u"requests.log"_s);
    SiteOptions options;
    options.user = u"investor-71"_s;
    options.password = u"pa55-w0rd"_s;
    // The replacement server has the new credentials. The log file is opened before the first
    // request, so the file and the lines kept in memory can be compared in full.
    startServer(options);
    QString error;
    ASSERT_TRUE(m_server->log().writeTo(logPath, &error));

    logIn("investor-71", "pa55-w0rd");
    search(u"8306"_s);
    get(u"https"_s, u"/bsite/member/stock/sellOrderEntry.do?ipm_product_code=8306"_s);
    post(u"/bsite/member/stock/sellOrderConfirm.do"_s,
         "ipm_product_code=8306&quantity=100&price_kind=limit&price=1590&trade_password=pa55-w0rd");

    const QStringList lines = m_server->log().lines();
    // Query and form fields appear by name only, and the cookie just as yes or no. The login says
    // no because the jar was still empty when it was sent.
    EXPECT_EQ(
        lines,
        (QStringList{
            u"POST https /bsite/visitor/loginUserCheck.do query= form=username,password cookie=no status=200"_s,
            u"POST https /bsite/price/searchStock.do query= form=id,ipm_product_code cookie=yes status=200"_s,
            u"GET https /bsite/member/stock/sellOrderEntry.do query=ipm_product_code form= cookie=yes status=200"_s,
            u"POST https /bsite/member/stock/sellOrderConfirm.do query= form=ipm_product_code,quantity,price_kind,price,trade_password cookie=yes status=200"_s,
        }));
    QFile file(logPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // The server is still running while the file is read, so lines must reach the disk as they are
    // logged and not when the log closes.
    EXPECT_EQ(written, lines.join(u'\n').toUtf8() + '\n');
    // The password, user, stock code, price and cookie name were all in use during these requests,
    // so finding one would mean that a value slipped through.
    for (const QByteArray value : {"pa55", "investor", "8306", "1590", "BSESSION"})
        EXPECT_FALSE(written.contains(value)) << value.toStdString();
}

TEST(BrokerSimOptions, ReadsTheCommandLine)
{
    QString error;
    const auto defaults = parseSimOptions({u"broker-sim"_s}, &error);
    ASSERT_TRUE(defaults);
    // Port 0 lets the system pick a free port, which is why the program has to print the one it
    // got.
    EXPECT_EQ(defaults->port, 0);
    EXPECT_EQ(defaults->site.user, u"demo"_s);
    EXPECT_EQ(defaults->site.password, u"demo"_s);
    EXPECT_EQ(defaults->site.sessionTimeoutSeconds, 600);

    const auto given = parseSimOptions(
        {u"broker-sim"_s, u"--port"_s, u"8443"_s, u"--seed"_s, u"9"_s, u"--maintenance"_s,
         u"--fault"_s, u"/bsite/price/searchStock.do=delay:2000"_s, u"--fault"_s,
         u"/bsite/visitor/top.do=huge"_s, u"--session-timeout"_s, u"5"_s},
        &error);
    ASSERT_TRUE(given);
    EXPECT_EQ(given->port, 8443);
    EXPECT_EQ(given->site.seed, 9u);
    EXPECT_TRUE(given->site.maintenance);
    EXPECT_EQ(given->site.sessionTimeoutSeconds, 5);
    // A repeated --fault adds to the list instead of replacing the earlier one.
    EXPECT_EQ(given->faults.size(), 2);

    // Each refusal has its own cause: a port above 65535, an unknown action, a path without a
    // leading slash, a negative delay, a zero timeout and an unknown option.
    for (const QStringList& bad :
         {QStringList{u"--port"_s, u"70000"_s}, QStringList{u"--fault"_s, u"/x=sometimes"_s},
          QStringList{u"--fault"_s, u"x=500"_s}, QStringList{u"--fault"_s, u"/x=delay:-1"_s},
          QStringList{u"--session-timeout"_s, u"0"_s}, QStringList{u"--colour"_s}}) {
        // Cleared each time, so a message left from the previous case cannot satisfy the check
        // below.
        error.clear();
        EXPECT_FALSE(parseSimOptions(QStringList{u"broker-sim"_s} + bad, &error))
            << bad.join(u' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

// Runs the real executable, so the certificate file, the printed line and the --fault option are
// tested together as another program would meet them.
TEST(BrokerSimProgram, PrintsItsPortAndServes)
{
    QFile caFile(QStringLiteral(OMBRA_BROKER_SIM_CA));
    ASSERT_TRUE(caFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(QSslCertificate(caFile.readAll()), testAuthority());

    QProcess program;
    program.start(QStringLiteral(OMBRA_BROKER_SIM_EXE),
                  {u"--fault"_s, u"/bsite/visitor/top.do=500"_s});
    ASSERT_TRUE(program.waitForStarted());
    // Waits for a whole line, since output may arrive in parts. A program that exits early or
    // prints nothing fails here after 20 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.canReadLine(); }, 20000));
    const QString line = QString::fromUtf8(program.readLine()).trimmed();
    const QRegularExpressionMatch listening =
        QRegularExpression(u"^broker-sim listening on 127\\.0\\.0\\.1:(\\d+)$"_s).match(line);
    ASSERT_TRUE(listening.hasMatch()) << line.toStdString();

    QNetworkAccessManager network;
    QNetworkRequest top(
        QUrl(u"https://localhost:"_s + listening.captured(1) + u"/bsite/visitor/top.do"_s));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificate(testAuthority());
    top.setSslConfiguration(tls);
    QNetworkReply* reply = network.get(top);
    ASSERT_TRUE(QTest::qWaitFor([reply] { return reply->isFinished(); }, 20000));
    // A 500 is the wanted result: it shows that the handshake worked and that the fault from the
    // command line took effect.
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 500);
    delete reply;

    // The server would run on by itself, so it is killed, and waiting for its end keeps QProcess
    // from being destroyed while the program still runs.
    program.kill();
    program.waitForFinished();
}
