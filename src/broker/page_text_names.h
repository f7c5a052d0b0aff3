// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

// The element names of the body markup and what each element is to the tree rules, the
// character classes the tokenizer and the writer share, and the index that finds a name's
// table entry.

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace ombra::page_text {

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

inline constexpr unsigned kBlock = Special | ClosesP;
inline constexpr unsigned kVoid = Void | Special;
inline constexpr unsigned kTablePart = Special | TableContext | TableStructure;

// Indexed by Tag.
inline constexpr std::array<ElementInfo, std::size_t(Tag::Count)> kElements{{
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

// The element names in lower case or in capitals, eight units each (longer names are cut: they
// are read and written otherwise), to be compared or copied eight units at once.
struct NameUnits {
    char16_t units[8];
};

template <bool capitals> constexpr std::array<NameUnits, std::size_t(Tag::Count)> elementNames()
{
    std::array<NameUnits, std::size_t(Tag::Count)> names{};
    for (std::size_t tag = 0; tag < names.size(); ++tag) {
        const std::string_view name = kElements[tag].name;
        for (std::size_t i = 0; i < name.size() && i < 8; ++i)
            names[tag].units[i] = char16_t(capitals && name[i] >= 'a' ? name[i] - 32 : name[i]);
    }
    return names;
}

inline constexpr std::array<NameUnits, std::size_t(Tag::Count)> kLowerNames = elementNames<false>();
inline constexpr std::array<NameUnits, std::size_t(Tag::Count)> kUpperNames = elementNames<true>();

// Names are looked up by a key that packs their first eight characters, a byte each (the first
// in the lowest byte): exact for ASCII names of up to eight characters; longer ones are compared
// in full.
inline constexpr std::size_t kKeyLength = 8;

constexpr quint64 addToKey(quint64 key, std::size_t index, char16_t c)
{
    return index < kKeyLength ? key | (quint64(c & 0xFF) << (8 * index)) : key;
}

// A perfect hash: `Multiplier` gives every name of the table a slot of its own (the index does
// not compile otherwise), so that a lookup reads one slot and makes no probe.
template <typename Entry, std::size_t N, std::size_t SlotBits, quint64 Multiplier>
class NameIndex final {
    static constexpr std::size_t kSlots = std::size_t(1) << SlotBits;
    static_assert(N <= 256 && N < kSlots);

public:
    constexpr explicit NameIndex(const std::array<Entry, N>& entries)
        : m_entries(entries.data())
    {
        for (std::size_t i = 0; i < N; ++i) {
            const std::string_view name = entries[i].name;
            if (name.empty())
                continue;
            quint64 key = 0;
            for (std::size_t c = 0; c < name.size(); ++c)
                key = addToKey(key, c, char16_t(name[c]));
            Slot& slot = m_slots[slotOf(key, name.size())];
            if (slot.length != 0)
                throw "two names share a slot: choose another multiplier";
            slot = {key, quint8(name.size()), quint8(i)};
        }
    }

    // The index of the entry named `name` (lower case, ASCII) with that key, or -1.
    int indexOf(std::u16string_view name, quint64 key) const
    {
        const Slot& slot = m_slots[slotOf(key, name.size())];
        // A free slot's length, 0, is no name's.
        if (slot.key != key || slot.length != name.size())
            return -1;
        if (name.size() > kKeyLength) {
            const std::string_view full = m_entries[slot.entry].name;
            if (!std::equal(full.begin(), full.end(), name.begin(),
                            [](char a, char16_t b) { return char16_t(a) == b; }))
                return -1;
        }
        return slot.entry;
    }

    // The entry named `name` with that key, or nullptr.
    const Entry* find(std::u16string_view name, quint64 key) const
    {
        const int index = indexOf(name, key);
        return index < 0 ? nullptr : &m_entries[index];
    }

private:
    // Sixteen bytes: a slot is one aligned read.
    struct Slot {
        quint64 key = 0;
        quint8 length = 0;
        quint8 entry = 0;
    };

    // Names longer than the key share their key with others: their length tells them apart.
    static constexpr std::size_t slotOf(quint64 key, std::size_t length)
    {
        return std::size_t(((key ^ (quint64(length) << 56)) * Multiplier) >> (64 - SlotBits));
    }

    const Entry* m_entries;
    std::array<Slot, kSlots> m_slots{};
};

// ---------------------------------------------------------------------------------------------
// Characters

constexpr bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\n' || c == u'\t' || c == u'\r' || c == u'\f';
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

} // namespace ombra::page_text
