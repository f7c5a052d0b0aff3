// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "broker/page_text_names.h"
#include "broker/page_text_scan.h"
#include "broker/page_text_tokenizer.h"

#include <QString>

#include <array>
#include <cstring>
#include <functional>
#include <span>
#include <string_view>

namespace ombra::page_text {

// Appends UTF-16 to a QString through a raw pointer; callers reserve before they put.
class MarkupBuffer final {
public:
    explicit MarkupBuffer(qsizetype capacity)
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

    // Appends a known element's name in capitals, with one copy of eight units; callers
    // reserve eight.
    void putElementName(Tag tag, qsizetype length)
    {
        std::memcpy(m_data + m_size, kUpperNames[std::size_t(tag)].units, sizeof(NameUnits));
        m_size += length;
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

    // Where the next units go, to be written there and then kept with advance().
    char16_t* room() { return m_data + m_size; }
    void advance(qsizetype length) { m_size += length; }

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

    void grow(qsizetype extra);

    QString m_text;
    char16_t* m_data;
    qsizetype m_size = 0;
    qsizetype m_capacity;
};

// Writes the body markup as the old engine did: tag names in capitals, attributes in its
// spellings and quoting, text escaped and its white space collapsed. The tree rules decide
// what is written where.
class MarkupWriter final {
public:
    // `page` is the page the text comes from (most of it: some, such as a decoded character
    // reference, lies elsewhere).
    explicit MarkupWriter(QStringView page);

    // Writes a start tag; returns where its name stands, for the end tag. `spelling` replaces
    // the name as written.
    qsizetype startTag(Tag tag, std::u16string_view name, std::span<const Attribute> attributes,
                       std::string_view spelling = {});
    qsizetype impliedStartTag(Tag tag);
    void endTag(Tag tag, qsizetype nameAt, qsizetype nameLength);
    // Markup of its own, such as an empty element.
    void markup(std::string_view ascii);
    // `plain`: text in the page, with eight units readable from each eighth unit, that has
    // nothing to escape or collapse.
    void text(const char16_t* from, const char16_t* to, bool preformatted, bool plain = false);
    // Raw text: as written, with line breaks as LF.
    void verbatim(const char16_t* from, const char16_t* to);
    void comment(const char16_t* from, const char16_t* to);
    // A line break that starts the text to come is dropped (after PRE, LISTING and TEXTAREA).
    void skipLeadingNewline() { m_skipNewline = true; }
    // Ends the current text: its pending white space is written only when the text had more.
    void flushText()
    {
        if (m_pendingSpace || m_textHasContent || m_skipNewline)
            endText();
    }

    std::u16string_view written(qsizetype from, qsizetype length) const
    {
        return m_out.written(from, length);
    }
    QString take() { return m_out.take(); }

private:
    static constexpr qsizetype roundedUp(qsizetype length) { return (length + 7) & ~qsizetype(7); }
    bool inPage(const char16_t* at) const
    {
        return std::less_equal<>()(m_pageBegin, at) && std::less<>()(at, m_pageEnd);
    }
    void endText();
    void putShort(std::u16string_view text);
    void writeAttribute(Tag tag, const Attribute& attribute);
    void putTextCharacter(char16_t c);
    void collapsedText(const char16_t* from, const char16_t* to);
    void preformattedText(const char16_t* from, const char16_t* to);

