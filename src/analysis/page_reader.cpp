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

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ombra {

using namespace Qt::StringLiterals;

namespace {

const QString CrLf = u"\r\n"_s;

// Literal replacements the readers make on every page, with the outcome of QString::replace
// made for each in turn: every occurrence, left to right. The texts all hold `shared`, so the page
// is searched once, for it, and only its places are compared; a page without it is not touched.
// The texts cannot overlap one another and no replacement can make a new one, so the one pass
// finds what replacements one after another would.
class LiteralReplacements final {
public:
    struct Replacement final {
        QStringView before;
        QStringView after;
    };

    LiteralReplacements(QStringView shared, std::initializer_list<Replacement> replacements)
        : m_shared(shared)
    {
        for (const Replacement& replacement : replacements) {
            const qsizetype offset = replacement.before.indexOf(shared);
            Q_ASSERT(offset >= 0);
            m_replacements.push_back({replacement, offset});
            m_nearest = std::min(m_nearest, offset);
        }
    }

    // Just the one text.
    LiteralReplacements(QStringView before, QStringView after)
        : LiteralReplacements(before, {{before, after}})
    {}

    void applyTo(QString& text) const
    {
        QVarLengthArray<Match, 4> found;
        qsizetype size = text.size();
        bool grows = false;   // at one of them
        bool shrinks = false; // at one of them
        for (Match next = nextAt(text, 0); next.replacement;
             next = nextAt(text, next.begin + next.replacement->before.size())) {
            found.append(next);
            const qsizetype growth =
                next.replacement->after.size() - next.replacement->before.size();
            size += growth;
            grows = grows || growth > 0;
            shrinks = shrinks || growth < 0;
        }
        if (found.isEmpty())
            return;
        if (grows && !shrinks)
            growInPlace(text, found, size);
        else
            rewrite(text, found, size, grows);
    }

private:
    struct Placed final {
        Replacement replacement;
        qsizetype offset; // of the shared text in its before-text
    };

    struct Match final {
        const Replacement* replacement = nullptr; // none at the end
        qsizetype begin = 0;                      // where its before-text is
    };

    static void move(QChar* target, const QChar* source, qsizetype count)
    {
        std::memmove(target, source, std::size_t(count) * sizeof(QChar));
    }

    static const QChar* unitsOf(QStringView text)
    {
        return reinterpret_cast<const QChar*>(text.utf16());
    }

    // Every replacement grows the text or keeps its size: the text is written from its end, in
    // the room it mostly has to spare, and never passes what is still to be read before it.
    static void growInPlace(QString& text, std::span<const Match> found, qsizetype size)
    {
        qsizetype read = text.size();
        text.resize(size);
        QChar* const data = text.data();
        qsizetype written = size;
        for (auto match = found.rbegin(); match != found.rend(); ++match) {
            const QStringView after = match->replacement->after;
            const qsizetype end = match->begin + match->replacement->before.size();
            written -= read - end;
            move(data + written, data + end, read - end);
            written -= after.size();
            move(data + written, unitsOf(after), after.size());
            read = match->begin;
        }
    }

    // From the start: over the text itself when none grows, as what is written then never
    // passes what is still to be read, else into a new text.
    static void rewrite(QString& text, std::span<const Match> found, qsizetype size, bool grows)
    {
        QString grown;
        QChar* const to = grows ? (grown.resize(size), grown.data()) : text.data();
        const QChar* const from = text.constData();
        qsizetype written = 0;
        qsizetype read = 0;
        for (const auto& [replacement, begin] : found) {
            move(to + written, from + read, begin - read);
            written += begin - read;
            move(to + written, unitsOf(replacement->after), replacement->after.size());
            written += replacement->after.size();
            read = begin + replacement->before.size();
        }
        move(to + written, from + read, text.size() - read);
        if (grows)
            text = std::move(grown);
        else
            text.truncate(size);
    }

    // The first replacement to make at or after `done`.
    Match nextAt(QStringView text, qsizetype done) const
    {
        for (qsizetype at = m_shared.indexIn(text, done + m_nearest); at >= 0;
             at = m_shared.indexIn(text, at + 1))
            for (const auto& [replacement, offset] : m_replacements) {
                const qsizetype begin = at - offset;
                if (begin >= done && text.size() - begin >= replacement.before.size() &&
                    text.sliced(begin, replacement.before.size()) == replacement.before)
                    return Match{&replacement, begin};
            }
        return Match{};
    }

    LiteralSearch m_shared;
    std::vector<Placed> m_replacements;
    qsizetype m_nearest = std::numeric_limits<qsizetype>::max(); // the least offset
};

QStringView withoutDelimiters(QStringView match, qsizetype head, qsizetype tail)
{
    return substring::mid(match, head + 1, match.size() - head - tail);
}

// Every match, or the first `limit` when the reader reads no more.
RegExpMatches allMatches(RegExp& engine, const char16_t* pattern, const QString& text,
                         qsizetype limit = std::numeric_limits<qsizetype>::max())
{
    engine.setPattern(QString::fromRawData(reinterpret_cast<const QChar*>(pattern),
                                           std::char_traits<char16_t>::length(pattern)));
    engine.setGlobal(true);
    engine.setMatchLimit(limit);
    return engine.Execute(text);
}

// Removes every place of the needle, found left to right in the text as it was, as
// QString::remove does, in the text's own room.
template <qsizetype Room>
void removeEvery(QVarLengthArray<char16_t, Room>& text, std::u16string_view needle)
{
    const std::u16string_view whole(text.data(), std::size_t(text.size()));
    std::size_t found = whole.find(needle);
    if (found == std::u16string_view::npos)
        return;
    char16_t* out = text.data() + found; // never ahead of what is still to be read
    for (;;) {
        const std::size_t rest = found + needle.size();
        found = whole.find(needle, rest);
        const std::size_t end = found == std::u16string_view::npos ? whole.size() : found;
        out = std::copy(text.data() + rest, text.data() + end, out);
        if (found == std::u16string_view::npos)
            break;
    }
    text.resize(out - text.data());
}

// "<INPUT type=hidden value=TKY name=market>" gives "TKY": the page writes the value first. The
// value is worked out on the stack, as the three removals one after another would leave it, and
// a target that already holds it keeps its text: the code and the market come back on every
// refresh.
void setHiddenValue(QString& target, const RegExpMatch& input, std::u16string_view name)
{
    QVarLengthArray<char16_t, 64> value;
    for (const QChar c : withoutDelimiters(input.view(), 19, 1))
        if (c != u' ')
            value.append(c.unicode());
    removeEvery(value, u"value=");
    removeEvery(value, name);
    const QStringView found(value.constData(), value.size());
    if (target.isNull() || target != found)
        target = found.toString();
}

// The current price as the board's no-wrap price cell writes it, before its "&nbsp;".
QString boardPrice(RegExp& engine, const QString& page)
{
    const RegExpMatches cells = allMatches(engine, patterns::NoWrapCell, page, 2);
    if (cells.Count() < 2)
        return {};
    const QStringView cell = cells.Item(1).view();
    const qsizetype ampersand = substring::position(cell, u"&");
    QString price = substring::mid(cell, 12, ampersand - 13).toString();
    price.remove(u',').remove(u' ');
    return price;
}

// A board cell's figure: "<TD align=right>1,234 </TD>" gives "1234". Kept on the stack: a board
// has thirty of them.
class BoardFigure final {
public:
    BoardFigure() = default;

    explicit BoardFigure(QStringView cell)
    {
        constexpr qsizetype Head = 16; // "<TD align=right>"
        constexpr qsizetype Tail = 5;  // "</TD>"
        for (const QChar c : withoutDelimiters(cell, Head, Tail))
            if (c != u',' && c != u' ')
                m_units.append(c);
    }

    QStringView view() const { return {m_units.data(), m_units.size()}; }

private:
    QVarLengthArray<QChar, 24> m_units;
};

// A board with a quantity of ten or more characters gets a wider first column.
bool isWideBoard(const RegExpMatches& cells)
{
    constexpr qsizetype Head = 16; // "<TD align=right>"
    for (qsizetype j = 2; j <= cells.Count() - 2; ++j) {
        const QStringView cell = cells.Item(j).view();
        // Every cell ends in "</TD>"; one with a blank before it counts six less.
        const qsizetype tail = cell[cell.size() - 6] == u' ' ? 6 : 0;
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
    // Room for rows of short figures, so that the text does not grow row by row.
    board.reserve(board.size() + cells.Count() * qsizetype(std::size(u"<TD align=right></TD>")));
    qsizetype j = 0;
    while (j <= last) {
        const BoardFigure leftFigure(cells.Item(j).view());
        const bool marketRow = marketOrders && j == 0;
        if (!marketRow)
            ++j;
        const BoardFigure middleFigure =
            marketRow ? BoardFigure() : BoardFigure(cells.Item(j).view());
        ++j;
        const BoardFigure rightFigure(cells.Item(j).view());
        const QStringView left = leftFigure.view();
        const QStringView middle = marketRow ? u"成行" : middleFigure.view();
        const QStringView right = rightFigure.view();
        const bool star = !marketRow && middle == price;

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

// Room for the eight units a short copy moves at once.
constexpr qsizetype ShortCopy = 8;

// Copies [from, end) to `to` and returns the end of the copy. Up to eight units, as a cell mostly
// is, go with one 16-byte move, so both sides must have room for eight.
char16_t* copyRun(const char16_t* from, const char16_t* end, char16_t* to)
{
#if defined(__SSE2__)
    if (end - from <= ShortCopy) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
        return to + (end - from);
    }
#endif
    return std::copy(from, end, to);
}

// The board's colour tags, removed from the whole page one after another, before its commas.
struct ColourTag final {
    std::u16string_view text;
    qsizetype font; // where "FONT" stands in it
};
constexpr ColourTag ColourTags[] = {
    {u"<FONT color=#0000ff>", 1}, {u"<FONT color=#ff0000>", 1}, {u"</FONT>", 2}};

// Whether the text written so far ends in a "<" and the start of a colour tag.
bool endsInColourTagStart(const char16_t* begin, const char16_t* end)
{
    constexpr qsizetype Longest = 20; // "<FONT color=#0000ff>"
    const std::reverse_iterator<const char16_t*> last(end);
    const std::reverse_iterator<const char16_t*> first(
        end - std::min<qsizetype>(end - begin, Longest - 1));
    const auto open = std::find(last, first, u'<');
    if (open == first)
        return false;
    const std::u16string_view written(std::prev(open.base()), end);
    return std::any_of(std::begin(ColourTags), std::end(ColourTags),
                       [&](const ColourTag& tag) { return tag.text.starts_with(written); });
}

// The same text, the removals made one after another.
QString withoutColourTagsInTurn(QString page)
{
    static const LiteralReplacements Removals[] = {
        {ColourTags[0].text, u""}, {ColourTags[1].text, u""}, {ColourTags[2].text, u""}};
    for (const LiteralReplacements& removal : Removals)
        removal.applyTo(page);
    return page.remove(u',');
}

// The page as the board's cells are read from it: without its colour tags, removed one after
// another, and then without its commas. Done in one pass: each tag holds one "<", its first
// character, so no two places of them overlap, and removing all of them at once gives the same
// text unless a removal joins what is around it into a new tag. That takes a "<" and the start
// of a tag right before the removal, which a broker's page never has; such a page goes through
// the removals one after another.
QString boardFigures(const QString& page)
{
    static const LiteralSearch Font(u"FONT");
    QString plain(page.size(), Qt::Uninitialized);
    char16_t* const begin = unitsOf(plain);
    char16_t* out = begin; // never ahead of `read`
    const char16_t* const in = QStringView(page).utf16();
    qsizetype read = 0;
    const auto copyWithoutCommasUpTo = [&](qsizetype end) {
        while (read < end) {
#if defined(__SSE2__)
            // Eight units at a time, stored whole and kept up to the first comma: what is
            // written is never ahead of what is read, so the store stays inside the text.
            if (end - read >= 8) {
                const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + read));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), units);
                const auto commas = unsigned(
                    _mm_movemask_epi8(_mm_cmpeq_epi16(units, _mm_set1_epi16(short(u',')))));
                const qsizetype kept = commas ? __builtin_ctz(commas) / 2 : 8;
                out += kept;
                read += commas ? kept + 1 : kept;
                continue;
            }
#endif
            if (in[read] != u',')
                *out++ = in[read];
            ++read;
        }
    };
    // A place of "FONT" in the page is one of the tags when the tag's text stands around it.
    const auto tagAt = [&](qsizetype font) -> const ColourTag* {
        for (const ColourTag& tag : ColourTags) {
            const qsizetype start = font - tag.font;
            if (start >= read && page.size() - start >= qsizetype(tag.text.size()) &&
                std::equal(tag.text.begin(), tag.text.end(), in + start))
                return &tag;
        }
        return nullptr;
    };
    for (qsizetype at = Font.indexIn(page); at >= 0; at = Font.indexIn(page, at + 1)) {
        const ColourTag* const tag = tagAt(at);
        if (!tag)
            continue;
        copyWithoutCommasUpTo(at - tag->font);
        if (endsInColourTagStart(begin, out))
            return withoutColourTagsInTurn(page);
        read = at - tag->font + tag->text.size();
        at = read - 1;
    }
    copyWithoutCommasUpTo(page.size());
    plain.truncate(out - begin);
    return plain;
}

