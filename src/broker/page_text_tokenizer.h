// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "broker/html_entities.h"
#include "broker/page_text_names.h"
#include "broker/page_text_scan.h"

#include <QStringView>

#include <algorithm>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace ombra::page_text {

// An attribute of the current tag. Its name and value point into the page where the page has
// them as they must be written, else into the tokenizer's scratch buffer.
struct Attribute {
    std::u16string_view name; // lower case
    std::u16string_view value;
    quint64 nameKey = 0;
    bool knownName = true;    // ASCII, so it may be in the attribute table
    bool writableName = true; // none of the characters no serializer could write back
    bool simpleValue = false; // a value the engine writes without quotes
    bool plainValue = true;   // nothing in it to escape
};

struct Token {
    enum class Kind : quint8 {
        StartTag,
        EndTag,
        Text,      // page text, character references decoded
        RawText,   // the content of TEXTAREA or TITLE, character references decoded
        Verbatim,  // the content of SCRIPT, STYLE and the like, as written
        RawEndTag, // the end tag of such content
        Comment,   // its text
        Doctype,   // what follows "<!DOCTYPE"
        End,
    };
    Kind kind = Kind::End;
    Tag tag = Tag::Unknown;
    std::u16string_view name;       // a tag's name in lower case
    const char16_t* from = nullptr; // the text of a text, comment or doctype token
    const char16_t* to = nullptr;
    bool plain = false; // a text in the page with nothing to escape or collapse
};

// Cuts a page into tokens by the HTML tokenizing rules. A tag cut off by the end of the page is
// dropped, and so is everything after it.
class Tokenizer final {
public:
    // How the content of the element just started is read.
    enum class Content { Data, RawText, RcData, Plaintext };

    explicit Tokenizer(QStringView html);

    // The next token, written to `token`; Kind::End at the end.
    void next(Token& token);
    // Whether markup that may be a tag comes next, a "<" outside raw text, with room to read a
    // name of up to eight units and what follows it at once.
    bool atTag() const { return m_end - m_p > 10 && *m_p == u'<' && m_pageText; }
    // Where atTag(): reads the start tag "<name>" or the end tag "</name>" of `tag`, whose name
    // has `length` units (eight at most), in any case and with nothing more in it, when it comes
    // next, and returns where its name stands; nullptr, reading nothing, when anything else
    // comes.
    const char16_t* skipTag(bool end, Tag tag, qsizetype length);
    // The attributes of the last start tag.
    std::span<const Attribute> attributes() const { return m_attributes; }
    // The content that follows the tag just read is text up to the end tag of `tag`.
    void readContentAs(Content content, Tag tag)
    {
        m_content = content;
        m_rawTag = tag;
        m_pageText = false;
    }

private:
    // The current tag's names and values where they must differ from the page (lower case,
    // decoded). They are never longer than the tag as written, so a buffer as long as the page
    // never fills up and what it holds stays where it is.
    class Scratch final {
    public:
        // Beyond what it can hold, the room for a name written eight units at once.
        static constexpr qsizetype kSlack = 16;

        explicit Scratch(qsizetype capacity)
            : m_units(new char16_t[std::size_t(capacity + kSlack)])
        {}

        void clear() { m_end = m_units.get(); }
        const char16_t* end() const { return m_end; }
        void truncate(const char16_t* end) { m_end = m_units.get() + (end - m_units.get()); }
        void put(char16_t c) { *m_end++ = c; }
        // Where the next units go, to be written there and then taken.
        char16_t* room() { return m_end; }
        std::u16string_view take(qsizetype length)
        {
            const char16_t* const start = m_end;
            m_end += length;
            return since(start);
        }
        std::u16string_view since(const char16_t* start) const
        {
            return {start, std::size_t(m_end - start)};
        }

    private:
        std::unique_ptr<char16_t[]> m_units;
        char16_t* m_end = m_units.get();
    };

