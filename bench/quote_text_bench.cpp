// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers

// From a page's decoded text to the shown quote text: the body serialization, the three page
// readers, the text builder, and the alarm check with a settings file that holds a record for
// every stock on the page.

#include "analysis/page_check.h"
#include "analysis/quote_state.h"
#include "analysis/quote_text_builder.h"
#include "analysis/quote_window.h"
#include "bench_pages.h"
#include "broker/page_text.h"
#include "core/app_state.h"
#include "core/profile_file.h"
#include "core/settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace ombra;
using namespace ombra::bench;
using namespace Qt::StringLiterals;

namespace {

class IdleWindow final : public QuoteWindow {
public:
    QString text1() const override { return {}; }
    void setText1(const QString&) override {}
    void setSearchEnabled(bool) override {}
    void setLinkEnabled(bool) override {}
    void setAutoRefreshChecked(bool) override {}
    QString stockCodeText() const override { return u"7203"_s; }
    void setStockToolTip(const QString&) override {}
};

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

    // The readers and the builder alone, on the body serialized once: a text of its own each
    // time, as the serialization hands it over, since the readers rewrite it.
    void analyse()
    {
        m_app.LastPageHtml = QString(m_body.constData(), m_body.size());
        データ抽出(m_context);
    }

    // What a completed page runs, on the body serialized once and shared, as the browser hands
    // it over.
    void checkPage() { Check_Page(m_context, m_body); }

    qsizetype bytes() const { return fixtures::encodePage(m_page).size(); }

private:
    QTemporaryDir m_dir;
    QString m_page;
    QString m_body = bodyMarkup(m_page);
    AppState m_app;
    Settings m_settings;
    QuoteState m_quote;
    IdleWindow m_window;
    QuoteContext m_context{m_app, m_settings, m_quote, m_window, m_dir.path()};
};

qint16 modeFor(int which)
{
    return which == BoardPage                           ? BoardView
           : which == List40Page || which == List50Page ? ListView1
                                                        : StockView;
}

// Decoded page text to the shown quote text.
void BM_QuoteText(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    QuoteTextRun quoteText(page(which), modeFor(which));
    for (auto _ : state)
        quoteText();
    state.counters["page_bytes"] = static_cast<double>(quoteText.bytes());
}

// The serialized body to the shown quote text: the readers' and the builder's share.
void BM_QuoteAnalysis(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    QuoteTextRun quoteText(page(which), modeFor(which));
    for (auto _ : state)
        quoteText.analyse();
}

// The page check as a refresh runs it, once a second: after a sleep, with the caches and branch
// predictors cold, each run timed alone by the clock.
void BM_PageCheckCold(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    QuoteTextRun quoteText(page(which), modeFor(which));
    // The settings file's times lie well back, as a running program finds them.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto start = std::chrono::steady_clock::now();
        quoteText.checkPage();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// Writes each page, decoded, as UTF-8 to `folder`, for a peer to read the same pages.
bool writePages(const char* folder)
{
    QDir().mkpath(QString::fromLocal8Bit(folder));
    for (int kind = 0; kind < PageKindCount; ++kind) {
        QFile file(QString::fromLocal8Bit(folder) + u'/' + QLatin1String(pageKindName(kind)) +
                   u".html"_s);
        if (!file.open(QIODevice::WriteOnly) || file.write(page(kind).toUtf8()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return false;
        }
    }
    return true;
}

} // namespace

// 0 quote page, 1 board page, 2 and 3 list pages of 40 and 50 rows, 4 quote page of 40 KB.
BENCHMARK(BM_QuoteText)->DenseRange(0, PageKindCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuoteAnalysis)->DenseRange(0, PageKindCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageCheckCold)
    ->DenseRange(0, PageKindCount - 1)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

// --write-pages FOLDER writes the timed pages and ends.
int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-pages") == 0)
        return writePages(argv[2]) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
