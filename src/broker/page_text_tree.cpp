// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/page_text_tree.h"

#include <algorithm>
#include <array>
#include <string_view>

// Parsing follows the HTML parsing rules where they matter for real pages: optional end tags
// (P closed by a block, LI by LI, OPTION by OPTION, cells and rows by the next cell or row),
// TBODY (and a row) implied around rows and cells written straight inside TABLE, a FORM between
// rows left empty, stray end tags ignored ("</br>" is a BR and "</p>" an empty P, as the engine
// did), a table inside P only in quirks mode, head content and everything outside the body
// dropped, open elements closed at the end. Text or tags that stray into a table outside its
// cells stay where they stand (the HTML rules would move them in front of the table), so cells
// keep the page's order. The old engine knew neither SVG, MathML nor TEMPLATE: they are ordinary
// elements. Nesting deeper than kMaxDepth elements is flattened.

namespace ombra::page_text {
namespace {

// Table tags that end a SELECT standing inside a table.
constexpr bool breaksSelect(Tag tag)
{
    return tag == Tag::Caption || tag == Tag::Table || tag == Tag::Tbody || tag == Tag::Tfoot ||
           tag == Tag::Thead || tag == Tag::Tr || tag == Tag::Td || tag == Tag::Th;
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

} // namespace

TreeBuilder::TreeBuilder(QStringView html)
    : m_tokenizer(html)
    , m_writer(html)
{}

QString TreeBuilder::run()
{
    Token token;
    for (;;) {
        if (!m_stack.empty() && straightTableTag())
            continue;
        m_tokenizer.next(token);
        switch (token.kind) {
        case Token::Kind::StartTag:
            if (!straightStartTag(token))
                startTag(token);
            break;
        case Token::Kind::EndTag:
            endTag(token);
            break;
        case Token::Kind::Text:
            text(token.from, token.to, token.plain);
            break;
        case Token::Kind::RawText:
            if (m_rawKept)
                text(token.from, token.to);
            break;
        case Token::Kind::Verbatim:
            if (m_rawKept)
                m_writer.verbatim(token.from, token.to);
            break;
        case Token::Kind::RawEndTag:
            if (m_rawKept)
                pop();
            break;
        case Token::Kind::Comment:
            comment(token.from, token.to);
            break;
        case Token::Kind::Doctype:
            doctype(token.from, token.to);
            break;
        case Token::Kind::End:
            finish();
            return m_writer.take();
        }
    }
}

// ----- Tree building: start tags -------------------------------------------------------------

// The elements that make most of a page's tags and that the body takes as they come.
constexpr bool takenAsTheyCome(Tag tag)
{
    switch (tag) {
    case Tag::Unknown:
    case Tag::B:
    case Tag::Big:
    case Tag::Br:
    case Tag::Center:
    case Tag::Div:
    case Tag::Em:
    case Tag::Font:
    case Tag::I:
    case Tag::Img:
    case Tag::Input:
    case Tag::P:
    case Tag::S:
    case Tag::Small:
    case Tag::Strike:
    case Tag::Strong:
    case Tag::Tt:
    case Tag::U:
        return true;
    default:
        return false;
    }
}

// Most end tags close the element opened last, and most rows and cells stand bare in their
// section and row: such tags are read and written straight out, without a token.
inline bool TreeBuilder::straightTableTag()
{
    if (!m_tokenizer.atTag())
        return false;
    const Tag open = m_stack.back().tag;
    if (open != Tag::Unknown && open != Tag::Form && m_stack.back().nameLength <= 8 &&
        m_tokenizer.skipTag(true, open, m_stack.back().nameLength)) {
        m_firstToken = false;
        m_phase = Phase::InBody;
        pop();
        return true;
    }
    const Tag child = open == Tag::Tr ? Tag::Td
                      : open == Tag::Tbody || open == Tag::Thead || open == Tag::Tfoot
                          ? Tag::Tr
                          : Tag::Unknown;
    if (child == Tag::Unknown)
        return false;
    constexpr qsizetype kNameLength = 2; // "tr", "td"
    const char16_t* const written = m_tokenizer.skipTag(false, child, kNameLength);
    if (!written)
        return false;
    m_firstToken = false;
    m_phase = Phase::InBody;
    Token token;
    token.kind = Token::Kind::StartTag;
    token.tag = child;
    token.name = {written, std::size_t(kNameLength)};
    insert(token);
    return true;
}

// The common start tags where no table or select rule can apply, written straight out: a cell
// in its row, a row in its table section, a link where none is open, and the elements the body
// takes as they come, outside a SELECT and a COLGROUP. False for every other tag, which the
// rules below take.
inline bool TreeBuilder::straightStartTag(const Token& token)
{
    if (m_phase != Phase::InBody)
        return false;
    const Tag tag = token.tag;
    const Tag current = currentTag();
    if (tag == Tag::Td || tag == Tag::Th) {
        if (current != Tag::Tr)
            return false;
    } else if (tag == Tag::Tr) {
        if (current != Tag::Tbody && current != Tag::Thead && current != Tag::Tfoot)
            return false;
    } else {
        if (!takenAsTheyCome(tag) && (tag != Tag::A || m_openCount[std::size_t(Tag::A)] > 0))
            return false;
        const Tag modeTag = m_modeElement < 0 ? Tag::Html : m_stack[std::size_t(m_modeElement)].tag;
        if (modeTag == Tag::Select || modeTag == Tag::Colgroup)
            return false;
        if (has(tag, ClosesP))
            closeParagraph();
    }
    m_firstToken = false;
    if (has(tag, Void))
        writeStartTag(token);
    else
        insert(token);
    return true;
}

void TreeBuilder::startTag(const Token& token)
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
bool TreeBuilder::headStartTag(const Token& token)
{
    const auto skipContent = [this](Tag tag, Tokenizer::Content content) {
        m_tokenizer.readContentAs(content, tag);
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
        return skipContent(token.tag, Tokenizer::Content::RcData);
    case Tag::Script:
    case Tag::Style:
    case Tag::Noframes:
        return skipContent(token.tag, Tokenizer::Content::RawText);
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

TreeBuilder::Outcome TreeBuilder::selectStartTag(const Token& token, int select)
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

TreeBuilder::Outcome TreeBuilder::tableStartTag(const Token& token, int context)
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
            m_writer.markup("</FORM>");
            m_formOpen = true;
        }
        return Outcome::Done;
    }
    return Outcome::NotHandled;
}

void TreeBuilder::bodyStartTag(const Token& token)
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
            m_writer.skipLeadingNewline();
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

void TreeBuilder::endTag(const Token& token)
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

void TreeBuilder::headEndTag(const Token& token)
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
        m_writer.startTag(token.tag, token.name, {});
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

TreeBuilder::Outcome TreeBuilder::selectEndTag(const Token& token, int select)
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

void TreeBuilder::bodyEndTag(const Token& token)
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
            m_writer.markup("<P></P>");
        }
        return;
    case Tag::Br:
        m_writer.startTag(token.tag, token.name, {});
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
void TreeBuilder::closeElement(const Token& token)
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

