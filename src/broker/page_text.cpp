// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/page_text.h"

#include "broker/html_entities.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The page readers match literal markup, so the body must come out exactly as the old embedded
// engine wrote Document.body.innerHTML. This is a one-pass normalizer: an HTML tokenizer feeding
// a small tree builder that keeps only the stack of open elements and writes markup as it goes.
//
// Parsing follows the HTML parsing rules where they matter for real pages: optional end tags
// (P closed by a block, LI by LI, OPTION by OPTION, cells and rows by the next cell or row),
// TBODY (and a row) implied around rows and cells written straight inside TABLE, a FORM between
// rows left empty, stray end tags ignored ("</br>" is a BR and "</p>" an empty P, as the engine
// did), a table inside P only in quirks mode, head content and everything outside the body
// dropped, open elements closed at the end. Text or tags that stray into a table outside its
// cells stay where they stand (the HTML rules would move them in front of the table), so cells
// keep the page's order. The old engine knew neither SVG, MathML nor TEMPLATE: they are ordinary
// elements. Nesting deeper than kMaxDepth elements is flattened.
//
// Serialization:
// - tag names in capitals, an end tag for every element that is not void, none for BR, HR, IMG,
//   INPUT, META, LINK, AREA, BASE, COL, PARAM, EMBED, WBR (and the other void elements), never
//   "/>"; comments kept;
// - attribute names in lower case, in source order, except the engine's own spellings (noWrap,
//   colSpan, rowSpan, vAlign, bgColor, maxLength, readOnly, tabIndex, cellSpacing, cellPadding,
//   accessKey, useMap, isMap, noShade); boolean attributes bare; "#RRGGBB" colours in lower case;
// - values unquoted, except an empty value (=""), a value holding white space, a quote, "<",
//   ">", "=" or "`", and the href of A, which go in double quotes with '"' as "&quot;"; every
//   "&" in a value as "&amp;";
// - text with "&amp;", "&lt;", "&gt;" and "&nbsp;" for U+00A0; outside PRE, LISTING, TEXTAREA and
//   raw text (SCRIPT, STYLE, ...), text made only of white space is dropped and every run of white
//   space in other text becomes one space (U+00A0 is not white space), so re-indenting a page
//   moves no cell.
//
// Examples:
//   <td align="right">1,000\n  </td>             ->  <TD align=right>1,000 </TD>
//   <td nowrap="nowrap">1,234&nbsp;円</td>        ->  <TD noWrap>1,234&nbsp;円</TD>
//   <table>\n <tr><td>a<td>b\n</table>            ->  <TABLE><TBODY><TR><TD>a</TD><TD>b
//   </TD></TR>... <select name="market"><option value="TKY"
//   selected>東証*</select>&nbsp;&nbsp;\n<b>x</b>
//       ->  <SELECT name=market><OPTION value=TKY selected>東証*</OPTION></SELECT>&nbsp;&nbsp;
//       <B>x</B>
//   <a href='/q.do?a=1&amp;b=2'>x</a>             ->  <A href="/q.do?a=1&amp;b=2">x</A>
//   <input type="text" value="" title="a b">      ->  <INPUT type=text value="" title="a b">

