// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "analysis/page_reader.h"

#include "analysis/literal_search.h"
#include "analysis/quote_state.h"
#include "analysis/quote_window.h"
#include "analysis/regexp.h"
#include "analysis/substring.h"
#include "core/app_state.h"
#include "core/trace.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ombra {

using namespace Qt::StringLiterals;

namespace {

const QString CrLf = u"\r\n"_s;

// A literal replacement the readers make on every page, as QString::replace makes it: every
// occurrence, left to right. A page without the text is not touched, and one where the new text
// is not longer is rewritten in place.
class LiteralReplacement final {
public:
    LiteralReplacement(QStringView before, QStringView after)
        : m_before(before)
        , m_beforeSize(before.size())
        , m_after(after)
    {}

    void applyTo(QString& text) const
    {
        qsizetype at = m_before.indexIn(text);
        if (at < 0)
            return;
        if (m_after.size() > m_beforeSize) {
            QString replaced;
            replaced.reserve(text.size() + (m_after.size() - m_beforeSize) * 4);
            qsizetype done = 0;
            for (; at >= 0; at = m_before.indexIn(text, done)) {
                replaced.append(QStringView(text).sliced(done, at - done)).append(m_after);
                done = at + m_beforeSize;
            }
            text = std::move(replaced.append(QStringView(text).sliced(done)));
            return;
        }
        // What is written never passes what is still to be read, so the search reads the text
        // as it was.
        QChar* const units = text.data();
        qsizetype written = at;
        qsizetype read = at;
        for (; at >= 0; at = m_before.indexIn(text, read)) {
            std::copy(units + read, units + at, units + written);
            written += at - read;
            std::copy(m_after.begin(), m_after.end(), units + written);
            written += m_after.size();
            read = at + m_beforeSize;
        }
        std::copy(units + read, units + text.size(), units + written);
        text.truncate(written + text.size() - read);
    }

private:
    LiteralSearch m_before;
    qsizetype m_beforeSize;
    QStringView m_after;
};

// Makes the replacements, whose texts all hold `shared`, in a text that holds it: a text without
// it is searched once, not once for each.
void replaceWhereFound(QString& text, const LiteralSearch& shared,
                       std::span<const LiteralReplacement> replacements)
{
    if (shared.indexIn(text) < 0)
        return;
    for (const LiteralReplacement& replacement : replacements)
        replacement.applyTo(text);
}

QStringView withoutDelimiters(QStringView match, qsizetype head, qsizetype tail)
{
    return substring::mid(match, head + 1, match.size() - head - tail);
}

RegExpMatches allMatches(RegExp& engine, const char16_t* pattern, const QString& text)
{
    engine.setPattern(QString::fromRawData(reinterpret_cast<const QChar*>(pattern),
                                           std::char_traits<char16_t>::length(pattern)));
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
    const QStringView inner = withoutDelimiters(cell, Head, Tail);
    QString figure(inner.size(), Qt::Uninitialized);
    QChar* const end = std::remove_copy_if(inner.begin(), inner.end(), figure.data(),
                                           [](QChar c) { return c == u',' || c == u' '; });
    figure.truncate(end - figure.constData());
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

char16_t* unitsOf(QString& text)
{
    return reinterpret_cast<char16_t*>(text.data());
}

// A cell's number in the dump, three digits at least ("000" format): 7 gives "007", 1000 gives
// "1000". The cells come in order, so the number is counted up, not written out for each.
class CellNumber final {
public:
    CellNumber() { m_digits.fill(u'0'); }

    std::u16string_view text() const
    {
        return {m_digits.data() + m_first, m_digits.size() - m_first};
    }

    void next()
    {
        std::size_t digit = m_digits.size() - 1;
        for (; digit >= m_first && m_digits[digit] == u'9'; --digit)
            m_digits[digit] = u'0';
        if (digit < m_first) {
            m_first = digit;
            m_digits[digit] = u'1';
        } else {
            ++m_digits[digit];
        }
    }

private:
    std::array<char16_t, 20> m_digits; // right-aligned from m_first
    std::size_t m_first = m_digits.size() - 3;
};

// The non-empty cells as the shown text and the dump list them, written straight into the two
// texts: a page has a hundred cells or more, and a list page a thousand.
class CellLists final {
public:
    // A cell's text is never longer than its match, whose two delimiters leave room for the line
    // break, so the shown text never outgrows the page; a dump line adds at most five more
    // characters (a four-digit index and a TAB).
    CellLists(qsizetype pageSize, qsizetype cells)
        : m_text(pageSize, Qt::Uninitialized)
        , m_dump(pageSize + 5 * cells, Qt::Uninitialized)
        , m_textBegin(unitsOf(m_text))
        , m_textEnd(m_textBegin)
        , m_dumpBegin(unitsOf(m_dump))
        , m_dumpEnd(m_dumpBegin)
    {}

    // Lists the next cell's text without its blanks, ideographic spaces and line breaks,
    // "&nbsp;" being its only source of spaces, when it is not empty. Returns where the text lies
    // in the shown text.
    std::pair<qsizetype, qsizetype> add(QStringView raw)
    {
        constexpr std::u16string_view Nbsp = u"&nbsp;";
        char16_t* const cell = m_textEnd;
        char16_t* out = cell;
        const char16_t* in = raw.utf16();
        const char16_t* const end = in + raw.size();
#if defined(__SSE2__)
        // Most of a cell is neither blank nor ';': copied eight units at a time up to the first
        // that is. The copy may write past the cell, never past the page's room.
        for (; end - in >= 8;) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            const auto is = [&](char16_t c) {
                return _mm_cmpeq_epi16(units, _mm_set1_epi16(short(c)));
            };
            const __m128i special =
                _mm_or_si128(_mm_or_si128(_mm_or_si128(is(u'\t'), is(u'\n')), is(u'\r')),
                             _mm_or_si128(_mm_or_si128(is(u' '), is(u';')), is(u'\u3000')));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), units);
            const auto bits = unsigned(_mm_movemask_epi8(special));
            const int plain = bits ? __builtin_ctz(bits) / 2 : 8;
            in += plain;
            out += plain;
            if (bits)
                break;
        }
#endif
        for (; in < end; ++in) {
            const char16_t unit = *in;
            if (unit > u';') { // the usual character, past the blanks and the ';'
                if (unit != u'\u3000')
                    *out++ = unit;
                continue;
            }
            if (unit == u'\t' || unit == u'\r' || unit == u'\n' || unit == u' ')
                continue;
            *out++ = unit;
            // Its blanks deleted, the text has its "&nbsp;" replaced as each one ends; they
            // cannot overlap, so this finds the same ones as a replacement afterwards.
            if (unit == u';' && out - cell >= qsizetype(Nbsp.size()) &&
                std::u16string_view(out - Nbsp.size(), Nbsp.size()) == Nbsp) {
                out -= Nbsp.size();
                *out++ = u' ';
            }
        }
        const qsizetype length = out - cell;
        if (length > 0) {
            const std::u16string_view number = m_number.text();
            m_dumpEnd = std::copy(number.begin(), number.end(), m_dumpEnd);
            *m_dumpEnd++ = u'\t';
            m_dumpEnd = std::copy(cell, out, m_dumpEnd);
            m_dumpEnd = std::copy(LineBreak.begin(), LineBreak.end(), m_dumpEnd);
            out = std::copy(LineBreak.begin(), LineBreak.end(), out);
        }
        m_textEnd = out;
        m_number.next();
        return {cell - m_textBegin, length};
    }

    QStringView text(std::pair<qsizetype, qsizetype> span) const
    {
        return QStringView(m_text).sliced(span.first, span.second);
    }

    void handOver(QString& text, QString& dump)
    {
        m_text.truncate(m_textEnd - m_textBegin);
        m_text.squeeze();
        m_dump.truncate(m_dumpEnd - m_dumpBegin);
        m_dump.squeeze();
        text = std::move(m_text);
        dump += m_dump;
    }