// A cell's number in the dump, three digits at least ("000" format): 7 gives "007", 1000 gives
// "1000". The cells come in order, so the number is counted up, not written out for each.
class CellNumber final {
public:
    CellNumber() { m_digits.fill(u'0'); }

    char16_t* writeTo(char16_t* to) const
    {
        return copyRun(m_digits.data() + m_first, m_digits.data() + Digits, to);
    }

    void next()
    {
        std::size_t digit = Digits - 1;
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
    static constexpr std::size_t Digits = 20;

    std::array<char16_t, Digits + ShortCopy> m_digits; // right-aligned from m_first to Digits
    std::size_t m_first = Digits - 3;
};

// The non-empty cells as the shown text and the dump list them, written straight into the two
// texts: a page has a hundred cells or more, and a list page a thousand.
class CellLists final {
public:
    // A cell's text is never longer than its match, whose two delimiters leave room for the line
    // break, so the shown text never outgrows the page; a dump line adds at most five more
    // characters (a four-digit index and a TAB). Both have room for a short copy past their end.
    CellLists(QStringView page, qsizetype cells)
        : m_text(page.size() + ShortCopy, Qt::Uninitialized)
        , m_dump(page.size() + 5 * cells + ShortCopy, Qt::Uninitialized)
        , m_pageEnd(page.utf16() + page.size())
        , m_textBegin(unitsOf(m_text))
        , m_textEnd(m_textBegin)
        , m_dumpBegin(unitsOf(m_dump))
        , m_dumpEnd(m_dumpBegin)
    {}