namespace ombra {
namespace {

constexpr int kMaxDepth = 256;
constexpr int kMaxAttributes = 64;

// ---------------------------------------------------------------------------------------------
// Element and attribute tables

enum class Tag : quint8 {
    // clang-format off
    Unknown, A, Address, Applet, Area, Article, Aside, B, Base, Basefont, Bgsound, Big, Blockquote,
    Body, Br, Button, Caption, Center, Code, Col, Colgroup, Dd, Details, Dir, Div, Dl, Dt, Em,
    Embed, Fieldset, Figcaption, Figure, Font, Footer, Form, Frame, Frameset, H1, H2, H3, H4, H5,
    H6, Head, Header, Hgroup, Hr, Html, I, Iframe, Image, Img, Input, Isindex, Keygen, Li, Link,
    Listing, Main, Marquee, Menu, Meta, Nav, Nobr, Noembed, Noframes, Noscript, Object, Ol,
    Optgroup, Option, P, Param, Plaintext, Pre, Rb, Rp, Rt, Rtc, Ruby, S, Script, Section, Select,
    Small, Source, Strike, Strong, Style, Summary, Table, Tbody, Td, Textarea, Tfoot, Th, Thead,
    Title, Tr, Track, Tt, U, Ul, Wbr, Xmp, Count
    // clang-format on
};

enum ElementFlag : unsigned {
    Void = 1u << 0,
    RawText = 1u << 1,      // content is text up to the end tag, written as is
    RcData = 1u << 2,       // content is text up to the end tag, with character references
    Preformatted = 1u << 3, // white space inside is kept
    Special = 1u << 4,      // an end tag for another element does not reach past it
    ScopeBoundary = 1u << 5,
    TableContext = 1u << 6, // decides how table tags are handled while it is the nearest
    TableStructure = 1u << 7,
    ClosesP = 1u << 8, // a block: its start tag ends an open P
    Heading = 1u << 9,
};

struct ElementInfo {
    std::string_view name;
    Tag tag;
    unsigned flags;
};

constexpr unsigned kBlock = Special | ClosesP;
constexpr unsigned kVoid = Void | Special;
constexpr unsigned kTablePart = Special | TableContext | TableStructure;

// Indexed by Tag.
constexpr std::array<ElementInfo, std::size_t(Tag::Count)> kElements{{
    {"", Tag::Unknown, 0},
    {"a", Tag::A, 0},
    {"address", Tag::Address, kBlock},
    {"applet", Tag::Applet, Special | ScopeBoundary},
    {"area", Tag::Area, kVoid},
    {"article", Tag::Article, kBlock},
    {"aside", Tag::Aside, kBlock},
    {"b", Tag::B, 0},
    {"base", Tag::Base, kVoid},
    {"basefont", Tag::Basefont, kVoid},
    {"bgsound", Tag::Bgsound, kVoid},
    {"big", Tag::Big, 0},
    {"blockquote", Tag::Blockquote, kBlock},
    {"body", Tag::Body, Special},
    {"br", Tag::Br, kVoid},
    {"button", Tag::Button, Special},
    {"caption", Tag::Caption, kTablePart | ScopeBoundary},
    {"center", Tag::Center, kBlock},
    {"code", Tag::Code, 0},
    {"col", Tag::Col, kVoid | TableStructure},
    {"colgroup", Tag::Colgroup, kTablePart},
    {"dd", Tag::Dd, Special},
    {"details", Tag::Details, kBlock},
    {"dir", Tag::Dir, kBlock},
    {"div", Tag::Div, kBlock},
    {"dl", Tag::Dl, kBlock},
    {"dt", Tag::Dt, Special},
    {"em", Tag::Em, 0},
    {"embed", Tag::Embed, kVoid},
    {"fieldset", Tag::Fieldset, kBlock},
    {"figcaption", Tag::Figcaption, kBlock},
    {"figure", Tag::Figure, kBlock},
    {"font", Tag::Font, 0},
    {"footer", Tag::Footer, kBlock},
    {"form", Tag::Form, Special},
    {"frame", Tag::Frame, kVoid},
    {"frameset", Tag::Frameset, Special},
    {"h1", Tag::H1, Special | Heading},
    {"h2", Tag::H2, Special | Heading},
    {"h3", Tag::H3, Special | Heading},
    {"h4", Tag::H4, Special | Heading},
    {"h5", Tag::H5, Special | Heading},
    {"h6", Tag::H6, Special | Heading},
    {"head", Tag::Head, Special},
    {"header", Tag::Header, kBlock},
    {"hgroup", Tag::Hgroup, kBlock},
    {"hr", Tag::Hr, kVoid},
    {"html", Tag::Html, Special | ScopeBoundary},
    {"i", Tag::I, 0},
    {"iframe", Tag::Iframe, Special | RawText},
    {"image", Tag::Image, Void},
    {"img", Tag::Img, kVoid},
    {"input", Tag::Input, kVoid},
    {"isindex", Tag::Isindex, kVoid},
    {"keygen", Tag::Keygen, kVoid},
    {"li", Tag::Li, Special},
    {"link", Tag::Link, kVoid},
    {"listing", Tag::Listing, Special | Preformatted},
    {"main", Tag::Main, kBlock},
    {"marquee", Tag::Marquee, Special | ScopeBoundary},
    {"menu", Tag::Menu, kBlock},
    {"meta", Tag::Meta, kVoid},
    {"nav", Tag::Nav, kBlock},
    {"nobr", Tag::Nobr, 0},
    {"noembed", Tag::Noembed, Special | RawText},
    {"noframes", Tag::Noframes, Special | RawText},
    {"noscript", Tag::Noscript, Special},
    {"object", Tag::Object, Special | ScopeBoundary},
    {"ol", Tag::Ol, kBlock},
    {"optgroup", Tag::Optgroup, 0},
    {"option", Tag::Option, 0},
    {"p", Tag::P, kBlock},
    {"param", Tag::Param, kVoid},
    {"plaintext", Tag::Plaintext, Special},
    {"pre", Tag::Pre, Special | Preformatted},
    {"rb", Tag::Rb, 0},
    {"rp", Tag::Rp, 0},
    {"rt", Tag::Rt, 0},
    {"rtc", Tag::Rtc, 0},
    {"ruby", Tag::Ruby, 0},
    {"s", Tag::S, 0},
    {"script", Tag::Script, Special | RawText},
    {"section", Tag::Section, kBlock},
    {"select", Tag::Select, Special},
    {"small", Tag::Small, 0},
    {"source", Tag::Source, kVoid},
    {"strike", Tag::Strike, 0},
    {"strong", Tag::Strong, 0},
    {"style", Tag::Style, Special | RawText},
    {"summary", Tag::Summary, kBlock},
    {"table", Tag::Table, Special | ScopeBoundary | TableContext},
    {"tbody", Tag::Tbody, kTablePart},
    {"td", Tag::Td, kTablePart | ScopeBoundary},
    {"textarea", Tag::Textarea, Special | RcData | Preformatted},
    {"tfoot", Tag::Tfoot, kTablePart},
    {"th", Tag::Th, kTablePart | ScopeBoundary},
    {"thead", Tag::Thead, kTablePart},
    {"title", Tag::Title, Special | RcData},
    {"tr", Tag::Tr, kTablePart},
    {"track", Tag::Track, kVoid},
    {"tt", Tag::Tt, 0},
    {"u", Tag::U, 0},
    {"ul", Tag::Ul, kBlock},
    {"wbr", Tag::Wbr, kVoid},
    {"xmp", Tag::Xmp, Special | RawText},
}};

constexpr bool elementsIndexedByTag()
{
    for (std::size_t i = 0; i < kElements.size(); ++i) {
        if (std::size_t(kElements[i].tag) != i)
            return false;
    }
    return true;
}
static_assert(elementsIndexedByTag());

constexpr const ElementInfo& element(Tag tag)
{
    return kElements[std::size_t(tag)];
}

constexpr bool has(Tag tag, unsigned flags)
{
    return (element(tag).flags & flags) != 0;
}

enum AttributeFlag : unsigned {
    Boolean = 1u << 0, // written bare, whatever its value
    Colour = 1u << 1,  // "#RRGGBB" written in lower case
    Href = 1u << 2,
};

struct AttributeInfo {
    std::string_view name;
    std::string_view spelling; // the engine's own spelling, when it is not the lower-case name
    unsigned flags;
};

constexpr std::array<AttributeInfo, 28> kAttributes{{
    {"accesskey", "accessKey", 0},
    {"bgcolor", "bgColor", Colour},
    {"bordercolor", {}, Colour},
    {"bordercolordark", {}, Colour},
    {"bordercolorlight", {}, Colour},
    {"cellpadding", "cellPadding", 0},
    {"cellspacing", "cellSpacing", 0},
    {"checked", {}, Boolean},
    {"color", {}, Colour},
    {"colspan", "colSpan", 0},
    {"compact", {}, Boolean},
    {"declare", {}, Boolean},
    {"defer", {}, Boolean},
    {"disabled", {}, Boolean},
    {"href", {}, Href},
    {"ismap", "isMap", Boolean},
    {"maxlength", "maxLength", 0},
    {"multiple", {}, Boolean},
    {"nohref", {}, Boolean},
    {"noresize", {}, Boolean},
    {"noshade", "noShade", Boolean},
    {"nowrap", "noWrap", Boolean},
    {"readonly", "readOnly", Boolean},
    {"rowspan", "rowSpan", 0},
    {"selected", {}, Boolean},
    {"tabindex", "tabIndex", 0},
    {"usemap", "useMap", 0},
    {"valign", "vAlign", 0},
}};

// Names are looked up by a key that packs their characters, 7 bits each: exact for names of up
// to nine ASCII characters, the last nine characters of longer ones.
constexpr quint64 keyStep(quint64 key, char16_t c)
{
    return (key << 7) | (c & 0x7F);
}

constexpr std::size_t kExactKeyLength = 9;

template <typename Entry, std::size_t N, std::size_t Slots> class NameIndex final {
    static_assert(N < 255 && N * 2 <= Slots && (Slots & (Slots - 1)) == 0);

public:
    constexpr explicit NameIndex(const std::array<Entry, N>& entries)
        : m_entries(entries.data())
    {
        for (std::size_t i = 0; i < N; ++i) {
            const std::string_view name = entries[i].name;
            if (name.empty())
                continue;
            quint64 key = 0;
            for (const char c : name)
                key = keyStep(key, char16_t(c));
            std::size_t slot = slotOf(key);
            while (m_slots[slot].entry != 0)
                slot = (slot + 1) % Slots;
            m_slots[slot] = {key, name.size(), quint8(i + 1)};
        }
    }

    // The entry named `name` (lower case, ASCII) with that key, or nullptr.
    const Entry* find(std::u16string_view name, quint64 key) const
    {
        for (std::size_t slot = slotOf(key);; slot = (slot + 1) % Slots) {
            const Slot& candidate = m_slots[slot];
            if (candidate.entry == 0)
                return nullptr;
            if (candidate.key != key || candidate.length != name.size())
                continue;
            const Entry& entry = m_entries[candidate.entry - 1];
            if (name.size() <= kExactKeyLength ||
                std::equal(entry.name.begin(), entry.name.end(), name.begin(),
                           [](char a, char16_t b) { return char16_t(a) == b; }))
                return &entry;
        }
    }

private:
    struct Slot {
        quint64 key = 0;
        std::size_t length = 0;
        quint8 entry = 0; // index + 1; 0 for a free slot
    };

    static constexpr std::size_t slotOf(quint64 key)
    {
        return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 40) % Slots;
    }

    const Entry* m_entries;
    std::array<Slot, Slots> m_slots{};
};

constexpr NameIndex<ElementInfo, kElements.size(), 256> kElementIndex{kElements};
constexpr NameIndex<AttributeInfo, kAttributes.size(), 64> kAttributeIndex{kAttributes};

// ---------------------------------------------------------------------------------------------
// Characters

constexpr bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\n' || c == u'\t' || c == u'\r' || c == u'\f';
}

// "&", "<", ">" and U+00A0, which text writes as references.
constexpr bool needsTextEscape(char16_t c)
{
    return c > u'>' ? c == u'\u00A0' : (c == u'&' || c == u'<' || c == u'>');
}