private:
    static constexpr std::u16string_view LineBreak = u"\r\n";

    CellNumber m_number;
    QString m_text;
    QString m_dump;
    char16_t* const m_textBegin;
    char16_t* m_textEnd;
    char16_t* const m_dumpBegin;
    char16_t* m_dumpEnd;
};

} // namespace

QStringView PageCells::operator[](qsizetype index) const
{
    if (index < 0 || index >= Size)
        throw OmbraError::subscriptOutOfRange();
    if (index >= m_count)
        return {};
    const Span span = m_spans[static_cast<std::size_t>(index)];
    return QStringView(m_text).sliced(span.begin, span.length);
}

void PageCells::append(qsizetype begin, qsizetype length)
{
    if (m_count >= Size)
        throw OmbraError::subscriptOutOfRange();
    m_spans[static_cast<std::size_t>(m_count++)] = {begin, length};
}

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
        // The market selector, with Tokyo or Osaka selected, becomes a fixed hidden input, so
        // that the board form and the cell reader find one shape. Both begin with the selector's
        // start tag, which a list page lacks.
        static const LiteralSearch SelectorStart(u"<SELECT name=market>");
        static const LiteralReplacement Selectors[] = {
            {u"<SELECT name=market><OPTION value=TKY selected>東証*</OPTION>"
             u"<OPTION value=OSK>大証</OPTION></SELECT>",
             u"<INPUT type=hidden value=TKY name=market>"},
            {u"<SELECT name=market><OPTION value=OSK selected>大証*</OPTION>"
             u"<OPTION value=TKY>東証</OPTION></SELECT>",
             u"<INPUT type=hidden value=OSK name=market>"},
        };
        QString& page = context.app.LastPageHtml;
        replaceWhereFound(page, SelectorStart, Selectors);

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
        static const LiteralSearch SellQuantityHeading(u"売気配株数");
        if (SellQuantityHeading.indexIn(page) < 0)
            return;
        const QString price = boardPrice(engine, page);

        static const LiteralReplacement Colours[] = {
            {u"<FONT color=#0000ff>", {}}, {u"<FONT color=#ff0000>", {}}, {u"</FONT>", {}}};
        QString plain = page;
        for (const LiteralReplacement& colour : Colours)
            colour.applyTo(plain);
        plain.remove(u',');
        BoardText.clear();
        const RegExpMatches cells = allMatches(engine, patterns::RightCell, plain);
        appendBoardRows(cells, substring::contains(plain, u"成行"), price, BoardText);
    });
}

