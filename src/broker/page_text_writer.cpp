// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/page_text_writer.h"

#include "broker/page_text_scan.h"

#include <algorithm>
#include <array>

namespace ombra::page_text {
namespace {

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

constexpr NameIndex<AttributeInfo, kAttributes.size(), 6, 0x2d75d0c009289759> kAttributeIndex{
    kAttributes};

// "&", "<", ">" and U+00A0, which text writes as references.
constexpr bool needsTextEscape(char16_t c)
{
    return c > u'>' ? c == u'\u00A0' : (c == u'&' || c == u'<' || c == u'>');
}

bool isHexColour(std::u16string_view value)
{
    return value.size() == 7 && value[0] == u'#' &&
           std::all_of(value.begin() + 1, value.end(), [](char16_t c) {
               return (c >= u'0' && c <= u'9') ||
                      (toAsciiLower(c) >= u'a' && toAsciiLower(c) <= u'f');
           });
}

} // namespace

void MarkupBuffer::grow(qsizetype extra)
{
    m_capacity = std::max(m_capacity * 2, m_size + extra);
    m_text.resize(m_capacity);
    m_data = reinterpret_cast<char16_t*>(m_text.data());
}

MarkupWriter::MarkupWriter(QStringView page)
    : m_out(page.size() + page.size() / 8 + 64)
    , m_pageBegin(page.utf16())
    , m_pageEnd(page.utf16() + page.size())
{}

void MarkupWriter::comment(const char16_t* from, const char16_t* to)
{
    flushText();
    m_out.reserve(7);
    m_out.putAscii("<!--");
    verbatim(from, to);
    m_out.reserve(3);
    m_out.putAscii("-->");
}

void MarkupWriter::endText()
{
    if (m_pendingSpace && m_textHasContent) {
        m_out.reserve(1);
        m_out.put(u' ');
    }
    m_pendingSpace = false;
    m_textHasContent = false;
    m_skipNewline = false;
}

// Names and values are a few units long: one in the page, which goes on past it, is copied eight
// units at once. Callers reserve eight units more than they put.
inline void MarkupWriter::putShort(std::u16string_view text)
{
#if defined(__SSE2__)
    if (text.size() <= 8 && inPage(text.data()) && m_pageEnd - text.data() >= 8) {
        scan::store(m_out.room(), scan::load(text.data()));
        m_out.advance(qsizetype(text.size()));
        return;
    }
#endif
    m_out.put(text);
}

void MarkupWriter::writeAttribute(Tag tag, const Attribute& attribute)
{
    if (!attribute.writableName)
        return;
    const std::u16string_view name = attribute.name;
    const AttributeInfo* info =
        attribute.knownName ? kAttributeIndex.find(name, attribute.nameKey) : nullptr;
    const unsigned flags = info ? info->flags : 0;
    const std::u16string_view value = attribute.value;

    m_out.reserve(qsizetype(name.size()) + qsizetype(value.size()) * 6 + 5 + 8);
    m_out.put(u' ');
    if (info && !info->spelling.empty())
        m_out.putAscii(info->spelling);
    else
        putShort(name);
    if (flags & Boolean)
        return;
    m_out.put(u'=');
    const bool quoted = !attribute.simpleValue || ((flags & Href) && tag == Tag::A);
    const bool lowerCase = (flags & Colour) && isHexColour(value);
    if (quoted)
        m_out.put(u'"');
    if (attribute.plainValue && !lowerCase) {
        putShort(value);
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

// A character of text, escaped as the old engine wrote text.
void MarkupWriter::putTextCharacter(char16_t c)
{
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

// Text outside preformatted elements: a run of white space is one space, and text that is only
// white space is dropped (flushText decides at the next tag).
void MarkupWriter::collapsedText(const char16_t* from, const char16_t* to)
{
    constexpr qsizetype kChunk = 4096;
    bool pendingSpace = m_pendingSpace;
    bool hasContent = m_textHasContent;
#if defined(__SSE2__)
    // Text in the page may be read eight units at a time past its end: the page goes on. A cell's
    // text is most often shorter than that.
    const char16_t* const readable = inPage(from) ? m_pageEnd : to;
#endif
    while (from < to) {
        const char16_t* stop = from + std::min<qsizetype>(to - from, kChunk);
        m_out.reserve((stop - from) * 6 + 8);
        for (; from < stop; ++from) {
#if defined(__SSE2__)
            // A run of characters written as they are goes eight at a time.
            if (readable - from >= 8) {
                const __m128i units = scan::load(from);
                if (const int plain =
                        int(std::min<qsizetype>(scan::plainTextUnits(units), stop - from));
                    plain > 0) {
                    if (pendingSpace) {
                        m_out.put(u' ');
                        pendingSpace = false;
                    }
                    scan::store(m_out.room(), units);
                    m_out.advance(plain);
                    from += plain - 1;
                    hasContent = true;
                    continue;
                }
            }
#endif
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
            putTextCharacter(c);
        }
    }
    m_pendingSpace = pendingSpace;
    m_textHasContent = hasContent;
}

void MarkupWriter::preformattedText(const char16_t* from, const char16_t* to)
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
            default:
                putTextCharacter(c);
            }
        }
    }
}

// Raw text and comment data: as written, with line breaks as LF.
void MarkupWriter::verbatim(const char16_t* from, const char16_t* to)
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

} // namespace ombra::page_text
