// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker_site.h"

#include "fixtures/page_template.h"

#include <QFile>
#include <QRandomGenerator>

namespace ombra::sim {

namespace {

const QString MemberArea = QStringLiteral("/bsite/member/");
const QString PriceArea = QStringLiteral("/bsite/price/");

struct RegisteredList {
    QString page;
    QStringList codes;
    bool everyStock = false; // the main list holds the whole market
};

RegisteredList registeredList(int number)
{
    switch (number) {
    case 1:
        return {QStringLiteral("registered_list"), {}, true};
    case 2:
        return {QStringLiteral("registered_list_short"),
                {QStringLiteral("7203"), QStringLiteral("7974"), QStringLiteral("9984"),
                 QStringLiteral("6954")}};
    case 3:
        return {QStringLiteral("registered_list_empty"), {}};
    default:
        return {};
    }
}

bool isWholeNumber(const QString& text)
{
    bool numeric = false;
    return !text.isEmpty() && text.toLongLong(&numeric) > 0 && numeric;
}

} // namespace

BrokerSite::BrokerSite(const SiteOptions& options)
    : m_options(options)
    , m_market(options.seed)
{}

QString BrokerSite::pageTemplate(const QString& name)
{
    auto it = m_templates.find(name);
    if (it == m_templates.end()) {
        QFile file(QStringLiteral(":/broker-sim/pages/%1.html").arg(name));
        const bool opened = file.open(QIODevice::ReadOnly);
        Q_ASSERT(opened); // every page is built into the program
        it = m_templates.insert(name, opened ? fixtures::decodePage(file.readAll()) : QString());
    }
    return *it;
}

HttpResponse BrokerSite::page(const QString& name, const HttpRequest& request, Figures figures,
                              int status)
{
    // Figures are text on the page; only the order rows are markup, built here.
    for (auto it = figures.begin(); it != figures.end(); ++it) {
        if (it.key() != u"order_rows")
            *it = it->toHtmlEscaped();
    }
    figures.insert(QStringLiteral("host"),
                   QString::fromLatin1(request.header("host")).toHtmlEscaped());
    figures.insert(QStringLiteral("now"), m_clock().toString(QStringLiteral("MM/dd HH:mm")));
    return HttpResponse::page(
        status, fixtures::encodePage(fixtures::fillPage(pageTemplate(name), figures)));
}

bool BrokerSite::hasLiveSession(const HttpRequest& request)
{
    const auto it = m_sessions.find(request.cookie(SessionCookie));
    if (it == m_sessions.end())
        return false;
    const qint64 now = m_clock().toMSecsSinceEpoch();
    if (now - *it > qint64(m_options.sessionTimeoutSeconds) * 1000) {
        m_sessions.erase(it);
        return false;
    }
    *it = now;
    return true;
}

HttpResponse BrokerSite::handle(const HttpRequest& request)
{
    const QString& path = request.path;
    if (!path.startsWith(u"/bsite/"))
        return HttpResponse::text(404, "Not Found\n");
    if (m_options.maintenance)
        return page(QStringLiteral("maintenance"), request);

    const bool post = request.method == "POST";
    if (path == u"/bsite/visitor/top.do")
        return page(QStringLiteral("login_form"), request);
    if (path == u"/bsite/visitor/loginUserCheck.do" && post)
        return logIn(request);
    if (!path.startsWith(MemberArea) && !path.startsWith(PriceArea))
        return HttpResponse::text(404, "Not Found\n");
    if (!hasLiveSession(request))
        return page(QStringLiteral("session_timeout"), request);

    if (path == u"/bsite/member/menu.do")
        return page(QStringLiteral("landing"), request,
                    {{QStringLiteral("user_name"), m_options.user}});
    if (path == u"/bsite/member/logout.do")
        return logOut(request);
    if (path == u"/bsite/price/searchStock.do")
        return stockPage(request, post ? request.form() : request.query);
    if (path == u"/bsite/price/stockQuote.do")
        return boardPage(request, post ? request.form() : request.query);
    if (path == u"/bsite/member/portfolio/registeredStockList.do")
        return post ? listPage(request) : page(QStringLiteral("list_catalogue"), request);
    if (path == u"/bsite/member/stock/buyOrderEntry.do")
        return orderEntry(request, QStringLiteral("現物買"),
                          formValue(request.query, u"ipm_product_code"), {});
    if (path == u"/bsite/member/stock/sellOrderEntry.do")
        return orderEntry(request, QStringLiteral("現物売"),
                          formValue(request.query, u"ipm_product_code"), {});
    if (path == u"/bsite/member/stock/buyOrderConfirm.do" && post)
        return placeOrder(request, QStringLiteral("現物買"));
    if (path == u"/bsite/member/stock/sellOrderConfirm.do" && post)
        return placeOrder(request, QStringLiteral("現物売"));
    if (path == u"/bsite/member/stock/orderList.do")
        return orderList(request);
    return HttpResponse::text(404, "Not Found\n");
}

HttpResponse BrokerSite::logIn(const HttpRequest& request)
{
    // A password is taken over TLS only; over plain HTTP it is not even looked at.
    if (request.scheme != u"https")
        return page(
            QStringLiteral("login_form"), request,
            {{QStringLiteral("message"), QStringLiteral("ログインはhttpsで行ってください。")}},
            403);
    const FormFields form = request.form();
    if (formValue(form, u"username") != m_options.user ||
        formValue(form, u"password") != m_options.password)
        return page(QStringLiteral("login_form"), request,
                    {{QStringLiteral("message"),
                      QStringLiteral("ユーザネームまたはパスワードが正しくありません。")}});

    QByteArray token(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(token.data()), 4);
    token = token.toHex();
    m_sessions.insert(token, m_clock().toMSecsSinceEpoch());
    HttpResponse response =
        page(QStringLiteral("landing"), request, {{QStringLiteral("user_name"), m_options.user}});
    response.headers.append(
        {"Set-Cookie", SessionCookie.toByteArray() + '=' + token + "; Path=/; Secure; HttpOnly"});
    return response;
}

HttpResponse BrokerSite::logOut(const HttpRequest& request)
{
    m_sessions.remove(request.cookie(SessionCookie));
    return page(QStringLiteral("login_form"), request,
                {{QStringLiteral("message"), QStringLiteral("ログアウトしました。")}});
}

HttpResponse BrokerSite::stockPage(const HttpRequest& request, const FormFields& fields)
{
    const QString code = formValue(fields, u"ipm_product_code");
    if (!m_market.contains(code))
        return page(QStringLiteral("no_data"), request, {{QStringLiteral("code"), code}});
    Figures figures = m_market.quote(code, m_clock());
    // The indicators are not part of the demo market.
    for (const char* key : {"per", "pbr", "yield", "market_cap", "year_high", "year_low"})
        figures.insert(QString::fromLatin1(key), QStringLiteral("－"));
    return page(QStringLiteral("stock_quote"), request, figures);
}

HttpResponse BrokerSite::boardPage(const HttpRequest& request, const FormFields& fields)
{
    const QString code = formValue(fields, u"ipm_product_code");
    if (!m_market.contains(code))
        return page(QStringLiteral("no_data"), request, {{QStringLiteral("code"), code}});
    bool marketOrders = false;
    const Figures figures = m_market.board(code, m_clock(), &marketOrders);
    return page(marketOrders ? QStringLiteral("board_market_orders") : QStringLiteral("board"),
                request, figures);
}

HttpResponse BrokerSite::listPage(const HttpRequest& request)
{
    const RegisteredList list = registeredList(formValue(request.form(), u"list_number").toInt());
    if (list.page.isEmpty())
        return page(QStringLiteral("no_data"), request);
    return page(list.page, request,
                m_market.list(list.everyStock ? m_market.codes() : list.codes, m_clock()));
}

HttpResponse BrokerSite::orderEntry(const HttpRequest& request, const QString& side,
                                    const QString& code, const QString& message)
{
    if (!m_market.contains(code))
        return page(QStringLiteral("no_data"), request, {{QStringLiteral("code"), code}});
    Figures figures = m_market.quote(code, m_clock());
    figures.insert(QStringLiteral("message"), message);
    return page(side == u"現物買" ? QStringLiteral("buy_order") : QStringLiteral("sell_order"),
                request, figures);
}

HttpResponse BrokerSite::placeOrder(const HttpRequest& request, const QString& side)
{
    const FormFields form = request.form();
    const QString code = formValue(form, u"ipm_product_code");
    const QString quantity = formValue(form, u"quantity");
    const bool atMarket = formValue(form, u"price_kind") == u"market";
    const QString price = formValue(form, u"price");
    const int unit = m_market.unit(code);
    QString message;
    if (unit == 0)
        return page(QStringLiteral("no_data"), request, {{QStringLiteral("code"), code}});
    if (!isWholeNumber(quantity) || quantity.toLongLong() % unit != 0)
        message = QStringLiteral("株数を売買単位（%1株）の倍数で入力してください。").arg(unit);
    else if (!atMarket && !isWholeNumber(price))
        message = QStringLiteral("価格を正しく入力してください。");
    else if (formValue(form, u"trade_password") != m_options.password)
        message = QStringLiteral("取引パスワードが正しくありません。");
    if (!message.isEmpty())
        return orderEntry(request, side, code, message);

    Order order;
    order.number = 100001 + int(m_orders.size());
    order.code = code;
    order.side = side;
    order.quantity = Market::grouped(quantity.toLongLong());
    order.price = atMarket ? QStringLiteral("成行") : Market::grouped(price.toLongLong());
    order.period =
        formValue(form, u"period") == u"week" ? QStringLiteral("今週中") : QStringLiteral("当日中");
    m_orders.append(order);
    return page(QStringLiteral("order_accepted"), request,
                {{QStringLiteral("order_number"), QString::number(order.number)},
                 {QStringLiteral("name"), m_market.name(code)},
                 {QStringLiteral("code"), code},
                 {QStringLiteral("side"), side},
                 {QStringLiteral("quantity"), order.quantity},
                 {QStringLiteral("price"), order.price},
                 {QStringLiteral("period"), order.period}});
}

HttpResponse BrokerSite::orderList(const HttpRequest& request)
{
    QString rows;
    for (const Order& order : m_orders) {
        rows += QStringLiteral("  <tr><td>%1</td><td>%2（%3）</td><td>%4</td><td>%5株</td>"
                               "<td>%6</td><td>受付済</td></tr>\n")
                    .arg(QString::number(order.number), m_market.name(order.code).toHtmlEscaped(),
                         order.code.toHtmlEscaped(), order.side, order.quantity, order.price);
    }
    if (rows.isEmpty())
        rows = QStringLiteral("  <tr><td colspan=\"6\">現在、ご注文はありません。</td></tr>\n");
    return page(QStringLiteral("order_list"), request, {{QStringLiteral("order_rows"), rows}});
}

} // namespace ombra::sim
