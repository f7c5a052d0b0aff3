// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

// The pages the benchmarks time, built from the test pages: the quote page, the board, the
// registered list grown to any number of rows, and the quote page grown to 40 KB.

#include "../tests/fixtures/page_template.h"

#include <QRegularExpression>
#include <QStringList>

namespace ombra::bench {

using namespace Qt::StringLiterals;

inline QString fixture(const char* name)
{
    return fixtures::loadPage(QStringLiteral(OMBRA_FIXTURES_DIR "/") + QLatin1String(name));
}

// The registered list's first ten stocks with their heading, repeated under new codes until the
// page has the wanted number of rows.
inline QString listPage(int rows)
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
inline QString largeQuotePage()
{
    QString page = fixture("stock_quote.html");
    const qsizetype at = page.indexOf(u"<div align=\"center\"><font size=\"-1\">Copyright"_s);
    for (int i = 0; fixtures::encodePage(page).size() < 40 * 1024; ++i)
        page.insert(at, u"<div><a href=\"/bsite/member/news.do?id="_s + QString::number(i) +
                            u"\">決算短信・業績予想の修正に関するお知らせ</a></div>\n"_s);
    return page;
}

// A list row takes 21 of the 1000 cells a page can hold: 40 rows are shown, 50 run past the
// last cell and end the run at its trap after the alarms of the first 41.
enum PageKind { QuotePage, BoardPage, List40Page, List50Page, Quote40KPage, PageKindCount };

inline const char* pageKindName(int kind)
{
    static constexpr const char* kNames[] = {"quote", "board", "list40", "list50", "quote40k"};
    return kNames[kind];
}

inline QString page(int kind)
{
    switch (kind) {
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

} // namespace ombra::bench
