// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "analysis/page_check.h"
#include "quote_test_support.h"

#include <gtest/gtest.h>

using namespace ombra;
using namespace ombra::test;
using namespace Qt::StringLiterals;

namespace {

const QString LoginForm = u"<P>ユーザネーム<BR>"_s;
const QString Landing = u"<P>取引/株価照会<BR>"_s;
const QString Maintenance = u"<P>Service exception<BR>"_s;
const QString NoData = u"<P>該当データなし<BR>"_s;
const QString SessionTimeout = u"<P>セッションタイムアウト<BR>"_s;
const QString Quote = u"<P>トヨタ<P>2,500<BR>"_s;

struct Case {
    QString page;
    QString statusBefore;
    QString statusAfter; // empty: the quote text
    bool enablesSearch = false;
};

} // namespace

TEST(PageCheck, TheFirstRuleThatAppliesSetsText1)
{
    const Case cases[] = {
        // The login's progress: the form arrives, then the landing page or the form again.
        {LoginForm, u"ログイン中"_s, u"ログイン中・・・"_s},
        {Landing, u"ログイン中・・・"_s, u"ログイン完了"_s, true},
        {LoginForm, u"ログイン中・・・"_s, u"ログイン失敗"_s},
        {SessionTimeout, u"ログイン中・・・"_s, u"ログイン失敗"_s},
        // Both markers while the run has just started: only the first rule.
        {LoginForm + Landing, u"ログイン中"_s, u"ログイン中・・・"_s},
        {Maintenance + LoginForm, u"ログイン中・・・"_s, u"メンテナンス中の為、表示できません。"_s},
        // Outside a login the same markers say the user is not logged in.
        {LoginForm, u"x"_s, u"ログインされていません。"_s},
        {SessionTimeout, u"ログイン完了"_s, u"ログインされていません。"_s},
        {LoginForm + NoData, u"x"_s, u"ログインされていません。"_s},
        {NoData + SessionTimeout, u"x"_s, u"該当データなし"_s},
        {Landing, u"ログイン完了"_s, {}},
        {Quote, u"ログイン中"_s, {}},
    };
    for (const Case& c : cases) {
        QuoteBench bench;
        bench.window.text = c.statusBefore;
        Check_Page(bench.context, c.page);
        EXPECT_EQ(bench.app.LastPageHtml, c.page);
        const QString expected = c.statusAfter.isEmpty() ? bench.app.QuoteText : c.statusAfter;
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(bench.window.text, expected) << qPrintable(c.page + u" / "_s + c.statusBefore);
        EXPECT_EQ(bench.window.searchEnabled.value_or(false), c.enablesSearch);
    }
}

TEST(PageCheck, TheBuilderRunsUnlessALoginIsRunning)
{
    QuoteBench bench;
    Check_Page(bench.context, Quote);
    EXPECT_EQ(bench.app.QuoteText, u"トヨタ\r\n2,500\r\n"_s);
    EXPECT_EQ(bench.window.text, bench.app.QuoteText);

    bench.app.BusyFlag = true;
    Check_Page(bench.context, u"<P>other<BR>"_s);
    EXPECT_EQ(bench.window.text, u"トヨタ\r\n2,500\r\n"_s) << "the earlier quote text stays";
}

TEST(PageCheck, AnEmptyPageOrTheEditorViewOnlyKeepsThePage)
{
    for (const auto& [mode, page] :
         {std::pair{StockView, QString()}, std::pair{EditorView, LoginForm},
          std::pair{EditorView, Quote}}) {
        QuoteBench bench;
        bench.app.DisplayMode = mode;
        bench.app.LastPageHtml = u"before"_s;
        bench.window.text = u"ログイン中"_s;
        Check_Page(bench.context, page);
        EXPECT_EQ(bench.app.LastPageHtml, page);
        EXPECT_EQ(bench.app.QuoteText, QString());
        EXPECT_EQ(bench.window.text, u"ログイン中"_s);
        EXPECT_FALSE(bench.window.autoRefreshChecked.has_value());
    }
}