constexpr bool isAsciiAlpha(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

constexpr char16_t toAsciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

constexpr char16_t toAsciiUpper(char16_t c)
{
    return char16_t(c - (unsigned(c - u'a') < 26u ? 32 : 0));
}

// Table tags that end a SELECT standing inside a table.
constexpr bool breaksSelect(Tag tag)
{
    return tag == Tag::Caption || tag == Tag::Table || tag == Tag::Tbody || tag == Tag::Tfoot ||
           tag == Tag::Thead || tag == Tag::Tr || tag == Tag::Td || tag == Tag::Th;
}

// What a character of an attribute value asks of the writer.
enum ValueClass : unsigned {
    NeedsDecoding = 1u << 0, // a character reference, a line break to normalize, a NUL
    NeedsQuotes = 1u << 1,   // white space, a quote, "<", ">", "=" or "`"
    NeedsEscape = 1u << 2,   // "&" or '"'
};

constexpr std::array<quint8, 128> kValueClasses = [] {
    std::array<quint8, 128> classes{};
    for (const char c : {' ', '\t', '\n', '\f', '\r', '"', '\'', '<', '>', '=', '`'})
        classes[std::size_t(c)] |= NeedsQuotes;
    for (const char c : {'&', '\r', '\0'})
        classes[std::size_t(c)] |= NeedsDecoding;
    for (const char c : {'&', '"'})
        classes[std::size_t(c)] |= NeedsEscape;
    return classes;
}();

constexpr unsigned valueClass(char16_t c)
{
    return c < 128 ? kValueClasses[c] : 0;
}

// What a character of a tag or attribute name means to the tokenizer.
enum NameClass : quint8 {
    EndsName = 1u << 0,   // white space, "/", ">"
    EndsValue = 1u << 1,  // "=" ends an attribute name, after its first character
    Uppercase = 1u << 2,  // lowered (like NUL, replaced) in a copy of the name
    Unwritable = 1u << 3, // '"', "'", "<", "=": allowed, but no serializer can write them back
    NotAscii = 1u << 4,   // in no table of names
};

struct NameCharacter {
    quint8 classes;
    char16_t lowered;
};

constexpr std::array<NameCharacter, 128> kNameCharacters = [] {
    std::array<NameCharacter, 128> table{};
    for (std::size_t c = 0; c < table.size(); ++c)
        table[c] = {0, char16_t(c)};
    for (const char c : {' ', '\t', '\n', '\f', '\r', '/', '>'})
        table[std::size_t(c)].classes |= EndsName;
    for (const char c : {'"', '\'', '<', '='})
        table[std::size_t(c)].classes |= Unwritable;
    table['='].classes |= EndsValue;
    for (char c = 'A'; c <= 'Z'; ++c)
        table[std::size_t(c)] = {Uppercase, char16_t(c + 32)};
    table[0] = {Uppercase | NotAscii, u'\uFFFD'};
    return table;
}();

constexpr NameCharacter nameCharacter(char16_t c)
{
    return c < 128 ? kNameCharacters[c] : NameCharacter{NotAscii, c};
}

bool isHexColour(std::u16string_view value)
{
    return value.size() == 7 && value[0] == u'#' &&
           std::all_of(value.begin() + 1, value.end(), [](char16_t c) {
               return (c >= u'0' && c <= u'9') ||
                      (toAsciiLower(c) >= u'a' && toAsciiLower(c) <= u'f');
           });
}

// ---------------------------------------------------------------------------------------------
// Doctype: quirks mode decides whether a table may stand inside a paragraph.

bool startsWithIgnoringCase(QStringView text, QLatin1StringView prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// Reads a quoted identifier at the start of `text`; false when there is none or it is cut off.
bool readQuoted(QStringView& text, QStringView& value)
{
    text = text.trimmed();
    if (text.isEmpty() || (text[0] != u'"' && text[0] != u'\''))
        return false;
    const qsizetype close = text.indexOf(text[0], 1);
    if (close < 0)
        return false;
    value = text.sliced(1, close - 1);
    text = text.sliced(close + 1);
    return true;
}

bool doctypeMeansQuirks(QStringView doctype)
{
    static constexpr std::array<QLatin1StringView, 20> kQuirksPublicPrefixes{
        QLatin1StringView("+//silmaril//"),
        QLatin1StringView("-//advasoft ltd//"),
        QLatin1StringView("-//as//"),
        QLatin1StringView("-//ietf//"),
        QLatin1StringView("-//metrius//"),
        QLatin1StringView("-//microsoft//"),
        QLatin1StringView("-//netscape comm. corp.//"),
        QLatin1StringView("-//o'reilly and associates//"),
        QLatin1StringView("-//softquad software//"),
        QLatin1StringView("-//softquad//"),
        QLatin1StringView("-//spyglass//"),
        QLatin1StringView("-//sq//"),
        QLatin1StringView("-//sun microsystems corp.//"),
        QLatin1StringView("-//w3c//dtd html 3"),
        QLatin1StringView("-//w3c//dtd html 4.0 frameset//"),
        QLatin1StringView("-//w3c//dtd html 4.0 transitional//"),
        QLatin1StringView("-//w3c//dtd html experimental"),
        QLatin1StringView("-//w3c//dtd w3 html//"),
        QLatin1StringView("-//w3o//dtd w3 html 3.0//"),
        QLatin1StringView("-//webtechs//"),
    };

    QStringView rest = doctype.trimmed();
    qsizetype nameEnd = 0;
    while (nameEnd < rest.size() && !isSpace(rest[nameEnd].unicode()))
        ++nameEnd;
    if (rest.first(nameEnd).compare(QLatin1StringView("html"), Qt::CaseInsensitive) != 0)
        return true;
    rest = rest.sliced(nameEnd).trimmed();
    if (rest.isEmpty())
        return false;

    QStringView publicId;
    QStringView systemId;
    bool hasSystemId = false;
    if (startsWithIgnoringCase(rest, QLatin1StringView("public"))) {
        rest = rest.sliced(6);
        if (!readQuoted(rest, publicId))
            return true;
        hasSystemId = readQuoted(rest, systemId);
    } else if (startsWithIgnoringCase(rest, QLatin1StringView("system"))) {
        rest = rest.sliced(6);
        if (!readQuoted(rest, systemId))
            return true;
        hasSystemId = true;
    } else {
        return true;
    }

    const auto is = [](QStringView id, const char* text) {
        return id.compare(QLatin1StringView(text), Qt::CaseInsensitive) == 0;
    };
    if (is(publicId, "-//w3o//dtd w3 html strict 3.0//en//") ||
        is(publicId, "-/w3c/dtd html 4.0 transitional/en") || is(publicId, "html") ||
        is(systemId, "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd"))
        return true;
    if (std::any_of(
            kQuirksPublicPrefixes.begin(), kQuirksPublicPrefixes.end(),
            [&](QLatin1StringView prefix) { return startsWithIgnoringCase(publicId, prefix); }))
        return true;
    return !hasSystemId &&
           (startsWithIgnoringCase(publicId,
                                   QLatin1StringView("-//w3c//dtd html 4.01 frameset//")) ||
            startsWithIgnoringCase(publicId,
                                   QLatin1StringView("-//w3c//dtd html 4.01 transitional//")));
}

// ---------------------------------------------------------------------------------------------
// Output

// Appends UTF-16 to a QString through a raw pointer; callers reserve before they put.
class MarkupWriter final {
public:
    explicit MarkupWriter(qsizetype capacity)
        : m_text(capacity, Qt::Uninitialized)
        , m_data(reinterpret_cast<char16_t*>(m_text.data()))
        , m_capacity(capacity)
    {}

    void reserve(qsizetype extra)
    {
        if (m_size + extra > m_capacity)
            grow(extra);
    }

    void put(char16_t c) { m_data[m_size++] = c; }

    void put(std::u16string_view text) { copy(text.data(), qsizetype(text.size())); }

    void putAscii(std::string_view text)
    {
        for (char c : text)
            m_data[m_size++] = char16_t(c);
    }

    void putUpperAscii(std::u16string_view text)
    {
        for (char16_t c : text)
            m_data[m_size++] = toAsciiUpper(c);
    }

    void putUpperAscii(std::string_view text)
    {
        for (char c : text)
            m_data[m_size++] = toAsciiUpper(char16_t(c));
    }

    // Appends a copy of what was written at [from, from + length).
    void putWritten(qsizetype from, qsizetype length) { copy(m_data + from, length); }

    qsizetype size() const { return m_size; }
    std::u16string_view written(qsizetype from, qsizetype length) const
    {
        return {m_data + from, std::size_t(length)};
    }

    QString take()
    {
        m_text.truncate(m_size);
        return std::move(m_text);
    }

private:
    // Names and values are a few characters long: a loop beats a call to memcpy.
    void copy(const char16_t* from, qsizetype length)
    {
        if (length > 16) {
            std::memcpy(m_data + m_size, from, std::size_t(length) * sizeof(char16_t));
        } else {
            for (qsizetype i = 0; i < length; ++i)
                m_data[m_size + i] = from[i];
        }
        m_size += length;
    }

    void grow(qsizetype extra)
    {
        m_capacity = std::max(m_capacity * 2, m_size + extra);
        m_text.resize(m_capacity);
        m_data = reinterpret_cast<char16_t*>(m_text.data());
    }

    QString m_text;
    char16_t* m_data;
    qsizetype m_size = 0;
    qsizetype m_capacity;
};

// The current tag's names and values where they must differ from the page (lower case, decoded).
// They are never longer than the tag as written, so a buffer as long as the page never fills up
// and what it holds stays where it is.
class TokenBuffer final {
public:
    explicit TokenBuffer(qsizetype capacity)
        : m_units(new char16_t[std::size_t(std::max<qsizetype>(capacity, 1))])
    {}

    void clear() { m_end = m_units.get(); }
    const char16_t* end() const { return m_end; }
    void truncate(const char16_t* end) { m_end = m_units.get() + (end - m_units.get()); }
    void put(char16_t c) { *m_end++ = c; }
    std::u16string_view since(const char16_t* start) const
    {
        return {start, std::size_t(m_end - start)};
    }

private:
    std::unique_ptr<char16_t[]> m_units;
    char16_t* m_end = m_units.get();
};

// ---------------------------------------------------------------------------------------------
// The normalizer

class BodyNormalizer final {
public:
    explicit BodyNormalizer(QStringView html);
    QString run();

private:
    enum class Phase { BeforeBody, InBody, AfterBody, Frameset };
    enum class Content { Data, RawText, RcData, Plaintext };
    enum class Scope { Default, Button, ListItem, Table };
    enum class Outcome { NotHandled, Done, Reprocess };

    // Names and values point into the page where it has them as they must be written, else into
    // m_scratch.
    struct Attribute {
        std::u16string_view name;
        std::u16string_view value;
        quint64 nameKey = 0;
        bool knownName = true;    // ASCII, so it may be in the attribute table
        bool writableName = true; // none of the characters no serializer could write back
        bool simpleValue = false; // a value the engine writes without quotes
        bool plainValue = true;   // nothing in it to escape
    };

    struct TagToken {
        Tag tag = Tag::Unknown;
        std::u16string_view name;
    };

    struct OpenElement {
        Tag tag;
        unsigned flags;
        qsizetype nameAt; // where its name was written, for the end tag
        qsizetype nameLength;
    };

    // Tokenizer
    const char16_t* markup(const char16_t* p);
    const char16_t* readTag(const char16_t* p, TagToken& token);
    const char16_t* readName(const char16_t* p, bool attribute, std::u16string_view& name,
                             quint64& key, bool& ascii, bool& writable);
    const char16_t* readAttributeValue(const char16_t* p, Attribute& attribute);
    void appendDecoded(const char16_t* from, const char16_t* to);
    const char16_t* comment(const char16_t* from);
    const char16_t* bogusComment(const char16_t* from);
    const char16_t* doctype(const char16_t* from);
    const char16_t* rawContent(const char16_t* p);
    void characterData(const char16_t* from, const char16_t* to);
    const char16_t* characterReference(const char16_t* amp, const char16_t* to);

    // Tree building
    void startTag(const TagToken& token);
    bool headStartTag(const TagToken& token);
    Outcome selectStartTag(const TagToken& token, int select);
    Outcome tableStartTag(const TagToken& token, int context);
    void bodyStartTag(const TagToken& token);
    void endTag(const TagToken& token);
    void headEndTag(const TagToken& token);
    Outcome selectEndTag(const TagToken& token, int select);
    void bodyEndTag(const TagToken& token);
    void closeElement(const TagToken& token);
    void text(const char16_t* from, const char16_t* to);
    void collapsedText(const char16_t* from, const char16_t* to);
    void preformattedText(const char16_t* from, const char16_t* to);
    void commentToken(const char16_t* from, const char16_t* to);
    void enterBody();
    void finish();

    // Open elements
    static bool setsMode(const OpenElement& open);
    int findInScope(Tag tag, Scope scope) const;
    int findHeadingInScope() const;
    Tag currentTag() const { return m_stack.empty() ? Tag::Html : m_stack.back().tag; }
    bool insert(const TagToken& token);
    bool insertImplied(Tag tag);
    void push(Tag tag, qsizetype nameAt, qsizetype nameLength);
    void pop();
    void popThrough(int index);
    void popAbove(int index);
    void closeParagraph();
    bool matches(const OpenElement& open, const TagToken& token) const;

    // Writing
    void flushText()
    {
        if (m_pendingSpace || m_textHasContent || m_skipNewline)
            endText();
    }
    void endText();
    qsizetype writeStartTag(const TagToken& token, std::string_view name = {});
    void writeAttribute(Tag tag, const Attribute& attribute);
    void writeVerbatim(const char16_t* from, const char16_t* to);

    const char16_t* const m_begin;
    const char16_t* const m_end;
    MarkupWriter m_out;

    TokenBuffer m_scratch;
    std::vector<Attribute> m_attributes;
    std::vector<OpenElement> m_stack; // the body's open elements; BODY itself is not on it
    std::array<int, std::size_t(Tag::Count)> m_openCount{};
    int m_tableContextCount = 0;
    int m_modeElement = -1; // the nearest open SELECT or table element
    int m_preformattedCount = 0;

    Phase m_phase = Phase::BeforeBody;
    Content m_content = Content::Data;
    Tag m_rawTag = Tag::Unknown;
    bool m_rawKept = false;
    bool m_afterHead = false;
    bool m_inHeadNoscript = false;
    bool m_firstToken = true;
    bool m_quirks = true;
    bool m_formOpen = false;

    bool m_pendingSpace = false;
    bool m_textHasContent = false;
    bool m_skipNewline = false;
};

BodyNormalizer::BodyNormalizer(QStringView html)
    : m_begin(html.utf16())
    , m_end(html.utf16() + html.size())
    , m_out(html.size() + html.size() / 8 + 64)
    , m_scratch(html.size())
{
    m_attributes.reserve(16);
    m_stack.reserve(64);
}

QString BodyNormalizer::run()
{
    const char16_t* p = m_begin;
    while (p && p < m_end) {
        if (m_content != Content::Data) {
            p = rawContent(p);
            continue;
        }
        // Most text between tags is short: a plain loop beats a library search here.
        const char16_t* stop = p;
        while (stop < m_end && *stop != u'<' && *stop != u'&')
            ++stop;
        if (stop > p)
            text(p, stop);
        if (stop == m_end)
            break;
        p = *stop == u'<' ? markup(stop) : characterReference(stop, m_end);
    }
    finish();
    return m_out.take();
}

// ----- Tokenizer -----------------------------------------------------------------------------

const char16_t* BodyNormalizer::markup(const char16_t* p)
{
    const char16_t* q = p + 1;
    if (q == m_end) {
        text(p, q);
        return q;
    }
    TagToken token;
    if (isAsciiAlpha(*q)) {
        const char16_t* after = readTag(q, token);
        if (after)
            startTag(token);
        return after;
    }
    if (*q == u'/') {
        const char16_t* r = q + 1;
        if (r == m_end) {
            text(p, r);
            return r;
        }
        if (isAsciiAlpha(*r)) {
            const char16_t* after = readTag(r, token);
            if (after)
                endTag(token);
            return after;
        }
        if (*r == u'>')
            return r + 1;
        return bogusComment(r);
    }
    if (*q == u'!') {
        const QStringView rest(q + 1, m_end);
        if (rest.startsWith(u"--"))
            return comment(q + 3);
        if (startsWithIgnoringCase(rest, QLatin1StringView("doctype")))
            return doctype(q + 8);
        return bogusComment(q + 1);
    }
    if (*q == u'?')
        return bogusComment(q);
    text(p, q);
    return q;
}

// Reads a tag from its name (p) to its '>'; nullptr when the input ends inside it, which drops
// the tag.
const char16_t* BodyNormalizer::readTag(const char16_t* p, TagToken& token)
{
    m_scratch.clear();
    m_attributes.clear();
    quint64 key = 0;
    bool ascii = true;
    bool writable = true;
    p = readName(p, false, token.name, key, ascii, writable);
    const ElementInfo* info = ascii ? kElementIndex.find(token.name, key) : nullptr;
    token.tag = info ? info->tag : Tag::Unknown;

    for (;;) {
        while (p < m_end && (isSpace(*p) || *p == u'/'))
            ++p;
        if (p == m_end)
            return nullptr;
        if (*p == u'>')
            return p + 1;

        Attribute& attribute = m_attributes.emplace_back();
        const char16_t* const scratchAt = m_scratch.end();
        p = readName(p, true, attribute.name, attribute.nameKey, attribute.knownName,
                     attribute.writableName);
        while (p < m_end && isSpace(*p))
            ++p;
        if (p < m_end && *p == u'=') {
            p = readAttributeValue(p + 1, attribute);
            if (!p)
                return nullptr;
        }

        // The first of two attributes of one name counts; an absurd number of them is cut short.
        const bool keep =
            m_attributes.size() <= std::size_t(kMaxAttributes) &&
            std::none_of(m_attributes.begin(), m_attributes.end() - 1,
                         [&](const Attribute& other) { return other.name == attribute.name; });
        if (!keep) {
            m_scratch.truncate(scratchAt);
            m_attributes.pop_back();
        }
    }
}

// Reads a tag or attribute name from p (which holds its first character) in lower case; returns
// where it ends. A name already in lower case stays where it is written.
Q_ALWAYS_INLINE const char16_t* BodyNormalizer::readName(const char16_t* p, bool attribute,
                                                         std::u16string_view& name, quint64& key,
                                                         bool& ascii, bool& writable)
{
    const char16_t* const start = p;
    const char16_t* const end = m_end;
    const unsigned stop = attribute ? EndsName | EndsValue : EndsName;
    quint64 k = 0;
    unsigned seen = 0;
    for (NameCharacter c = nameCharacter(*p);;) { // the first character never ends the name
        seen |= c.classes;
        k = keyStep(k, c.lowered);
        if (++p == end)
            break;
        c = nameCharacter(*p);
        if (c.classes & stop)
            break;
    }
    key = k;
    ascii = !(seen & NotAscii);
    writable = !(seen & Unwritable);

    if (!(seen & Uppercase)) {
        name = {start, std::size_t(p - start)};
        return p;
    }
    const char16_t* const lowered = m_scratch.end();
    for (const char16_t* c = start; c < p; ++c)
        m_scratch.put(nameCharacter(*c).lowered);
    name = m_scratch.since(lowered);
    return p;
}

const char16_t* BodyNormalizer::readAttributeValue(const char16_t* p, Attribute& attribute)
{
    while (p < m_end && isSpace(*p))
        ++p;
    if (p == m_end)
        return nullptr;

    const char16_t* start = p;
    const char16_t* end = p;
    unsigned classes = 0;
    if (*p == u'"' || *p == u'\'') {
        const char16_t quote = *p;
        start = end = p + 1;
        for (; end < m_end && *end != quote; ++end)
            classes |= valueClass(*end);
        if (end == m_end)
            return nullptr;
        p = end + 1;
    } else {
        for (; end < m_end && !isSpace(*end) && *end != u'>'; ++end)
            classes |= valueClass(*end);
        p = end;
    }

    if (classes & NeedsDecoding) {
        const char16_t* const decoded = m_scratch.end();
        appendDecoded(start, end);
        attribute.value = m_scratch.since(decoded);
        classes = 0;
        for (const char16_t c : attribute.value)
            classes |= valueClass(c);
    } else {
        attribute.value = {start, std::size_t(end - start)};
    }
    attribute.simpleValue = !attribute.value.empty() && !(classes & NeedsQuotes);
    attribute.plainValue = !(classes & NeedsEscape);
    return p;
}

// Appends an attribute value to m_scratch with its character references decoded and its line
// breaks as LF.
void BodyNormalizer::appendDecoded(const char16_t* from, const char16_t* to)
{
    while (from < to) {
        const char16_t c = *from;
        if (c == u'&') {
            const html::CharacterReference reference =
                html::decodeCharacterReference(QStringView(from + 1, to), true);
            if (reference.length > 0) {
                for (qsizetype i = 0; i < reference.unitCount; ++i)
                    m_scratch.put(reference.units[i]);
                from += 1 + reference.length;
                continue;
            }
            m_scratch.put(c);
        } else if (c == u'\r') {
            m_scratch.put(u'\n');
            if (from + 1 < to && from[1] == u'\n')
                ++from;
        } else {
            m_scratch.put(c ? c : u'\uFFFD');
        }
        ++from;
    }
}

// A comment's text runs from `from` to the first "-->" or "--!>"; "<!-->" and "<!--->" are
// empty comments, and at the end of the input the comment ends there.
const char16_t* BodyNormalizer::comment(const char16_t* from)
{
    const QStringView rest(from, m_end);
    for (const char16_t* empty : {u">", u"->"}) {
        if (rest.startsWith(QStringView(empty))) {
            commentToken(from, from);
            return from + QStringView(empty).size();
        }
    }
    for (qsizetype dashes = rest.indexOf(u"--"); dashes >= 0;
         dashes = rest.indexOf(u"--", dashes + 1)) {
        const QStringView tail = rest.sliced(dashes + 2);
        const qsizetype endLength = tail.startsWith(u'>') ? 3 : tail.startsWith(u"!>") ? 4 : 0;
        if (endLength > 0) {
            commentToken(from, from + dashes);
            return from + dashes + endLength;
        }
    }
    QStringView data = rest;
    for (const char16_t* cut : {u"--!", u"--", u"-"}) {
        if (data.endsWith(QStringView(cut))) {
            data.chop(QStringView(cut).size());
            break;
        }
    }
    commentToken(from, from + data.size());
    return m_end;
}

// "<!x>", "<?x>" and "</1>" are comments up to the first '>'.
const char16_t* BodyNormalizer::bogusComment(const char16_t* from)
{
    const qsizetype gt = QStringView(from, m_end).indexOf(u'>');
    const char16_t* to = gt < 0 ? m_end : from + gt;
    commentToken(from, to);
    return gt < 0 ? m_end : to + 1;
}

const char16_t* BodyNormalizer::doctype(const char16_t* from)
{
    const qsizetype gt = QStringView(from, m_end).indexOf(u'>');
    const char16_t* to = gt < 0 ? m_end : from + gt;
    if (m_firstToken) {
        m_quirks = doctypeMeansQuirks(QStringView(from, to));
        m_firstToken = false;
    }
    return gt < 0 ? m_end : to + 1;
}

// The content of SCRIPT, STYLE, TEXTAREA, TITLE and the like: everything up to the end tag of
// the element that started it.
const char16_t* BodyNormalizer::rawContent(const char16_t* p)
{
    const Content content = std::exchange(m_content, Content::Data);
    const std::string_view name = element(m_rawTag).name;
    const QStringView rest(p, m_end);
    const char16_t* contentEnd = m_end;
    if (content != Content::Plaintext) {
        for (qsizetype at = rest.indexOf(u"</"); at >= 0; at = rest.indexOf(u"</", at + 1)) {
            const QStringView candidate = rest.sliced(at + 2);
            if (candidate.size() > qsizetype(name.size()) &&
                startsWithIgnoringCase(candidate, QLatin1StringView(name))) {
                const char16_t after = candidate[qsizetype(name.size())].unicode();
                if (isSpace(after) || after == u'/' || after == u'>') {
                    contentEnd = p + at;
                    break;
                }
            }
        }
    }
    if (m_rawKept) {
        if (content == Content::RcData)
            characterData(p, contentEnd);
        else
            writeVerbatim(p, contentEnd);
    }
    if (contentEnd == m_end)
        return m_end;
    TagToken token;
    const char16_t* after = readTag(contentEnd + 2, token);
    if (after && m_rawKept)
        pop();
    return after;
}

// Text with character references (the content of TEXTAREA and TITLE).
void BodyNormalizer::characterData(const char16_t* from, const char16_t* to)
{
    while (from < to) {
        const char16_t* stop = std::find(from, to, u'&');
        if (stop > from)
            text(from, stop);
        if (stop == to)
            return;
        from = characterReference(stop, to);
    }
}

// The text of the reference at `amp` (an '&' that starts none stands for itself); returns where
// the text goes on.
const char16_t* BodyNormalizer::characterReference(const char16_t* amp, const char16_t* to)
{
    const html::CharacterReference reference =
        html::decodeCharacterReference(QStringView(amp + 1, to), false);
    if (reference.length == 0) {
        text(amp, amp + 1);
        return amp + 1;
    }
    text(reference.units, reference.units + reference.unitCount);
    return amp + 1 + reference.length;
}

// ----- Tree building: start tags -------------------------------------------------------------

void BodyNormalizer::startTag(const TagToken& token)
{
    m_firstToken = false;
    if (m_phase == Phase::Frameset)
        return;
    if (m_phase == Phase::BeforeBody) {
        if (headStartTag(token))
            return;
        enterBody();
    }
    m_phase = Phase::InBody;
    for (;;) {
        const int mode = m_modeElement;
        const Tag modeTag = mode < 0 ? Tag::Html : m_stack[std::size_t(mode)].tag;
        Outcome outcome = Outcome::NotHandled;
        if (modeTag == Tag::Select)
            outcome = selectStartTag(token, mode);
        else if (has(modeTag, TableContext))
            outcome = tableStartTag(token, mode);
        if (outcome == Outcome::Reprocess)
            continue;
        if (outcome == Outcome::NotHandled)
            bodyStartTag(token);
        return;
    }
}

// Start tags before the body: head content is read and dropped; true when the tag was taken.
bool BodyNormalizer::headStartTag(const TagToken& token)
{
    const auto skipContent = [this](Tag tag, Content content) {
        m_content = content;
        m_rawTag = tag;
        m_rawKept = false;
        return true;
    };
    switch (token.tag) {
    case Tag::Html:
    case Tag::Head:
    case Tag::Base:
    case Tag::Basefont:
    case Tag::Bgsound:
    case Tag::Link:
    case Tag::Meta:
        return true;
    case Tag::Body:
        enterBody();
        return true;
    case Tag::Frameset:
        m_phase = Phase::Frameset;
        return true;
    case Tag::Title:
        return skipContent(token.tag, Content::RcData);
    case Tag::Script:
    case Tag::Style:
    case Tag::Noframes:
        return skipContent(token.tag, Content::RawText);
    case Tag::Noscript:
        if (m_afterHead && !m_inHeadNoscript)
            return false;
        m_inHeadNoscript = true;
        return true;
    default:
        m_inHeadNoscript = false;
        return false;
    }
}

BodyNormalizer::Outcome BodyNormalizer::selectStartTag(const TagToken& token, int select)
{
    switch (token.tag) {
    case Tag::Option:
        if (currentTag() == Tag::Option)
            pop();
        insert(token);
        return Outcome::Done;
    case Tag::Optgroup:
        if (currentTag() == Tag::Option)
            pop();
        if (currentTag() == Tag::Optgroup)
            pop();
        insert(token);
        return Outcome::Done;
    case Tag::Select:
        popThrough(select);
        return Outcome::Done;
    case Tag::Input:
    case Tag::Keygen:
    case Tag::Textarea:
        popThrough(select);
        return Outcome::Reprocess;
    case Tag::Script:
        insert(token);
        return Outcome::Done;
    default:
        if (breaksSelect(token.tag)) {
            if (m_openCount[std::size_t(Tag::Table)] == 0)
                return Outcome::Done;
            popThrough(select);
            return Outcome::Reprocess;
        }
        return Outcome::Done; // nothing else may stand inside a SELECT
    }
}

BodyNormalizer::Outcome BodyNormalizer::tableStartTag(const TagToken& token, int context)
{
    const Tag contextTag = m_stack[std::size_t(context)].tag;
    const Tag tag = token.tag;
    const bool cellPart = has(tag, TableStructure);
    switch (contextTag) {
    case Tag::Td:
    case Tag::Th:
    case Tag::Caption:
        if (!cellPart)
            return Outcome::NotHandled;
        popThrough(context);
        return Outcome::Reprocess;
    case Tag::Colgroup:
        if (tag == Tag::Col) {
            popAbove(context);
            writeStartTag(token);
            return Outcome::Done;
        }
        popThrough(context);
        return Outcome::Reprocess;
    case Tag::Tr:
        if (tag == Tag::Td || tag == Tag::Th) {
            popAbove(context);
            insert(token);
            return Outcome::Done;
        }
        if (cellPart || tag == Tag::Table) {
            popThrough(context);
            return Outcome::Reprocess;
        }
        break;
    case Tag::Tbody:
    case Tag::Thead:
    case Tag::Tfoot:
        if (tag == Tag::Tr) {
            popAbove(context);
            insert(token);
            return Outcome::Done;
        }
        if (tag == Tag::Td || tag == Tag::Th) {
            popAbove(context);
            if (insertImplied(Tag::Tr))
                insert(token);
            return Outcome::Done;
        }
        if (cellPart || tag == Tag::Table) {
            popThrough(context);
            return Outcome::Reprocess;
        }
        break;
    default: // TABLE
        switch (tag) {
        case Tag::Caption:
        case Tag::Colgroup:
        case Tag::Tbody:
        case Tag::Thead:
        case Tag::Tfoot:
            popAbove(context);
            insert(token);
            return Outcome::Done;
        case Tag::Col:
            popAbove(context);
            if (insertImplied(Tag::Colgroup))
                writeStartTag(token);
            return Outcome::Done;
        case Tag::Tr:
            popAbove(context);
            if (insertImplied(Tag::Tbody))
                insert(token);
            return Outcome::Done;
        case Tag::Td:
        case Tag::Th:
            popAbove(context);
            if (insertImplied(Tag::Tbody) && insertImplied(Tag::Tr))
                insert(token);
            return Outcome::Done;
        case Tag::Table:
            popThrough(context);
            return Outcome::Reprocess;
        default:
            break;
        }
    }
    // A form between rows stays empty; the inputs that follow still belong to it.
    if (tag == Tag::Form) {
        if (!m_formOpen) {
            writeStartTag(token);
            m_out.reserve(7);
            m_out.putAscii("</FORM>");
            m_formOpen = true;
        }
        return Outcome::Done;
    }
    return Outcome::NotHandled;
}

void BodyNormalizer::bodyStartTag(const TagToken& token)
{
    const Tag tag = token.tag;
    switch (tag) {
    case Tag::Html:
    case Tag::Body:
    case Tag::Head:
    case Tag::Frameset:
    case Tag::Frame:
    case Tag::Caption:
    case Tag::Col:
    case Tag::Colgroup:
    case Tag::Tbody:
    case Tag::Td:
    case Tag::Tfoot:
    case Tag::Th:
    case Tag::Thead:
    case Tag::Tr:
        return; // table parts outside a table, and the document's own tags, are dropped
    case Tag::H1:
    case Tag::H2:
    case Tag::H3:
    case Tag::H4:
    case Tag::H5:
    case Tag::H6:
        closeParagraph();
        if (has(currentTag(), Heading))
            pop();
        insert(token);
        return;
    case Tag::Pre:
    case Tag::Listing:
        closeParagraph();
        if (insert(token))
            m_skipNewline = true;
        return;
    case Tag::Form:
        if (m_formOpen)
            return;
        closeParagraph();
        m_formOpen = insert(token);
        return;
    case Tag::Li:
    case Tag::Dd:
    case Tag::Dt:
        for (int i = int(m_stack.size()) - 1; i >= 0; --i) {
            const Tag open = m_stack[std::size_t(i)].tag;
            if (tag == Tag::Li ? open == Tag::Li : (open == Tag::Dd || open == Tag::Dt)) {
                popThrough(i);
                break;
            }
            if (has(open, Special) && open != Tag::Address && open != Tag::Div && open != Tag::P)
                break;
        }
        closeParagraph();
        insert(token);
        return;
    case Tag::Plaintext:
    case Tag::Xmp:
    case Tag::Hr:
        closeParagraph();
        if (tag == Tag::Hr)
            writeStartTag(token);
        else
            insert(token);
        return;
    case Tag::Table:
        if (!m_quirks)
            closeParagraph();
        insert(token);
        return;
    case Tag::Button:
    case Tag::Nobr:
        if (const int open = findInScope(tag, Scope::Default); open >= 0)
            popThrough(open);
        insert(token);
        return;
    case Tag::A:
        // A link does not nest: an open one ends here.
        for (int i = int(m_stack.size()) - 1; i >= 0 && m_openCount[std::size_t(Tag::A)] > 0; --i) {
            const Tag open = m_stack[std::size_t(i)].tag;
            if (open == Tag::A) {
                popThrough(i);
                break;
            }
            if (has(open, ScopeBoundary))
                break;
        }
        insert(token);
        return;
    case Tag::Option:
    case Tag::Optgroup:
        if (currentTag() == Tag::Option)
            pop();
        insert(token);
        return;
    case Tag::Rb:
    case Tag::Rtc:
    case Tag::Rp:
    case Tag::Rt:
        if (m_openCount[std::size_t(Tag::Ruby)] > 0) {
            const bool keepRtc = tag == Tag::Rp || tag == Tag::Rt;
            while (currentTag() == Tag::Rb || currentTag() == Tag::Rp || currentTag() == Tag::Rt ||
                   (!keepRtc && currentTag() == Tag::Rtc))
                pop();
        }
        insert(token);
        return;
    case Tag::Image:
        writeStartTag(token, "IMG");
        return;
    default:
        if (has(tag, ClosesP))
            closeParagraph();
        if (has(tag, Void))
            writeStartTag(token);
        else
            insert(token);
        return;
    }
}

// ----- Tree building: end tags ---------------------------------------------------------------

void BodyNormalizer::endTag(const TagToken& token)
{
    m_firstToken = false;
    // Most end tags close the element opened last, in whatever context (a FORM also ends the
    // form, below).
    if (!m_stack.empty() && token.tag != Tag::Form && matches(m_stack.back(), token)) {
        m_phase = Phase::InBody;
        pop();
        return;
    }
    if (m_phase == Phase::Frameset)
        return;
    if (m_phase == Phase::BeforeBody) {
        headEndTag(token);
        return;
    }
    if (token.tag != Tag::Body && token.tag != Tag::Html)
        m_phase = Phase::InBody;
    for (;;) {
        const int mode = m_modeElement;
        if (mode >= 0 && m_stack[std::size_t(mode)].tag == Tag::Select) {
            if (selectEndTag(token, mode) == Outcome::Reprocess)
                continue;
            return;
        }
        bodyEndTag(token);
        return;
    }
}

void BodyNormalizer::headEndTag(const TagToken& token)
{
    switch (token.tag) {
    case Tag::Head:
        m_afterHead = true;
        m_inHeadNoscript = false;
        return;
    case Tag::Noscript:
        m_inHeadNoscript = false;
        return;
    case Tag::Br:
        enterBody();
        m_attributes.clear();
        writeStartTag(token);
        return;
    case Tag::Body:
    case Tag::Html:
        enterBody();
        m_phase = Phase::AfterBody;
        return;
    default:
        return;
    }
}

BodyNormalizer::Outcome BodyNormalizer::selectEndTag(const TagToken& token, int select)
{
    switch (token.tag) {
    case Tag::Option:
        if (currentTag() == Tag::Option)
            pop();
        return Outcome::Done;
    case Tag::Optgroup:
        if (currentTag() == Tag::Option && m_stack.size() >= 2 &&
            m_stack[m_stack.size() - 2].tag == Tag::Optgroup)
            pop();
        if (currentTag() == Tag::Optgroup)
            pop();
        return Outcome::Done;
    case Tag::Select:
        popThrough(select);
        return Outcome::Done;
    default:
        if (breaksSelect(token.tag) && m_openCount[std::size_t(Tag::Table)] > 0 &&
            findInScope(token.tag, Scope::Table) >= 0) {
            popThrough(select);
            return Outcome::Reprocess;
        }
        return Outcome::Done;
    }
}

void BodyNormalizer::bodyEndTag(const TagToken& token)
{
    const Tag tag = token.tag;
    switch (tag) {
    case Tag::Body:
    case Tag::Html:
        m_phase = Phase::AfterBody;
        return;
    case Tag::P:
        if (const int open = findInScope(Tag::P, Scope::Button); open >= 0) {
            popThrough(open);
        } else {
            flushText();
            m_out.reserve(7);
            m_out.putAscii("<P></P>");
        }
        return;
    case Tag::Br:
        m_attributes.clear();
        writeStartTag(token);
        return;
    case Tag::Li:
        if (const int open = findInScope(Tag::Li, Scope::ListItem); open >= 0)
            popThrough(open);
        return;
    case Tag::Form:
        m_formOpen = false;
        if (const int open = findInScope(Tag::Form, Scope::Default); open >= 0)
            popThrough(open);
        return;
    case Tag::H1:
    case Tag::H2:
    case Tag::H3:
    case Tag::H4:
    case Tag::H5:
    case Tag::H6:
        if (const int open = findHeadingInScope(); open >= 0)
            popThrough(open);
        return;
    case Tag::Table:
    case Tag::Tbody:
    case Tag::Thead:
    case Tag::Tfoot:
    case Tag::Tr:
    case Tag::Td:
    case Tag::Th:
    case Tag::Caption:
        if (const int open = findInScope(tag, Scope::Table); open >= 0)
            popThrough(open);
        return;
    case Tag::Colgroup:
        if (currentTag() == Tag::Colgroup)
            pop();
        return;
    case Tag::Col:
    case Tag::Head:
    case Tag::Frameset:
        return;
    default:
        closeElement(token);
        return;
    }
}

// An end tag closes the nearest open element of its name, with everything opened inside it;
// one that would have to reach past a block (or, for a block, past a table cell) is stray.
void BodyNormalizer::closeElement(const TagToken& token)
{
    if (m_openCount[std::size_t(token.tag)] == 0)
        return;
    const bool special = has(token.tag, Special);
    for (int i = int(m_stack.size()) - 1; i >= 0; --i) {
        const OpenElement& open = m_stack[std::size_t(i)];
        if (matches(open, token)) {
            popThrough(i);
            return;
        }
        if (open.flags & (special ? ScopeBoundary : Special))
            return;
    }
}

// ----- Tree building: text and comments ------------------------------------------------------

void BodyNormalizer::text(const char16_t* from, const char16_t* to)
{
    if (m_phase != Phase::InBody) {
        if (m_phase == Phase::Frameset)
            return;
        const char16_t* content = std::find_if_not(from, to, isSpace);
        if (m_phase == Phase::BeforeBody) {
            if (content == to)
                return; // white space around the head belongs to no body
            from = content;
            m_firstToken = false;
            enterBody();
        } else if (content != to) {
            m_phase = Phase::InBody;
        }
    }
    if (m_skipNewline && from < to) {
        m_skipNewline = false;
        if (*from == u'\r' && from + 1 < to && from[1] == u'\n')
            from += 2;
        else if (*from == u'\n' || *from == u'\r')
            ++from;
    }
    if (m_preformattedCount > 0)
        preformattedText(from, to);
    else
        collapsedText(from, to);
}

// Text outside preformatted elements: a run of white space is one space, and text that is only
// white space is dropped (flushText decides at the next tag).
void BodyNormalizer::collapsedText(const char16_t* from, const char16_t* to)
{
    constexpr qsizetype kChunk = 4096;
    bool pendingSpace = m_pendingSpace;
    bool hasContent = m_textHasContent;
    while (from < to) {
        const char16_t* stop = from + std::min<qsizetype>(to - from, kChunk);
        m_out.reserve((stop - from) * 6 + 1);
        for (; from < stop; ++from) {
            const char16_t c = *from;
            if (c <= u' ' && (isSpace(c) || c == 0)) {
                pendingSpace |= c != 0;
                continue;
            }
            if (pendingSpace) {
                m_out.put(u' ');
                pendingSpace = false;
            }
            hasContent = true;
            if (!needsTextEscape(c)) {
                m_out.put(c);
                continue;
            }
            switch (c) {
            case u'&':
                m_out.putAscii("&amp;");
                break;
            case u'<':
                m_out.putAscii("&lt;");
                break;
            case u'>':
                m_out.putAscii("&gt;");
                break;
            case u'\u00A0':
                m_out.putAscii("&nbsp;");
                break;
            default:
                m_out.put(c);
            }
        }
    }
    m_pendingSpace = pendingSpace;
    m_textHasContent = hasContent;
}

void BodyNormalizer::preformattedText(const char16_t* from, const char16_t* to)
{
    constexpr qsizetype kChunk = 4096;
    while (from < to) {
        const char16_t* stop = from + std::min<qsizetype>(to - from, kChunk);
        m_out.reserve((stop - from) * 6);
        for (; from < stop; ++from) {
            switch (const char16_t c = *from) {
            case 0:
                break;
            case u'\r':
                m_out.put(u'\n');
                if (from + 1 < to && from[1] == u'\n')
                    ++from;
                break;
            case u'&':
                m_out.putAscii("&amp;");
                break;
            case u'<':
                m_out.putAscii("&lt;");
                break;
            case u'>':
                m_out.putAscii("&gt;");
                break;
            case u'\u00A0':
                m_out.putAscii("&nbsp;");
                break;
            default:
                m_out.put(c);
            }
        }
    }
}

// Comments outside the body (in the head, after </body>) are not part of it.
void BodyNormalizer::commentToken(const char16_t* from, const char16_t* to)
{
    if (m_phase != Phase::InBody)
        return;
    flushText();
    m_out.reserve(7);
    m_out.putAscii("<!--");
    writeVerbatim(from, to);
    m_out.reserve(3);
    m_out.putAscii("-->");
}

void BodyNormalizer::enterBody()
{
    m_phase = Phase::InBody;
    m_inHeadNoscript = false;
}

void BodyNormalizer::finish()
{
    flushText();
    if (!m_stack.empty())
        popThrough(0);
}

// ----- Open elements -------------------------------------------------------------------------

// The nearest open SELECT or table element: while there is one, table and select tags follow
// their own rules.
bool BodyNormalizer::setsMode(const OpenElement& open)
{
    return open.tag == Tag::Select || (open.flags & TableContext);
}

int BodyNormalizer::findInScope(Tag tag, Scope scope) const
{
    if (m_openCount[std::size_t(tag)] == 0)
        return -1;
    for (int i = int(m_stack.size()) - 1; i >= 0; --i) {
        const Tag open = m_stack[std::size_t(i)].tag;
        if (open == tag)
            return i;
        const bool boundary =
            scope == Scope::Table
                ? open == Tag::Table
                : has(open, ScopeBoundary) || (scope == Scope::Button && open == Tag::Button) ||
                      (scope == Scope::ListItem && (open == Tag::Ol || open == Tag::Ul));
        if (boundary)
            return -1;
    }
    return -1;
}

int BodyNormalizer::findHeadingInScope() const
{
    for (int i = int(m_stack.size()) - 1; i >= 0; --i) {
        const Tag open = m_stack[std::size_t(i)].tag;
        if (has(open, Heading))
            return i;
        if (has(open, ScopeBoundary))
            return -1;
    }
    return -1;
}

// Writes the start tag and opens the element; false, writing nothing, when nesting is too deep.
bool BodyNormalizer::insert(const TagToken& token)
{
    if (m_stack.size() >= std::size_t(kMaxDepth))
        return false;
    const qsizetype nameAt = writeStartTag(token);
    push(token.tag, nameAt, qsizetype(token.name.size()));
    if (has(token.tag, RawText | RcData) || token.tag == Tag::Plaintext) {
        m_content = token.tag == Tag::Plaintext ? Content::Plaintext
                    : has(token.tag, RcData)    ? Content::RcData
                                                : Content::RawText;
        m_rawTag = token.tag;
        m_rawKept = true;
    }
    if (token.tag == Tag::Textarea)
        m_skipNewline = true;
    return true;
}

bool BodyNormalizer::insertImplied(Tag tag)
{
    if (m_stack.size() >= std::size_t(kMaxDepth))
        return false;
    flushText();
    const std::string_view name = element(tag).name;
    m_out.reserve(qsizetype(name.size()) + 2);
    m_out.put(u'<');
    const qsizetype nameAt = m_out.size();
    m_out.putUpperAscii(name);
    m_out.put(u'>');
    push(tag, nameAt, qsizetype(name.size()));
    return true;
}

void BodyNormalizer::push(Tag tag, qsizetype nameAt, qsizetype nameLength)
{
    const unsigned flags = element(tag).flags;
    m_stack.push_back({tag, flags, nameAt, nameLength});
    if (setsMode(m_stack.back()))
        m_modeElement = int(m_stack.size()) - 1;
    ++m_openCount[std::size_t(tag)];
    m_tableContextCount += (flags & TableContext) != 0;
    m_preformattedCount += (flags & Preformatted) != 0;
}

void BodyNormalizer::pop()
{
    flushText();
    const OpenElement open = m_stack.back();
    m_stack.pop_back();
    if (m_modeElement == int(m_stack.size())) {
        do
            --m_modeElement;
        while (m_modeElement >= 0 && !setsMode(m_stack[std::size_t(m_modeElement)]));
    }
    --m_openCount[std::size_t(open.tag)];
    m_tableContextCount -= (open.flags & TableContext) != 0;
    m_preformattedCount -= (open.flags & Preformatted) != 0;
    m_out.reserve(open.nameLength + 3);
    m_out.put(u'<');
    m_out.put(u'/');
    m_out.putWritten(open.nameAt, open.nameLength);
    m_out.put(u'>');
}

void BodyNormalizer::popThrough(int index)
{
    while (int(m_stack.size()) > index)
        pop();
}

void BodyNormalizer::popAbove(int index)
{
    popThrough(index + 1);
}

void BodyNormalizer::closeParagraph()
{
    if (const int open = findInScope(Tag::P, Scope::Button); open >= 0)
        popThrough(open);
}

bool BodyNormalizer::matches(const OpenElement& open, const TagToken& token) const
{
    if (open.tag != token.tag)
        return false;
    if (token.tag != Tag::Unknown)
        return true;
    const std::u16string_view name = token.name;
    const std::u16string_view written = m_out.written(open.nameAt, open.nameLength);
    return name.size() == written.size() &&
           std::equal(name.begin(), name.end(), written.begin(),
                      [](char16_t a, char16_t b) { return toAsciiUpper(a) == b; });
}

// ----- Writing -------------------------------------------------------------------------------

// Ends the current text: its pending white space is written only when the text had more.
void BodyNormalizer::endText()
{
    if (m_pendingSpace && m_textHasContent) {
        m_out.reserve(1);
        m_out.put(u' ');
    }
    m_pendingSpace = false;
    m_textHasContent = false;
    m_skipNewline = false;
}

// Writes the start tag with the current attributes; returns where its name stands.
qsizetype BodyNormalizer::writeStartTag(const TagToken& token, std::string_view name)
{
    flushText();
    m_out.reserve(qsizetype(token.name.size() + name.size()) + 2);
    m_out.put(u'<');
    const qsizetype nameAt = m_out.size();
    if (name.empty())
        m_out.putUpperAscii(token.name);
    else
        m_out.putAscii(name);
    for (const Attribute& attribute : m_attributes)
        writeAttribute(token.tag, attribute);
    m_out.put(u'>');
    return nameAt;
}

void BodyNormalizer::writeAttribute(Tag tag, const Attribute& attribute)
{
    if (!attribute.writableName)
        return;
    const std::u16string_view name = attribute.name;
    const AttributeInfo* info =
        attribute.knownName ? kAttributeIndex.find(name, attribute.nameKey) : nullptr;
    const unsigned flags = info ? info->flags : 0;
    const std::u16string_view value = attribute.value;

    m_out.reserve(qsizetype(name.size()) + qsizetype(value.size()) * 6 + 5);
    m_out.put(u' ');
    if (info && !info->spelling.empty())
        m_out.putAscii(info->spelling);
    else
        m_out.put(name);
    if (flags & Boolean)
        return;
    m_out.put(u'=');
    const bool quoted = !attribute.simpleValue || ((flags & Href) && tag == Tag::A);
    const bool lowerCase = (flags & Colour) && isHexColour(value);
    if (quoted)
        m_out.put(u'"');
    if (attribute.plainValue && !lowerCase) {
        m_out.put(value);
    } else {
        for (const char16_t c : value) {
            if (c == u'&')
                m_out.putAscii("&amp;");
            else if (c == u'"')
                m_out.putAscii("&quot;");
            else
                m_out.put(lowerCase ? toAsciiLower(c) : c);
        }
    }
    if (quoted)
        m_out.put(u'"');
    m_out.reserve(1); // room for the tag's closing '>'
}

// Raw text and comment data: as written, with line breaks as LF.
void BodyNormalizer::writeVerbatim(const char16_t* from, const char16_t* to)
{
    m_out.reserve(to - from);
    for (; from < to; ++from) {
        const char16_t c = *from;
        if (c == u'\r') {
            m_out.put(u'\n');
            if (from + 1 < to && from[1] == u'\n')
                ++from;
        } else {
            m_out.put(c ? c : u'\uFFFD');
        }
    }
}

} // namespace

QString bodyMarkup(QStringView html)
{
    return BodyNormalizer(html).run();
}

} // namespace ombra