// Inlined into the loop: every text of the page comes through here.
Q_ALWAYS_INLINE void TreeBuilder::text(const char16_t* from, const char16_t* to, bool plain)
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
    m_writer.text(from, to, m_preformattedCount > 0, plain);
}

// Comments outside the body (in the head, after </body>) are not part of it.
void TreeBuilder::comment(const char16_t* from, const char16_t* to)
{
    if (m_phase == Phase::InBody)
        m_writer.comment(from, to);
}

void TreeBuilder::doctype(const char16_t* from, const char16_t* to)
{
    if (m_firstToken) {
        m_quirks = doctypeMeansQuirks(QStringView(from, to));
        m_firstToken = false;
    }
}

void TreeBuilder::enterBody()
{
    m_phase = Phase::InBody;
    m_inHeadNoscript = false;
}

void TreeBuilder::finish()
{
    m_writer.flushText();
    if (!m_stack.empty())
        popThrough(0);
}

// ----- Open elements -------------------------------------------------------------------------

int TreeBuilder::findInScope(Tag tag, Scope scope) const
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

int TreeBuilder::findHeadingInScope() const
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

// Every element goes through insert, push and pop, and every start tag through writeStartTag:
// they are inlined into the rules, which saves a call and its saved registers on each tag.

// Writes the start tag and opens the element; false, writing nothing, when nesting is too deep.
Q_ALWAYS_INLINE bool TreeBuilder::insert(const Token& token)
{
    if (m_stack.size() >= std::size_t(kMaxDepth))
        return false;
    const qsizetype nameAt = writeStartTag(token);
    push(token.tag, nameAt, qsizetype(token.name.size()));
    if (has(token.tag, RawText | RcData) || token.tag == Tag::Plaintext) {
        m_tokenizer.readContentAs(token.tag == Tag::Plaintext ? Tokenizer::Content::Plaintext
                                  : has(token.tag, RcData)    ? Tokenizer::Content::RcData
                                                              : Tokenizer::Content::RawText,
                                  token.tag);
        m_rawKept = true;
    }
    if (token.tag == Tag::Textarea)
        m_writer.skipLeadingNewline();
    return true;
}

