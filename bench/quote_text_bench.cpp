// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers

// From a page's decoded text to the shown quote text: the body serialization, the three page
// readers, the text builder, and the alarm check with a settings file that holds a record for
// every stock on the page.

#include "../tests/fixtures/page_template.h"
#include "analysis/quote_state.h"
#include "analysis/quote_text_builder.h"
#include "analysis/quote_window.h"
#include "broker/page_text.h"
#include "core/app_state.h"
#include "core/profile_file.h"
#include "core/settings.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace ombra;
using namespace Qt::StringLiterals;

namespace {

class IdleWindow final : public QuoteWindow {
public:
    void setLinkEnabled(bool) override {}
    void setAutoRefreshChecked(bool) override {}
    QString stockCodeText() const override { return u"7203"_s; }
    void setStockToolTip(const QString&) override {}
};

QString fixture(const char* name)
{
    return fixtures::loadPage(QStringLiteral(OMBRA_FIXTURES_DIR "/") + QLatin1String(name));
}

// The registered list's first ten stocks with their heading, repeated under new codes until the
// page has the wanted number of rows.
QString listPage(int rows)
{
    const QString page = fixture("registered_list.html");
    const qsizetype first = page.lastIndexOf(u"<tr>"_s, page.indexOf(u"■1～10件目"_s));
    const qsizetype second = page.lastIndexOf(u"<tr>"_s, page.indexOf(u"■11～20件目"_s));
    const qsizetype end = page.indexOf(u"</table>"_s, second);
    const QString block = page.sliced(first, second - first);
    static const QRegularExpression rowCode(u"<td>(\\d{4})</td>"_s);
    QStringList codes;
    for (auto it = rowCode.globalMatch(block); it.hasNext();)
        codes << it.next().captured(1);

    QString stocks;
    for (int copy = 0; copy * codes.size() < rows; ++copy) {
        QString renamed = block;
        for (qsizetype i = 0; copy > 0 && i < codes.size(); ++i) {
            const QString code = QString::number(1000 + copy * 100 + i);
            renamed.replace(u"<td>"_s + codes[i] + u"</td>"_s, u"<td>"_s + code + u"</td>"_s)
                .replace(u"ipm_product_code="_s + codes[i], u"ipm_product_code="_s + code);
        }
        stocks += renamed;
    }
    return page.first(first) + stocks + page.sliced(end);
}

// The quote page grown to 40 KB with news lines after the figures the builder reads.
QString largeQuotePage()
{
    QString page = fixture("stock_quote.html");
    const qsizetype at = page.indexOf(u"<div align=\"center\"><font size=\"-1\">Copyright"_s);
    for (int i = 0; fixtures::encodePage(page).size() < 40 * 1024; ++i)
        page.insert(at, u"<div><a href=\"/bsite/member/news.do?id="_s + QString::number(i) +
                            u"\">決算短信・業績予想の修正に関するお知らせ</a></div>\n"_s);
    return page;
}

class QuoteTextRun final {
public:
    QuoteTextRun(const QString& page, qint16 mode)
        : m_page(page)
    {
        m_app.DisplayMode = mode;
        m_app.CurrentCode = 7203;
        m_settings.setIniPath(m_dir.filePath(u"Ombra.ini"_s));
        // A record for every code on the page, with alarms that do not fire.
        static const QRegularExpression code(u"ipm_product_code=(\\d{4})"_s);
        for (auto it = code.globalMatch(page); it.hasNext();)
            Write_IniString(m_settings.iniPath(), u"Alerm"_s, it.next().captured(1),
                            u"1 1 100000000 1 99999999 1 1 x"_s);
        // The file as a refresh finds it: the records already hold the page's names, and it
        // was last written a while ago.
        (*this)();
        QFile file(m_settings.iniPath());
        file.open(QIODevice::ReadWrite);
        file.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                         QFileDevice::FileModificationTime);
    }

    void operator()()
    {
        m_app.LastPageHtml = bodyMarkup(m_page);
        データ抽出(m_context);
    }

    qsizetype bytes() const { return fixtures::encodePage(m_page).size(); }

private:
    QTemporaryDir m_dir;
    QString m_page;
    AppState m_app;
    Settings m_settings;
    QuoteState m_quote;
    IdleWindow m_window;
    QuoteContext m_context{m_app, m_settings, m_quote, m_window, m_dir.path()};
};

// A list row takes 21 of the 1000 cells a page can hold: 40 rows are shown, 50 run past the
// last cell and end the run at its trap after the alarms of the first 45.
enum Page { QuotePage, BoardPage, List40Page, List50Page, Quote40KPage };

QString page(int which)
{
    switch (which) {
    case QuotePage:
        return fixture("stock_quote.html");
    case BoardPage:
        return fixture("board.html");
    case List40Page:
        return listPage(40);
    case List50Page:
        return listPage(50);
    default:
        return largeQuotePage();
    }
}

// Decoded page text to the shown quote text.
void BM_QuoteText(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    const qint16 mode = which == BoardPage    ? BoardView
                        : which == List50Page ? ListView1
                                              : StockView;
    QuoteTextRun quoteText(page(which), mode);
    for (auto _ : state)
        quoteText();
    state.counters["page_bytes"] = static_cast<double>(quoteText.bytes());
}

// The body serialization's share of it.
void BM_BodyMarkup(benchmark::State& state)
{
    const QString text = page(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(bodyMarkup(text));
    state.counters["page_bytes"] = static_cast<double>(fixtures::encodePage(text).size());
}

} // namespace

// 0 quote page, 1 board page, 2 and 3 list pages of 40 and 50 rows, 4 quote page of 40 KB.
BENCHMARK(BM_QuoteText)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BodyMarkup)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
