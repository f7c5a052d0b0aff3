// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/page_text_tokenizer.h"

#include "broker/page_text_scan.h"

#include <QString>

#include <algorithm>
#include <array>

namespace ombra::page_text {
namespace {

constexpr int kMaxAttributes = 64;

constexpr NameIndex<ElementInfo, kElements.size(), 9, 0x2c6d7ec3298072f3> kElementIndex{kElements};

using scan::NeedsDecoding;
using scan::NeedsEscape;
using scan::NeedsQuotes;

// The classes of the ASCII characters of an attribute value.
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

bool startsWithIgnoringCase(QStringView text, QLatin1StringView prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace

Tokenizer::Tokenizer(QStringView html)
    : m_p(html.utf16())
    , m_end(html.utf16() + html.size())
    , m_scratch(html.size())
{
    m_attributes.reserve(16);
}

// Markup other than a start or end tag: a "<" that starts none, a comment, a doctype.
Token Tokenizer::otherMarkup()
{
    const char16_t* const p = m_p;
    const char16_t* q = p + 1;
    if (q == m_end)
        return text(Token::Kind::Text, p, q);
    if (*q == u'/') {
        const char16_t* r = q + 1;
        if (r == m_end)
            return text(Token::Kind::Text, p, r);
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
    return text(Token::Kind::Text, p, q);
}

// Reads a tag from its name (p) to its '>'; nullptr when the input ends inside it, which drops
// the tag.
const char16_t* Tokenizer::readTag(const char16_t* p, Token& token)
{
    m_scratch.clear();
    m_attributes.clear();
    quint64 key = 0;
    bool ascii = true;
    bool writable = true;
    scan::ShortName::After after;
    p = readName(p, false, token.name, key, ascii, writable, after);
    // The elements are indexed by their tag.
    const int index = ascii ? kElementIndex.indexOf(token.name, key) : -1;
    token.tag = index < 0 ? Tag::Unknown : Tag(index);
    if (after == scan::ShortName::After::Close)
        return p + 1;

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
                     attribute.writableName, after);
        if (after != scan::ShortName::After::Equals) {
            while (p < m_end && isSpace(*p))
                ++p;
        }
        if (p < m_end && *p == u'=') {
            p = readAttributeValue(p + 1, attribute);
            if (!p)
                return nullptr;
        }

        // The first of two attributes of one name counts; an absurd number of them is cut short.
        const bool keep =
            m_attributes.size() <= std::size_t(kMaxAttributes) &&
            std::none_of(m_attributes.begin(), m_attributes.end() - 1, [&](const Attribute& other) {
                return other.nameKey == attribute.nameKey && other.name == attribute.name;
            });
        if (!keep) {
            m_scratch.truncate(scratchAt);
            m_attributes.pop_back();
        }
    }
}

// Reads a tag or attribute name from p (which holds its first character) in lower case; returns
// where it ends. A name already in lower case stays where it is written.
Q_ALWAYS_INLINE const char16_t* Tokenizer::readName(const char16_t* p, bool attribute,
                                                    std::u16string_view& name, quint64& key,
                                                    bool& ascii, bool& writable,
                                                    scan::ShortName::After& after)
{
    const unsigned stop = attribute ? EndsName | EndsValue : EndsName;
    // Nearly every name is a few ASCII letters and digits: read at once, with what follows.
    using After = scan::ShortName::After;
    if (scan::ShortName read; scan::readShortName(p, m_end, m_scratch.room(), read) &&
                              (read.after == After::Blank || read.after == After::Close ||
                               (attribute && read.after == After::Equals))) {
        after = read.after;
        key = read.key;
        ascii = true;
        writable = true;
        name = read.uppercase ? m_scratch.take(read.length)
                              : std::u16string_view(p, std::size_t(read.length));
        return p + read.length;
    }

    after = After::Other;
    const char16_t* const start = p;
    const char16_t* const end = m_end;
    quint64 k = 0;
    unsigned seen = 0;
    for (NameCharacter c = nameCharacter(*p);;) { // the first character never ends the name
        seen |= c.classes;
        k = addToKey(k, std::size_t(p - start), c.lowered);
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

// Inlined into readTag, which reads every attribute.
Q_ALWAYS_INLINE const char16_t* Tokenizer::readAttributeValue(const char16_t* p,
                                                              Attribute& attribute)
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
        end = scan::readQuotedValue(end, m_end, quote, classes);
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
void Tokenizer::appendDecoded(const char16_t* from, const char16_t* to)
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
Token Tokenizer::comment(const char16_t* from)
{
    const QStringView rest(from, m_end);
    for (const char16_t* empty : {u">", u"->"}) {
        if (rest.startsWith(QStringView(empty))) {
            Token token = text(Token::Kind::Comment, from, from);
            m_p = from + QStringView(empty).size();
            return token;
        }
    }
    for (qsizetype dashes = rest.indexOf(u"--"); dashes >= 0;
         dashes = rest.indexOf(u"--", dashes + 1)) {
        const QStringView tail = rest.sliced(dashes + 2);
        const qsizetype endLength = tail.startsWith(u'>') ? 3 : tail.startsWith(u"!>") ? 4 : 0;
        if (endLength > 0) {
            Token token = text(Token::Kind::Comment, from, from + dashes);
            m_p = from + dashes + endLength;
            return token;
        }
    }
    QStringView data = rest;
    for (const char16_t* cut : {u"--!", u"--", u"-"}) {
        if (data.endsWith(QStringView(cut))) {
            data.chop(QStringView(cut).size());
            break;
        }
    }
    Token token = text(Token::Kind::Comment, from, from + data.size());
    m_p = m_end;
    return token;
}

// "<!x>", "<?x>" and "</1>" are comments up to the first '>'.
Token Tokenizer::bogusComment(const char16_t* from)
{
    const qsizetype gt = QStringView(from, m_end).indexOf(u'>');
    Token token = text(Token::Kind::Comment, from, gt < 0 ? m_end : from + gt);
    m_p = gt < 0 ? m_end : from + gt + 1;
    return token;
}

Token Tokenizer::doctype(const char16_t* from)
{
    const qsizetype gt = QStringView(from, m_end).indexOf(u'>');
    Token token = text(Token::Kind::Doctype, from, gt < 0 ? m_end : from + gt);
    m_p = gt < 0 ? m_end : from + gt + 1;
    return token;
}

// The content of SCRIPT, STYLE, TEXTAREA, TITLE and the like: everything up to the end tag of
// the element that started it.
Token Tokenizer::rawContent()
{
    const Content content = std::exchange(m_content, Content::Data);
    const std::string_view name = element(m_rawTag).name;
    const char16_t* const p = m_p;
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
    if (content == Content::RcData) {
        m_rcDataEnd = contentEnd;
        return rcDataText();
    }
    Token token = text(Token::Kind::Verbatim, p, contentEnd);
    if (contentEnd < m_end)
        m_rcDataEnd = contentEnd; // its end tag comes next
    m_pageText = !m_rcDataEnd;
    return token;
}

// Text with character references (the content of TEXTAREA and TITLE), then its end tag.
Token Tokenizer::rcDataText()
{
    const char16_t* const to = m_rcDataEnd;
    if (m_p == to) {
        m_rcDataEnd = nullptr;
        m_pageText = true;
        return rawEndTag(to);
    }
    if (*m_p == u'&')
        return characterReference(m_p, to, Token::Kind::RawText);
    return text(Token::Kind::RawText, m_p, std::find(m_p, to, u'&'));
}

Token Tokenizer::rawEndTag(const char16_t* at)
{
    if (at == m_end) {
        m_p = m_end;
        return {};
    }
    Token token;
    readTag(Token::Kind::RawEndTag, at + 2, token);
    return token;
}

// The text of the reference at `amp` (an '&' that starts none stands for itself).
Token Tokenizer::characterReference(const char16_t* amp, const char16_t* to, Token::Kind kind)
{
    m_reference = html::decodeCharacterReference(QStringView(amp + 1, to), false);
    if (m_reference.length == 0)
        return text(kind, amp, amp + 1);
    Token token = text(kind, m_reference.units, m_reference.units + m_reference.unitCount);
    m_p = amp + 1 + m_reference.length;
    return token;
}

} // namespace ombra::page_text
