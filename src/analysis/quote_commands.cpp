// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "analysis/quote_commands.h"

#include "analysis/quote_state.h"
#include "broker/broker_address.h"
#include "broker/transport.h"
#include "core/app_state.h"
#include "core/numbers.h"
#include "core/settings.h"
#include "core/trace.h"

namespace ombra {

namespace {

bool isStockCode(double value)
{
    return value >= 1000 && value <= 9999;
}

// The searched code joins the code box's list: at the top when General/StockSort is on,
// else at the end unless it is there already.
void rememberCode(CommandContext& context, const QString& code)
{
    CommandWindow& window = context.window;
    const QString text = window.codeText();
    QStringList entries = window.codeEntries();
    if (context.settings.number(SettingKey::StockSort) != 0) {
        entries.removeAll(text);
        entries.prepend(code);
        window.setCodeEntries(entries);
        window.selectCodeEntry(0);
        return;
    }
    const qsizetype found = entries.lastIndexOf(text);
    if (found >= 0) {
        window.selectCodeEntry(int(found));
        return;
    }
    entries.append(code);
    window.setCodeEntries(entries);
    window.selectCodeEntry(int(entries.size() - 1));
}

void postBoardRefresh(CommandContext& context)
{
    const QuoteState& quote = context.quote;
    context.app.RequestURL = brokerAddress(context.settings, u"/bsite/price/stockQuote.do");
    // The refresh button's field has no name: the body starts "=更新&".
    context.transport.Webbrowser_Post(
        context.app.RequestURL,
        {QString(), QStringLiteral("atime"), QStringLiteral("ipm_product_code"),
         QStringLiteral("market")},
        {QStringLiteral("更新"), quote.KehaiAtime, quote.KehaiProductCode, quote.KehaiMarket});
}

} // namespace

bool brokerHostReady(CommandContext& context)
{
    if (brokerHostSet(context.settings))
        return true;
    context.window.showStatus(brokerHostMissingText());
    return false;
}

QString notLoggedInText()
{
    return QStringLiteral("ログインされていません。");
}

void btnMain_Click(CommandContext& context)
{
    CommandWindow& window = context.window;
    const double value = numbers::plainValue(window.codeText());
    if (!window.searchEnabled() || !isStockCode(value) || context.app.BusyFlag)
        return;
    trapped(context.settings, u"btnMain_Click", [&] {
        rememberCode(context, QString::number(qint32(value)));
        window.codeEntriesChanged();
        window.setSearchEnabled(false);
        window.setBoardEnabled(false);
        context.app.DisplayMode = StockView;
        context.app.CurrentCode = numbers::toInt32(numbers::plainValue(window.codeText()));

        // Before the login the search form would go to whatever address the last request
        // left; nothing is sent then.
        if (!context.app.LoginState) {
            window.showStatus(notLoggedInText());
        } else if (brokerHostReady(context)) {
            context.app.RequestURL =
                brokerAddress(context.settings, u"/bsite/price/searchStock.do");
            context.transport.Webbrowser_Post(
                context.app.RequestURL, {QStringLiteral("id"), QStringLiteral("ipm_product_code")},
                {QStringLiteral("検索"), window.codeText()});
        }

        window.setSearchEnabled(true);
        window.setBoardEnabled(!context.quote.KehaiURL.isEmpty());
    });
}

void btnLink_Click(CommandContext& context)
{
    CommandWindow& window = context.window;
    if (!window.searchEnabled() || !window.boardEnabled() || context.app.BusyFlag)
        return;
    trapped(context.settings, u"btnLink_Click", [&] {
        window.setSearchEnabled(false);
        window.setBoardEnabled(false);
        switch (context.app.DisplayMode) {
        case StockView: {
            context.app.RequestURL = brokerAddress(context.settings, context.quote.KehaiURL);
            context.transport.Stopwatch(u"Reset");
            context.transport.Webbrowser_Get(context.app.RequestURL);
            context.app.DisplayMode = BoardView;
            // A board that came quickly is refreshed at once, so that the first board shown
            // has its live figures; a slow one stays as it came.
            if (context.transport.Stopwatch(u"") <= 1) {
                window.showStatus(QStringLiteral("取得中・・・"));
                context.quote.VolumeText = QStringLiteral("0");
                postBoardRefresh(context);
            }
            break;
        }
        case BoardView:
            postBoardRefresh(context);
            break;
        default:
            break;
        }
        window.setSearchEnabled(true);
        window.setBoardEnabled(true);
    });
}

} // namespace ombra