    MarkupBuffer m_out;
    const char16_t* const m_pageBegin;
    const char16_t* const m_pageEnd;
    bool m_pendingSpace = false;
    bool m_textHasContent = false;
    bool m_skipNewline = false;
};

// Every tag and text of a page is written through these: inline in the tree builder.

inline qsizetype MarkupWriter::startTag(Tag tag, std::u16string_view name,
                                        std::span<const Attribute> attributes,
                                        std::string_view spelling)
{
    flushText();
    m_out.reserve(qsizetype(name.size() + spelling.size()) + 2 + 8);
    // A known element's bare tag, such as a row's or a cell's, is written at once.
    if (attributes.empty() && spelling.empty() && tag != Tag::Unknown && name.size() <= 8) {
        char16_t* const out = m_out.room();
        out[0] = u'<';
        std::memcpy(out + 1, kUpperNames[std::size_t(tag)].units, sizeof(NameUnits));
        out[1 + name.size()] = u'>';
        const qsizetype nameAt = m_out.size() + 1;
        m_out.advance(qsizetype(name.size()) + 2);
        return nameAt;
    }
    m_out.put(u'<');
    const qsizetype nameAt = m_out.size();
    if (!spelling.empty())
        m_out.putAscii(spelling);
    else if (tag != Tag::Unknown && name.size() <= 8)
        m_out.putElementName(tag, qsizetype(name.size()));
    else
        m_out.putUpperAscii(name);
    for (const Attribute& attribute : attributes)
        writeAttribute(tag, attribute);
    m_out.put(u'>');
    return nameAt;
}

inline qsizetype MarkupWriter::impliedStartTag(Tag tag)
{
    flushText();
    const std::string_view name = element(tag).name;
    m_out.reserve(qsizetype(name.size()) + 2);
    m_out.put(u'<');
    const qsizetype nameAt = m_out.size();
    m_out.putUpperAscii(name);
    m_out.put(u'>');
    return nameAt;
}

inline void MarkupWriter::endTag(Tag tag, qsizetype nameAt, qsizetype nameLength)
{
    flushText();
    m_out.reserve(nameLength + 3 + 8);
    // A known element's name was written as its table has it: the end tag is written at once.
    if (tag != Tag::Unknown && nameLength <= 8) {
        char16_t* const out = m_out.room();
        out[0] = u'<';
        out[1] = u'/';
        std::memcpy(out + 2, kUpperNames[std::size_t(tag)].units, sizeof(NameUnits));
        out[2 + nameLength] = u'>';
        m_out.advance(nameLength + 3);
        return;
    }
    m_out.put(u'<');
    m_out.put(u'/');
    m_out.putWritten(nameAt, nameLength);
    m_out.put(u'>');
}

inline void MarkupWriter::markup(std::string_view ascii)
{
    flushText();
    m_out.reserve(qsizetype(ascii.size()));
    m_out.putAscii(ascii);
}

inline void MarkupWriter::text(const char16_t* from, const char16_t* to, bool preformatted,
                               bool plain)
{
#if defined(__SSE2__)
    // Most text is a cell's few characters with nothing to collapse or escape, which the
    // tokenizer read eight units at a time: written at once, eight units at a time.
    const qsizetype length = to - from;
    if (plain && !preformatted && !m_skipNewline) {
        m_out.reserve(1 + roundedUp(length));
        if (m_pendingSpace) {
            m_out.put(u' ');
            m_pendingSpace = false;
        }
        char16_t* const out = m_out.room();
        scan::store(out, scan::load(from));
        for (qsizetype i = 8; i < length; i += 8)
            scan::store(out + i, scan::load(from + i));
        m_out.advance(length);
        m_textHasContent = true;
        return;
    }
    // White space alone, such as a line break between two rows: one space, if any text
    // follows.
    if (length > 0 && length <= 8 && !preformatted && !m_skipNewline && inPage(from) &&
        m_pageEnd - from >= 8 && scan::spaceUnits(scan::load(from)) >= length) {
        m_pendingSpace = true;
        return;
    }
#else
    Q_UNUSED(plain); // never set: the tokenizer reads text one unit at a time
#endif
    if (m_skipNewline && from < to) {
        m_skipNewline = false;
        if (*from == u'\r' && from + 1 < to && from[1] == u'\n')
            from += 2;
        else if (*from == u'\n' || *from == u'\r')
            ++from;
    }
    if (preformatted)
        preformattedText(from, to);
    else
        collapsedText(from, to);
}

} // namespace ombra::page_text