    void readTag(Token::Kind kind, const char16_t* name, Token& token);
    Token otherMarkup();
    const char16_t* readTag(const char16_t* p, Token& token);
    const char16_t* readName(const char16_t* p, bool attribute, std::u16string_view& name,
                             quint64& key, bool& ascii, bool& writable,
                             scan::ShortName::After& after);
    const char16_t* readAttributeValue(const char16_t* p, Attribute& attribute);
    void appendDecoded(const char16_t* from, const char16_t* to);
    Token comment(const char16_t* from);
    Token bogusComment(const char16_t* from);
    Token doctype(const char16_t* from);
    Token rawContent();
    Token rcDataText();
    Token rawEndTag(const char16_t* at);
    Token characterReference(const char16_t* amp, const char16_t* to, Token::Kind kind);
    Token text(Token::Kind kind, const char16_t* from, const char16_t* to);

    const char16_t* m_p;
    const char16_t* const m_end;
    Content m_content = Content::Data;
    Tag m_rawTag = Tag::Unknown;
    const char16_t* m_rcDataEnd = nullptr; // while reading TEXTAREA or TITLE content
    // Neither raw content nor the text of TEXTAREA or TITLE comes next (m_content is Data and
    // m_rcDataEnd null): the one test the loop over the page's text and tags makes.
    bool m_pageText = true;
    html::CharacterReference m_reference;
    Scratch m_scratch;
    std::vector<Attribute> m_attributes;
};

// The tokens of every page, text and tags, are read here, where the tree builder's loop inlines
// them; the rarer ones are read out of line. Tags are read straight into `token`: a copy of a
// token just written field by field would wait for the fields to reach memory.
inline void Tokenizer::next(Token& token)
{
    for (;;) {
        if (m_p >= m_end) {
            token.kind = Token::Kind::End;
            return;
        }
        if (!m_pageText) {
            token = m_content != Content::Data ? rawContent() : rcDataText();
            return;
        }
        if (*m_p == u'&') {
            token = characterReference(m_p, m_end, Token::Kind::Text);
            return;
        }
        if (*m_p != u'<') {
            token.kind = Token::Kind::Text;
            token.from = m_p;
            token.to = m_p = scan::findMarkup(m_p, m_end, token.plain);
            return;
        }
        if (m_end - m_p >= 3) {
            if (isAsciiAlpha(m_p[1]))
                return readTag(Token::Kind::StartTag, m_p + 1, token);
            if (m_p[1] == u'/') {
                if (isAsciiAlpha(m_p[2]))
                    return readTag(Token::Kind::EndTag, m_p + 2, token);
                if (m_p[2] == u'>') {
                    m_p += 3; // "</>" stands for nothing
                    continue;
                }
            }
        } else if (m_end - m_p == 2 && isAsciiAlpha(m_p[1])) {
            return readTag(Token::Kind::StartTag, m_p + 1, token);
        }
        token = otherMarkup();
        return;
    }
}

inline const char16_t* Tokenizer::skipTag(bool end, Tag tag, qsizetype length)
{
    Q_ASSERT(atTag() && length <= 8);
    const char16_t* const name = m_p + 1 + end;
    if ((end && m_p[1] != u'/') || name[length] != u'>' ||
        !scan::sameName(name, kLowerNames[std::size_t(tag)].units, length))
        return nullptr;
    m_p = name + length + 1;
    m_attributes.clear();
    return name;
}

inline void Tokenizer::readTag(Token::Kind kind, const char16_t* name, Token& token)
{
    const char16_t* const after = readTag(name, token);
    m_p = after ? after : m_end;
    token.kind = after ? kind : Token::Kind::End;
}

inline Token Tokenizer::text(Token::Kind kind, const char16_t* from, const char16_t* to)
{
    m_p = to;
    Token token;
    token.kind = kind;
    token.from = from;
    token.to = to;
    return token;
}

} // namespace ombra::page_text
