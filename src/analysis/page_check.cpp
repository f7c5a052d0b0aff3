// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "analysis/page_check.h"

#include "analysis/quote_state.h"
#include "analysis/quote_text_builder.h"
#include "analysis/quote_window.h"
#include "broker/login_texts.h"
#include "core/app_state.h"

namespace ombra {

using namespace login;

void Check_Page(QuoteContext& context, const QString& bodyHtml)
{
    AppState& app = context.app;
    QuoteWindow& window = context.window;
    app.LastPageHtml = bodyHtml;
    if (app.LastPageHtml.isEmpty() || app.DisplayMode == EditorView)
        return;

    データ抽出(context);

    // The first rule that applies; the status is read afresh for each, as the login's progress
    // moves it: "ログイン中" becomes "ログイン中・・・" when the login form arrives, and that
    // becomes "ログイン完了" on the landing page or "ログイン失敗" when the form comes back.
    const QString& page = app.LastPageHtml;
    const auto failedOrNotLoggedIn = [&] {
        window.setText1(window.text1() == SendingLogin ? LoginFailed : NotLoggedIn);
    };
    if (page.contains(LoginFormMarker) && window.text1() == LoggingIn) {
        window.setText1(SendingLogin);
    } else if (page.contains(LandingMarker) && window.text1() == SendingLogin) {
        window.setText1(LoginComplete);
        window.setSearchEnabled(true);
    } else if (page.contains(MaintenanceMarker)) {
        window.setText1(Maintenance);
    } else if (page.contains(LoginFormMarker)) {
        failedOrNotLoggedIn();
    } else if (page.contains(NoDataMarker)) {
        window.setText1(NoData);
    } else if (page.contains(SessionTimeoutMarker)) {
        failedOrNotLoggedIn();
    } else {
        window.setText1(app.QuoteText);
    }
}

} // namespace ombra
