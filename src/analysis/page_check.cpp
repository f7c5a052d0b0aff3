// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "analysis/page_check.h"

#include "analysis/literal_search.h"
#include "analysis/quote_state.h"
#include "analysis/quote_text_builder.h"
#include "analysis/quote_window.h"
#include "broker/login_texts.h"
#include "core/app_state.h"

namespace ombra {

using namespace login;

namespace {

// The pages that the rules below tell apart, by the text that marks each.
enum Marker : unsigned { LoginForm, Landing, MaintenancePage, NoDataPage, SessionTimeout };

// Which markers the page holds, looked for all at once: most pages hold none.
unsigned markersIn(QStringView page)
{
    static const LiteralSet<5> Markers(
        {LoginFormMarker, LandingMarker, MaintenanceMarker, NoDataMarker, SessionTimeoutMarker});
    return Markers.foundIn(page);
}

} // namespace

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
    const unsigned markers = markersIn(app.LastPageHtml);
    const auto holds = [markers](Marker marker) {
        return (markers >> marker & 1) != 0;
    };
    const auto failedOrNotLoggedIn = [&] {
        window.setText1(window.text1() == SendingLogin ? LoginFailed : NotLoggedIn);
    };
    if (holds(LoginForm) && window.text1() == LoggingIn) {
        window.setText1(SendingLogin);
    } else if (holds(Landing) && window.text1() == SendingLogin) {
        window.setText1(LoginComplete);
        window.setSearchEnabled(true);
    } else if (holds(MaintenancePage)) {
        window.setText1(Maintenance);
    } else if (holds(LoginForm)) {
        failedOrNotLoggedIn();
    } else if (holds(NoDataPage)) {
        window.setText1(NoData);
    } else if (holds(SessionTimeout)) {
        failedOrNotLoggedIn();
    } else {
        window.setText1(app.QuoteText);
    }
}

} // namespace ombra