bool TreeBuilder::insertImplied(Tag tag)
{
    if (m_stack.size() >= std::size_t(kMaxDepth))
        return false;
    const qsizetype nameAt = m_writer.impliedStartTag(tag);
    push(tag, nameAt, qsizetype(element(tag).name.size()));
    return true;
}

Q_ALWAYS_INLINE void TreeBuilder::push(Tag tag, qsizetype nameAt, qsizetype nameLength)
{
    const unsigned flags = element(tag).flags;
    m_stack.push_back({tag, flags, nameAt, nameLength});
    if (setsMode(m_stack.back()))
        m_modeElement = int(m_stack.size()) - 1;
    ++m_openCount[std::size_t(tag)];
    m_preformattedCount += (flags & Preformatted) != 0;
}

Q_ALWAYS_INLINE void TreeBuilder::pop()
{
    const OpenElement open = m_stack.back();
    m_stack.pop_back();
    if (m_modeElement == int(m_stack.size())) {
        do
            --m_modeElement;
        while (m_modeElement >= 0 && !setsMode(m_stack[std::size_t(m_modeElement)]));
    }
    --m_openCount[std::size_t(open.tag)];
    m_preformattedCount -= (open.flags & Preformatted) != 0;
    m_writer.endTag(open.tag, open.nameAt, open.nameLength);
}

void TreeBuilder::popThrough(int index)
{
    while (int(m_stack.size()) > index)
        pop();
}

void TreeBuilder::popAbove(int index)
{
    popThrough(index + 1);
}

void TreeBuilder::closeParagraph()
{
    if (const int open = findInScope(Tag::P, Scope::Button); open >= 0)
        popThrough(open);
}

bool TreeBuilder::matches(const OpenElement& open, const Token& token) const
{
    if (open.tag != token.tag)
        return false;
    if (token.tag != Tag::Unknown)
        return true;
    const std::u16string_view name = token.name;
    const std::u16string_view written = m_writer.written(open.nameAt, open.nameLength);
    return name.size() == written.size() &&
           std::equal(name.begin(), name.end(), written.begin(),
                      [](char16_t a, char16_t b) { return toAsciiUpper(a) == b; });
}

// Writes the start tag with the current attributes; returns where its name stands.
Q_ALWAYS_INLINE qsizetype TreeBuilder::writeStartTag(const Token& token, std::string_view spelling)
{
    return m_writer.startTag(token.tag, token.name, m_tokenizer.attributes(), spelling);
}

} // namespace ombra::page_text
