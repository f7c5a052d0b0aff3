// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
// The body serialization of a broker page: the quote page as the site sends it, and a long order
// list (the order-list page with generated rows).
#include "broker/page_text.h"

#include "../tests/fixtures/page_template.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString fixturePage(const char* name, const QHash<QString, QString>& figures = {})
{
    return ombra::fixtures::loadPage(
        QStringLiteral(OMBRA_FIXTURES_DIR "/") + QLatin1StringView(name), figures);
}

QString orderListOf(qsizetype characters)
{
    QString rows;
    for (int order = 100001; fixturePage("order_list.html").size() + rows.size() < characters;
         ++order)
        rows += u"\n  <tr><td>%1</td><td>トヨタ自動車（7203）</td><td>現物買</td><td>100株</td>"
                u"<td align=\"right\">2,500</td><td nowrap>受付済</td></tr>"_s.arg(order);
    return fixturePage("order_list.html", {{u"order_rows"_s, rows}});
}

void serialize(benchmark::State& state, const QString& page)
{
    if (page.isEmpty()) {
        state.SkipWithError("fixture page missing");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ombra::bodyMarkup(page));
    state.counters["page_chars"] = double(page.size());
}

void BM_QuotePage(benchmark::State& state)
{
    static const QString page = fixturePage("stock_quote.html");
    serialize(state, page);
}
BENCHMARK(BM_QuotePage);

void BM_LongOrderList(benchmark::State& state)
{
    static const QString page = orderListOf(40 * 1024);
    serialize(state, page);
}
BENCHMARK(BM_LongOrderList);

} // namespace

BENCHMARK_MAIN();