    // Lists the next cell's text, a part of the page, without its blanks, ideographic spaces and
    // line breaks, "&nbsp;" being its only source of spaces, when it is not empty. Returns where
    // the text lies in the shown text.
    std::pair<qsizetype, qsizetype> add(QStringView raw)
    {
        constexpr std::u16string_view Nbsp = u"&nbsp;";
        char16_t* const cell = m_textEnd;
        char16_t* out = cell;
        const char16_t* in = raw.utf16();
        const char16_t* const end = in + raw.size();
#if defined(__SSE2__)
        // Most of a cell is neither blank nor ';': copied eight units at a time up to the first
        // that is. The copy may read past the cell, never past the page, and write past it,
        // never past the room.
        while (in < end && m_pageEnd - in >= 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            const auto is = [&](char16_t c) {
                return _mm_cmpeq_epi16(units, _mm_set1_epi16(short(c)));
            };
            const __m128i special =
                _mm_or_si128(_mm_or_si128(_mm_or_si128(is(u'\t'), is(u'\n')), is(u'\r')),
                             _mm_or_si128(_mm_or_si128(is(u' '), is(u';')), is(u'\u3000')));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), units);
            const auto bits = unsigned(_mm_movemask_epi8(special));
            const qsizetype plain =
                std::min<qsizetype>(bits ? __builtin_ctz(bits) / 2 : 8, end - in);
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
            m_dumpEnd = m_number.writeTo(m_dumpEnd);
            *m_dumpEnd++ = u'\t';
            m_dumpEnd = copyRun(cell, out, m_dumpEnd);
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
    const char16_t* const m_pageEnd;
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

QStringView firstBoardLink(QStringView page)
{
    // Every board link holds this text right after its "<" and the tag name's letters; a page
    // without it, such as the board itself, has none.
    static constexpr QStringView LinkText = u" href=\"/bsite/price/stockQuote";
    static const LiteralSearch LinkTextSearch(LinkText);
    const char16_t* const units = page.utf16();
    const qsizetype size = page.size();
    for (qsizetype text = LinkTextSearch.indexIn(page); text >= 0;
         text = LinkTextSearch.indexIn(page, text + 1)) {
        qsizetype name = text; // "[aA]+", all of the letters before the text
        while (name > 0 && (units[name - 1] == u'a' || units[name - 1] == u'A'))
            --name;
        if (name == text || name == 0 || units[name - 1] != u'<')
            continue;
        // ".d": any character but a line break, then a "d".
        const qsizetype dot = text + LinkText.size();
        if (size - dot < 2 || units[dot] == u'\r' || units[dot] == u'\n' || units[dot + 1] != u'd')
            continue;
        // "o?[^<>]+\">": the run stops at the first "<" or ">", so the link ends there when that
        // is a ">" right after a '"' with a character before it, the "o" or another.
        const qsizetype run = dot + 2;
        qsizetype end = run;
        while (end < size && units[end] != u'<' && units[end] != u'>')
            ++end;
        if (end < size && units[end] == u'>' && end - run >= 2 && units[end - 1] == u'"')
            return page.sliced(name - 1, end + 1 - (name - 1));
    }
    return {};
}

void Get_KehaiURL(QuoteContext& context)
{
    trapped(context.settings, u"Get_KehaiURL", [&] {
        const QStringView link = firstBoardLink(context.app.LastPageHtml);
        if (!link.isEmpty()) {
            // '<A href="' before the address, '">' after it; the path it holds is never empty.
            static const LiteralReplacements Ampersands(u"amp;", u"");
            QString address = withoutDelimiters(link, 9, 2).toString();
            Ampersands.applyTo(address);
            context.quote.KehaiURL = std::move(address);
        } else if (context.app.DisplayMode == StockView) {
            context.window.setLinkEnabled(false);
        }
    });
}

void Get_KehaiHTML(QuoteContext& context, QString& BoardText)
{
    trapped(context.settings, u"Get_KehaiHTML", [&] {
        // The market selector, with Tokyo or Osaka selected, becomes a fixed hidden input, so
        // that the board form and the cell reader find one shape. Both begin with the selector's
        // start tag, which a list page lacks.
        static const LiteralReplacements Selectors(
            u"<SELECT name=market>",
            {{u"<SELECT name=market><OPTION value=TKY selected>東証*</OPTION>"
              u"<OPTION value=OSK>大証</OPTION></SELECT>",
              u"<INPUT type=hidden value=TKY name=market>"},
             {u"<SELECT name=market><OPTION value=OSK selected>大証*</OPTION>"
              u"<OPTION value=TKY>東証</OPTION></SELECT>",
              u"<INPUT type=hidden value=OSK name=market>"}});
        QString& page = context.app.LastPageHtml;
        Selectors.applyTo(page);

        // The board form's hidden inputs come first, in the order atime, code, market.
        RegExp engine;
        const RegExpMatches inputs = allMatches(engine, patterns::HiddenInput, page, 3);
        if (inputs.Count() >= 2) {
            setHiddenValue(context.quote.KehaiAtime, inputs.Item(0), u"name=atime");
            setHiddenValue(context.quote.KehaiProductCode, inputs.Item(1),
                           u"name=ipm_product_code");
            setHiddenValue(context.quote.KehaiMarket, inputs.Item(2), u"name=market");
        }

        // Only the board page has the sell-quantity heading.
        static const LiteralSearch SellQuantityHeading(u"売気配株数");
        if (SellQuantityHeading.indexIn(page) < 0)
            return;
        const QString price = boardPrice(engine, page);

        const QString plain = boardFigures(page);
        BoardText.clear();
        const RegExpMatches cells = allMatches(engine, patterns::RightCell, plain);
        static const LiteralSearch MarketOrder(u"成行");
        appendBoardRows(cells, MarketOrder.indexIn(plain) >= 0, price, BoardText);
    });
}

void Get_MainHTML(QuoteContext& context, QString& CellDump, PageCells& PageCells)
{
    trapped(context.settings, u"Get_MainHTML", [&] {
        // The selected market's name becomes text at the start of the cell after the selector,
        // whether that is still a selector or has become a hidden input. All end with the blanks
        // after the selector, which a list page lacks.
        static const LiteralReplacements MarketNames(
            u"&nbsp;&nbsp; ",
            {{u"東証*</OPTION><OPTION value=OSK>大証</OPTION></SELECT>&nbsp;&nbsp; ", u"東証*"},
             {u"大証*</OPTION><OPTION value=TKY>東証</OPTION></SELECT>&nbsp;&nbsp; ", u"大証*"},
             {u"<INPUT type=hidden value=TKY name=market>&nbsp;&nbsp; ",
              u"<INPUT type=hidden value=TKY name=market>東証*&nbsp;&nbsp; "},
             {u"<INPUT type=hidden value=OSK name=market>&nbsp;&nbsp; ",
              u"<INPUT type=hidden value=OSK name=market>大証*&nbsp;&nbsp; "}});
        QString& page = context.app.LastPageHtml;
        MarketNames.applyTo(page);

        constexpr QStringView ListTotal = u"リスト合計";
        RegExp engine;
        const RegExpMatches matches = allMatches(engine, patterns::TextCell, page);
        context.app.QuoteText.clear();
        // The cells a page can hold are listed, and the one after them.
        CellLists lists(page, std::min(matches.Count(), PageCells::Size + 1));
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
