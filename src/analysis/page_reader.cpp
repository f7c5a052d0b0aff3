// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "analysis/page_reader.h"

#include "analysis/quote_state.h"
#include "analysis/quote_window.h"
#include "analysis/regexp.h"
#include "analysis/substring.h"
#include "core/app_state.h"
#include "core/numbers.h"
#include "core/trace.h"

namespace ombra {

using namespace Qt::StringLiterals;

namespace {

const QString CrLf = u"\r\n"_s;

// The market selector of the quote page, with Tokyo or Osaka selected, and the hidden input
// that stands in for it, so that the board form and the cell reader find a fixed shape.
const QString TokyoSelector = u"<SELECT name=market><OPTION value=TKY selected>東証*"
                              u"</OPTION><OPTION value=OSK>大証</OPTION></SELECT>"_s;
const QString OsakaSelector = u"<SELECT name=market><OPTION value=OSK selected>大証*"
                              u"</OPTION><OPTION value=TKY>東証</OPTION></SELECT>"_s;
const QString TokyoInput = u"<INPUT type=hidden value=TKY name=market>"_s;
const QString OsakaInput = u"<INPUT type=hidden value=OSK name=market>"_s;

QStringView withoutDelimiters(QStringView match, qsizetype head, qsizetype tail)
{
    return substring::mid(match, head + 1, match.size() - head - tail);
}

RegExpMatches allMatches(RegExp& engine, const char16_t* pattern, const QString& text)
{
    engine.setPattern(QString::fromUtf16(pattern));
    engine.setGlobal(true);
    return engine.Execute(text);
}

// "<INPUT type=hidden value=TKY name=market>" gives "TKY": the page writes the value first.
QString hiddenValue(const RegExpMatch& input, const QString& name)
{
    QString value = withoutDelimiters(input.view(), 19, 1).toString();
    value.remove(u' ').remove(u"value="_s).remove(name);
    return value;
}

// The current price as the board's no-wrap price cell writes it, before its "&nbsp;".
QString boardPrice(RegExp& engine, const QString& page)
{
    const RegExpMatches cells = allMatches(engine, patterns::NoWrapCell, page);
    if (cells.Count() < 2)
        return {};
    const QStringView cell = cells.Item(1).view();
    const qsizetype ampersand = substring::position(cell, u"&");
    QString price = substring::mid(cell, 12, ampersand - 13).toString();
    price.remove(u',').remove(u' ');
    return price;
}

// A board cell's figure: "<TD align=right>1,234 </TD>" gives "1234".
QString boardFigure(QStringView cell)
{
    constexpr qsizetype Head = 16; // "<TD align=right>"
    constexpr qsizetype Tail = 5;  // "</TD>"
    QString figure = withoutDelimiters(cell, Head, Tail).toString();
    figure.remove(u',').remove(u' ');
    return figure;
}

// A board with a quantity of ten or more characters gets a wider first column.
bool isWideBoard(const RegExpMatches& cells)
{
    constexpr qsizetype Head = 16; // "<TD align=right>"
    for (qsizetype j = 2; j <= cells.Count() - 2; ++j) {
        const QStringView cell = cells.Item(j).view();
        const qsizetype tail = cell.endsWith(u" </TD>") ? 6 : 0;
        if (cell.size() - Head - tail >= 10)
            return true;
    }
    return false;
}

// Three cells to a row: sell quantity, price, buy quantity. With market orders the first row has
// no price cell and "成行" stands in its place.
void appendBoardRows(const RegExpMatches& cells, bool marketOrders, const QString& price,
                     QString& board)
{
    constexpr QChar Tab = u'\t';
    const bool wide = isWideBoard(cells);
    const qsizetype last = cells.Count() - 2;
    qsizetype j = 0;
    while (j <= last) {
        const QString left = boardFigure(cells.Item(j).view());
        QString middle;
        bool star = false;
        if (marketOrders && j == 0) {
            middle = QStringLiteral("成行");
        } else {
            ++j;
            middle = boardFigure(cells.Item(j).view());
            star = middle == price;
        }
        ++j;
        const QString right = boardFigure(cells.Item(j).view());

        if (!board.isEmpty())
            board += CrLf;
        board += left;
        if (left.size() <= 8)
            board += Tab;
        if (left.size() <= 16 && wide)
            board += Tab;
        board += middle;
        // The star is drawn two columns wide.
        if (star)
            board += u'★';
        if (middle.size() + (star ? 2 : 0) <= 7)
            board += Tab;
        board += right;
        ++j;
    }
}

bool isRemovedBlank(QChar c)
{
    return c == u'\t' || c == u'\r' || c == u'\n' || c == u' ' || c == u'\u3000';
}

// A cell's text without its blanks and line breaks; "&nbsp;" is its only source of spaces.
QString cellText(QStringView raw)
{
    qsizetype first = 0;
    while (first < raw.size() && isRemovedBlank(raw[first]))
        ++first;
    if (first == raw.size())
        return {};
    QString cell(raw.size() - first, Qt::Uninitialized);
    QChar* out = cell.data();
    qsizetype kept = 0;
    for (const QChar c : raw.sliced(first))
        if (!isRemovedBlank(c))
            out[kept++] = c;
    cell.truncate(kept);
    if (cell.contains(u'&'))
        cell.replace(u"&nbsp;"_s, u" "_s);
    return cell;
}

} // namespace

void Get_KehaiURL(QuoteContext& context)
{
    trapped(context.settings, u"Get_KehaiURL", [&] {
        RegExp engine;
        const RegExpMatches links =
            allMatches(engine, patterns::BoardLink, context.app.LastPageHtml);
        QString address;
        for (qsizetype i = 0; i < links.Count() && address.isEmpty(); ++i) {
            // '<A href="' before the address, '">' after it.
            address = withoutDelimiters(links.Item(i).view(), 9, 2).toString();
            address.remove(u"amp;"_s);
        }
        if (!address.isEmpty())
            context.quote.KehaiURL = address;
        else if (context.app.DisplayMode == StockView)
            context.window.setLinkEnabled(false);
    });
}

void Get_KehaiHTML(QuoteContext& context, QString& BoardText)
{
    trapped(context.settings, u"Get_KehaiHTML", [&] {
        QString& page = context.app.LastPageHtml;
        page.replace(TokyoSelector, TokyoInput);
        page.replace(OsakaSelector, OsakaInput);

        // The board form's hidden inputs come first, in the order atime, code, market.
        RegExp engine;
        const RegExpMatches inputs = allMatches(engine, patterns::HiddenInput, page);
        if (inputs.Count() >= 2) {
            context.quote.KehaiAtime = hiddenValue(inputs.Item(0), u"name=atime"_s);
            context.quote.KehaiProductCode =
                hiddenValue(inputs.Item(1), u"name=ipm_product_code"_s);
            context.quote.KehaiMarket = hiddenValue(inputs.Item(2), u"name=market"_s);
        }

        // Only the board page has the sell-quantity heading.
        if (!page.contains(u"売気配株数"))
            return;
        const QString price = boardPrice(engine, page);

        QString plain = page;
        plain.remove(u"<FONT color=#0000ff>"_s)
            .remove(u"<FONT color=#ff0000>"_s)
            .remove(u"</FONT>"_s)
            .remove(u',');
        BoardText.clear();
        const RegExpMatches cells = allMatches(engine, patterns::RightCell, plain);
        appendBoardRows(cells, plain.contains(u"成行"), price, BoardText);
    });
}

void Get_MainHTML(QuoteContext& context, QString& CellDump, PageCells& PageCells)
{
    trapped(context.settings, u"Get_MainHTML", [&] {
        // The selected market's name becomes text at the start of the cell after the selector.
        QString& page = context.app.LastPageHtml;
        page.replace(u"東証*</OPTION><OPTION value=OSK>大証</OPTION></SELECT>&nbsp;&nbsp; "_s,
                     u"東証*"_s);
        page.replace(u"大証*</OPTION><OPTION value=TKY>東証</OPTION></SELECT>&nbsp;&nbsp; "_s,
                     u"大証*"_s);
        page.replace(u"<INPUT type=hidden value=TKY name=market>&nbsp;&nbsp; "_s,
                     u"<INPUT type=hidden value=TKY name=market>東証*&nbsp;&nbsp; "_s);
        page.replace(u"<INPUT type=hidden value=OSK name=market>&nbsp;&nbsp; "_s,
                     u"<INPUT type=hidden value=OSK name=market>大証*&nbsp;&nbsp; "_s);

        RegExp engine;
        const RegExpMatches matches = allMatches(engine, patterns::TextCell, page);
        QString& text = context.app.QuoteText;
        text.clear();
        for (qsizetype i = 0; i < matches.Count(); ++i) {
            QString cell = cellText(withoutDelimiters(matches.Item(i).view(), 1, 1));
            if (!cell.isEmpty()) {
                text += cell;
                text += CrLf;
                CellDump += numbers::format(static_cast<double>(i), numbers::Pattern::ThreeDigits);
                CellDump += u'\t';
                CellDump += cell;
                CellDump += CrLf;
            }
            // The cell after the last one a page can hold ends the reading, already listed.
            if (i >= PageCellCount)
                throw OmbraError::subscriptOutOfRange();
            if (cell == u"リスト合計")
                context.quote.ListTotalIndex = static_cast<qint32>(i);
            PageCells[static_cast<std::size_t>(i)] = std::move(cell);
        }
    });
}

} // namespace ombra