void Get_MainHTML(QuoteContext& context, QString& CellDump, PageCells& PageCells)
{
    trapped(context.settings, u"Get_MainHTML", [&] {
        // The selected market's name becomes text at the start of the cell after the selector,
        // whether that is still a selector or has become a hidden input. Each pair of texts holds
        // a shorter one that a list page lacks.
        static const LiteralSearch SelectorEnd(u"</SELECT>&nbsp;&nbsp; ");
        static const LiteralReplacement SelectedNames[] = {
            {u"東証*</OPTION><OPTION value=OSK>大証</OPTION></SELECT>&nbsp;&nbsp; ", u"東証*"},
            {u"大証*</OPTION><OPTION value=TKY>東証</OPTION></SELECT>&nbsp;&nbsp; ", u"大証*"},
        };
        static const LiteralSearch InputEnd(u"name=market>&nbsp;&nbsp; ");
        static const LiteralReplacement InputNames[] = {
            {u"<INPUT type=hidden value=TKY name=market>&nbsp;&nbsp; ",
             u"<INPUT type=hidden value=TKY name=market>東証*&nbsp;&nbsp; "},
            {u"<INPUT type=hidden value=OSK name=market>&nbsp;&nbsp; ",
             u"<INPUT type=hidden value=OSK name=market>大証*&nbsp;&nbsp; "},
        };
        QString& page = context.app.LastPageHtml;
        replaceWhereFound(page, SelectorEnd, SelectedNames);
        replaceWhereFound(page, InputEnd, InputNames);

        constexpr QStringView ListTotal = u"リスト合計";
        RegExp engine;
        const RegExpMatches matches = allMatches(engine, patterns::TextCell, page);
        context.app.QuoteText.clear();
        // The cells a page can hold are listed, and the one after them.
        CellLists lists(page.size(), std::min(matches.Count(), PageCells::Size + 1));
        for (qsizetype i = 0; i < matches.Count(); ++i) {
            const auto span = lists.add(withoutDelimiters(matches.Item(i).view(), 1, 1));
            // The cell after the last one a page can hold ends the reading, already listed.
            if (i >= PageCells::Size) {
                lists.handOver(context.app.QuoteText, CellDump);
                PageCells.setText(context.app.QuoteText);
                throw OmbraError::subscriptOutOfRange();
            }
            PageCells.append(span.first, span.second);
            if (span.second == ListTotal.size() && lists.text(span) == ListTotal)
                context.quote.ListTotalIndex = static_cast<qint32>(i);
        }
        lists.handOver(context.app.QuoteText, CellDump);
        PageCells.setText(context.app.QuoteText);
    });
}

} // namespace ombra
