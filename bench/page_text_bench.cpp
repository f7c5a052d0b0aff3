// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
// The body serialization of the benchmark pages and of a long order list, each beside its floor:
// a SIMD copy of the same page that stops at every "<" and "&" and writes tag names in capitals,
// the least any serializer of this markup must do. Both report the page's size in KB
// (page_kb), so that their times per KB and their ratio come from one run.
#include "bench_pages.h"
#include "broker/page_text.h"

#include <benchmark/benchmark.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace Qt::Literals::StringLiterals;
using namespace ombra::bench;

namespace {

enum { OrderListPage = PageKindCount };

QString orderListOf(qsizetype characters)
{
    const auto orderList = [](const QString& rows) {
        return ombra::fixtures::loadPage(QStringLiteral(OMBRA_FIXTURES_DIR "/order_list.html"),
                                         {{u"order_rows"_s, rows}});
    };
    QString rows;
    for (int order = 100001; orderList(rows).size() < characters; ++order)
        rows += u"\n  <tr><td>%1</td><td>トヨタ自動車（7203）</td><td>現物買</td><td>100株</td>"
                u"<td align=\"right\">2,500</td><td nowrap>受付済</td></tr>"_s.arg(order);
    return orderList(rows);
}

QString benchPage(int kind)
{
    return kind == OrderListPage ? orderListOf(40 * 1024) : page(kind);
}

constexpr bool isAsciiAlpha(char16_t c)
{
    return unsigned((c | 0x20) - u'a') < 26u;
}

// Copies up to the next "<" or "&"; returns where it stopped.
const char16_t* copyToMarkup(const char16_t* p, const char16_t* end, char16_t*& out)
{
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi16('<');
    const __m128i amp = _mm_set1_epi16('&');
    for (; end - p >= 8; p += 8, out += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), units);
        const int stops = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi16(units, lt), _mm_cmpeq_epi16(units, amp)));
        if (stops != 0) {
            const int skip = __builtin_ctz(unsigned(stops)) / 2;
            out += skip;
            return p + skip;
        }
    }
#endif
    for (; p < end && *p != u'<' && *p != u'&'; ++p)
        *out++ = *p;
    return p;
}

QString tagVisitingCopy(QStringView html)
{
    QString copy(html.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(copy.data());
    const char16_t* p = html.utf16();
    const char16_t* const end = p + html.size();
    while ((p = copyToMarkup(p, end, out)) < end) {
        *out++ = *p;
        if (*p++ == u'&')
            continue;
        if (p < end && *p == u'/')
            *out++ = *p++;
        for (; p < end && isAsciiAlpha(*p); ++p)
            *out++ = char16_t(*p & ~0x20);
    }
    return copy;
}

template <QString (*serialize)(QStringView)> void timePage(benchmark::State& state)
{
    const QString page = benchPage(int(state.range(0)));
    if (page.isEmpty()) {
        state.SkipWithError("fixture page missing");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(serialize(page));
    state.counters["page_kb"] = double(ombra::fixtures::encodePage(page).size()) / 1024;
}

// 0 quote page, 1 board page, 2 and 3 list pages of 40 and 50 rows, 4 quote page of 40 KB,
// 5 order list of 40 K characters.
BENCHMARK(timePage<ombra::bodyMarkup>)
    ->Name("BM_BodyMarkup")
    ->DenseRange(0, OrderListPage)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(timePage<tagVisitingCopy>)
    ->Name("BM_TagVisitingCopy")
    ->DenseRange(0, OrderListPage)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
