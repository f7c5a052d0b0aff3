// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/main/list_and_order_pages.h"

#include "analysis/quote_commands.h"
#include "broker/broker_address.h"
#include "broker/transport.h"
#include "broker/web_browser.h"
#include "core/app_state.h"
#include "core/numbers.h"
#include "core/settings.h"
#include "core/trace.h"

#include <QUrl>

namespace ombra {

namespace {

using enum SettingKey;

SettingKey listKey(qint16 mode)
{
    switch (mode) {
    case ListView1:
        return List1;
    case ListView2:
        return List2;
    default:
        return List3;
    }
}

} // namespace

void リスト表示(CommandContext& context)
{
    CommandWindow& window = context.window;
    trapped(context.settings, u"リスト表示", [&] {
        window.setSearchEnabled(false);
        window.setBoardEnabled(false);
        context.app.RequestURL =
            brokerAddress(context.settings, u"/bsite/member/portfolio/registeredStockList.do");
        // "000001" is list 1; an empty or broken setting is no list.
        const QString number = QString::number(numbers::toInt32(
            numbers::plainValue(context.settings.text(listKey(context.app.DisplayMode)).left(6))));
        if (number != u"0" && brokerHostReady(context)) {
            context.transport.Webbrowser_Post(
                context.app.RequestURL,
                {QStringLiteral("list_number"), number, QStringLiteral("fix_btn")},
                {number, QString(), QStringLiteral("ﾘｽﾄの表示")});
        }
        window.setSearchEnabled(true);
    });
}

void openOrderPage(CommandContext& context, WebBrowser& browser, OrderPage page)
{
    CommandWindow& window = context.window;
    const QString code = window.codeText();
    if ((page != OrderPage::OrderList && code.size() != 4) || !brokerHostReady(context))
        return;
    // The code goes into the query percent-encoded: whatever the box holds stays one value.
    const QString query = QString::fromLatin1(QUrl::toPercentEncoding(code));
    QString status;
    QString path;
    switch (page) {
    case OrderPage::Buy:
        status = QStringLiteral("現物買");
        path = QStringLiteral("/bsite/member/stock/buyOrderEntry.do?ipm_product_code=") + query;
        break;
    case OrderPage::Sell:
        status = QStringLiteral("現物売");
        path = QStringLiteral("/bsite/member/stock/sellOrderEntry.do?ipm_product_code=") + query;
        break;
    case OrderPage::OrderList:
        status = QStringLiteral("注文変更");
        path = QStringLiteral("/bsite/member/stock/orderList.do?cayen.comboOff=1");
        break;
    }
    window.showStatus(status);
    window.setAutoRefresh(false); // no refresh may replace the order page
    context.transport.Webbrowser_Get(brokerAddress(context.settings, path));
    if (context.app.QuoteText.contains(u"セッションタイムアウト")) {
        window.showStatus(notLoggedInText());
        return;
    }
    browser.setVisible(true);
    browser.ZOrder();
}

} // namespace ombra
