// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

// Checks on the body serialization, shared by the tests and the fuzzers: a second serializer
// that writes gumbo's document tree by the same rules (the reference for our streaming
// normalizer on pages gumbo parses without errors), and a reader of our output that tells
// whether it is well formed.

#include "broker/page_text.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace ombra::page_text_check {

using namespace Qt::Literals::StringLiterals;

inline bool isOneOf(QStringView name, std::initializer_list<QStringView> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

inline bool isVoidElement(QStringView name)
{
    return isOneOf(name, {u"AREA", u"BASE", u"BASEFONT", u"BGSOUND", u"BR", u"COL", u"EMBED",
                          u"FRAME", u"HR", u"IMG", u"INPUT", u"ISINDEX", u"KEYGEN", u"LINK",
                          u"META", u"PARAM", u"SOURCE", u"TRACK", u"WBR"});
}

inline bool isRawTextElement(QStringView name)
{
    return isOneOf(name,
                   {u"SCRIPT", u"STYLE", u"XMP", u"IFRAME", u"NOEMBED", u"NOFRAMES", u"PLAINTEXT"});
}

inline bool keepsWhiteSpace(QStringView name)
{
    return isOneOf(name, {u"PRE", u"LISTING", u"TEXTAREA"});
}

inline bool isHtmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// ----- Reference serializer over gumbo's tree ------------------------------------------------

inline QString escapeText(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == u'&')
            out += u"&amp;"_s;
        else if (c == u'<')
            out += u"&lt;"_s;
        else if (c == u'>')
            out += u"&gt;"_s;
        else if (c == u'\u00A0')
            out += u"&nbsp;"_s;
        else
            out += c;
    }
    return out;
}

inline QString collapseWhiteSpace(const QString& text)
{
    QString out;
    bool space = false;
    for (const QChar c : text) {
        if (isHtmlSpace(c)) {
            space = true;
            continue;
        }
        if (space)
            out += u' ';
        space = false;
        out += c;
    }
    if (space && !out.isEmpty())
        out += u' ';
    return out;
}

inline void writeReferenceAttribute(const QString& element, const GumboAttribute& attribute,
                                    QString& out)
{
    static const QHash<QString, QString> spellings{{u"nowrap"_s, u"noWrap"_s},
                                                   {u"colspan"_s, u"colSpan"_s},
                                                   {u"rowspan"_s, u"rowSpan"_s},
                                                   {u"valign"_s, u"vAlign"_s},
                                                   {u"bgcolor"_s, u"bgColor"_s},
                                                   {u"maxlength"_s, u"maxLength"_s},
                                                   {u"readonly"_s, u"readOnly"_s},
                                                   {u"tabindex"_s, u"tabIndex"_s},
                                                   {u"cellspacing"_s, u"cellSpacing"_s},
                                                   {u"cellpadding"_s, u"cellPadding"_s},
                                                   {u"accesskey"_s, u"accessKey"_s},
                                                   {u"usemap"_s, u"useMap"_s},
                                                   {u"ismap"_s, u"isMap"_s},
                                                   {u"noshade"_s, u"noShade"_s}};
    static const QSet<QString> booleans{u"checked"_s,  u"compact"_s, u"declare"_s,  u"defer"_s,
                                        u"disabled"_s, u"ismap"_s,   u"multiple"_s, u"nohref"_s,
                                        u"noresize"_s, u"noshade"_s, u"nowrap"_s,   u"readonly"_s,
                                        u"selected"_s};
    static const QSet<QString> colours{u"color"_s, u"bgcolor"_s, u"bordercolor"_s,
                                       u"bordercolordark"_s, u"bordercolorlight"_s};

    const QString name = QString::fromUtf8(attribute.name);
    QString value = QString::fromUtf8(attribute.value);
    out += u' ';
    out += spellings.value(name, name);
    if (booleans.contains(name))
        return;
    static const QRegularExpression hexColour(u"^#[0-9A-Fa-f]{6}$"_s);
    if (colours.contains(name) && hexColour.match(value).hasMatch())
        value = value.toLower();
    static const QRegularExpression needsQuotes(u"[ \t\n\r\f\"'<>=`]"_s);
    const bool quoted = value.isEmpty() || (element == u"A"_s && name == u"href"_s) ||
                        needsQuotes.match(value).hasMatch();
    value.replace(u'&', u"&amp;"_s);
    value.replace(u'"', u"&quot;"_s);
    out += u'=';
    out += quoted ? u'"' + value + u'"' : value;
}

inline QString tagName(GumboStringPiece tag)
{
    gumbo_tag_from_original_text(&tag);
    return QString::fromUtf8(tag.data, qsizetype(tag.length)).toUpper();
}

inline QString elementName(const GumboElement& element)
{
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return QString::fromUtf8(gumbo_normalized_tagname(element.tag)).toUpper();
    return tagName(element.original_tag);
}

// Whether a text's source holds a tag: outside raw text a '<' is markup, and a text runs on only
// past "</body>" and "</html>", which close nothing.
inline bool carriedPastATag(const GumboStringPiece& source)
{
    const QByteArrayView text(source.data, qsizetype(source.length));
    for (qsizetype lt = text.indexOf('<'); lt >= 0; lt = text.indexOf('<', lt + 1)) {
        const QByteArray tag =
            text.sliced(lt, std::min<qsizetype>(6, text.size() - lt)).toByteArray().toLower();
        if (tag != "</body" && tag != "</html")
            return true;
    }
    return false;
}

struct GumboBody {
    QString markup;
    unsigned errors = 0;
    // A tree gumbo builds against the HTML rules without counting an error: text moved out of a
    // table or past an end tag, an unknown element closed by the end tag of another.
    bool gumboFault = false;
};

inline unsigned sourceOffset(const GumboNode& node)
{
    return node.type == GUMBO_NODE_ELEMENT ? node.v.element.start_pos.offset
                                           : node.v.text.start_pos.offset;
}

inline void writeReferenceNode(const GumboNode& node, bool keepSpace, GumboBody& body);

// Children in order; neighbouring text nodes are one text, as in the document's tree.
inline void writeReferenceChildren(const GumboElement& element, const QString& name, bool keepSpace,
                                   GumboBody& body)
{
    QString& out = body.markup;
    const bool raw = isRawTextElement(name);
    QString text;
    const auto flushText = [&] {
        if (raw)
            out += text;
        else if (keepSpace)
            out += escapeText(text);
        else
            out += escapeText(collapseWhiteSpace(text));
        text.clear();
    };
    unsigned lastOffset = 0;
    for (unsigned i = 0; i < element.children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
        // gumbo marks fostered elements, but not text: that shows as a sibling out of source order.
        body.gumboFault |= (child->parse_flags & GUMBO_INSERTION_FOSTER_PARENTED) != 0 ||
                           sourceOffset(*child) < lastOffset;
        lastOffset = std::max(lastOffset, sourceOffset(*child));
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE ||
            child->type == GUMBO_NODE_CDATA) {
            if (!raw && name != u"TEXTAREA"_s && name != u"TITLE"_s)
                body.gumboFault |= carriedPastATag(child->v.text.original_text);
            text += QString::fromUtf8(child->v.text.text);
            continue;
        }
        flushText();
        writeReferenceNode(*child, keepSpace, body);
    }
    flushText();
}

inline void writeReferenceNode(const GumboNode& node, bool keepSpace, GumboBody& body)
{
    QString& out = body.markup;
    if (node.type == GUMBO_NODE_COMMENT) {
        out += u"<!--"_s + QString::fromUtf8(node.v.text.text) + u"-->"_s;
        return;
    }
    if (node.type != GUMBO_NODE_ELEMENT && node.type != GUMBO_NODE_TEMPLATE)
        return;
    const GumboElement& element = node.v.element;
    const QString name = elementName(element);
    // gumbo tells unknown elements apart by name only when they open.
    body.gumboFault |= element.tag == GUMBO_TAG_UNKNOWN && element.original_end_tag.length > 0 &&
                       tagName(element.original_end_tag) != name;
    out += u'<' + name;
    for (unsigned i = 0; i < element.attributes.length; ++i)
        writeReferenceAttribute(
            name, *static_cast<const GumboAttribute*>(element.attributes.data[i]), out);
    out += u'>';
    if (isVoidElement(name))
        return;
    writeReferenceChildren(element, name, keepSpace || keepsWhiteSpace(name), body);
    out += u"</"_s + name + u'>';
}

// gumbo's tree of `utf8`, its body serialized by our rules (empty for a frameset page).
inline GumboBody gumboBodyMarkup(const QByteArray& utf8)
{
    const auto destroy = [](GumboOutput* output) {
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    };
    const std::unique_ptr<GumboOutput, decltype(destroy)> output(
        gumbo_parse_with_options(&kGumboDefaultOptions, utf8.constData(), size_t(utf8.size())),
        destroy);
    GumboBody body;
    body.errors = output->errors.length;
    const GumboElement& html = output->root->v.element;
    for (unsigned i = 0; i < html.children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(html.children.data[i]);
        if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_BODY)
            writeReferenceChildren(child->v.element, u"BODY"_s, false, body);
    }
    return body;
}

// Whether gumbo's tree (`parsed`) is the reference for `utf8`: no parse errors, none of the
// elements the old engine did not know (SVG, MathML, TEMPLATE), and every named character
// reference one that HTML 4 and HTML 5 read alike (gumbo knows the larger HTML 5 set).
inline bool gumboIsReference(const QByteArray& utf8, const GumboBody& parsed)
{
    if (parsed.errors != 0 || parsed.gumboFault)
        return false;
    const QByteArray lower = utf8.toLower();
    if (lower.contains("<svg") || lower.contains("<math") || lower.contains("<template"))
        return false;
    for (qsizetype amp = utf8.indexOf('&'); amp >= 0; amp = utf8.indexOf('&', amp + 1)) {
        qsizetype end = amp + 1;
        while (end < utf8.size() && end - amp <= 32 && std::isalnum(uchar(utf8[end])))
            ++end;
        if (end == amp + 1)
            continue;
        if (end < utf8.size() && utf8[end] == ';')
            ++end;
        const QByteArray probe = "<!DOCTYPE html>" + utf8.mid(amp, end - amp);
        if (bodyMarkup(QString::fromUtf8(probe)) != gumboBodyMarkup(probe).markup)
            return false;
    }
    return true;
}

// ----- Well-formedness of our output ---------------------------------------------------------

// Reads `markup` as the normalizer writes it: every start tag of a non-void element has its end
// tag and tags nest; text carries only the four escapes, and outside PRE, LISTING, TEXTAREA and
// raw text holds no white space but single spaces and is never white space alone. On failure
// `problem` says what and where.
inline bool isWellFormedMarkup(QStringView markup, QString* problem = nullptr)
{
    QList<QStringView> open;
    int keepSpace = 0;
    qsizetype i = 0;
    const auto fail = [&](const QString& what) {
        if (problem)
            *problem = what + u" at "_s + QString::number(i) + u": "_s +
                       markup.sliced(i, std::min<qsizetype>(60, markup.size() - i)).toString();
        return false;
    };
    const auto readName = [&](qsizetype from) {
        qsizetype end = from;
        while (end < markup.size() && markup[end] != u' ' && markup[end] != u'>')
            ++end;
        return end;
    };
    const auto pushElement = [&](QStringView name) {
        open.push_back(name);
        keepSpace += keepsWhiteSpace(name);
    };

    qsizetype textStart = 0;
    const auto checkText = [&](qsizetype end) {
        const QStringView text = markup.sliced(textStart, end - textStart);
        if (text.isEmpty() || keepSpace > 0)
            return true;
        if (std::all_of(text.begin(), text.end(), isHtmlSpace))
            return fail(u"white space alone"_s);
        for (qsizetype k = 0; k < text.size(); ++k) {
            if (isHtmlSpace(text[k]) && (text[k] != u' ' || (k > 0 && text[k - 1] == u' ')))
                return fail(u"white space not collapsed"_s);
        }
        return true;
    };

    while (i < markup.size()) {
        const QChar c = markup[i];
        if (c == u'&') {
            const QStringView rest = markup.sliced(i);
            if (!rest.startsWith(u"&amp;") && !rest.startsWith(u"&lt;") &&
                !rest.startsWith(u"&gt;") && !rest.startsWith(u"&nbsp;"))
                return fail(u"bare '&' in text"_s);
            ++i;
            continue;
        }
        if (c == u'>')
            return fail(u"bare '>' in text"_s);
        if (c != u'<') {
            ++i;
            continue;
        }
        if (!checkText(i))
            return false;
        if (markup.sliced(i).startsWith(u"<!--")) {
            const qsizetype end = markup.indexOf(u"-->", i + 4);
            if (end < 0)
                return fail(u"unterminated comment"_s);
            i = textStart = end + 3;
            continue;
        }
        if (i + 1 < markup.size() && markup[i + 1] == u'/') {
            const qsizetype end = readName(i + 2);
            const QStringView name = markup.sliced(i + 2, end - i - 2);
            if (end == markup.size() || markup[end] != u'>' || open.isEmpty() ||
                open.back() != name)
                return fail(u"end tag does not close the open element"_s);
            keepSpace -= keepsWhiteSpace(name);
            open.pop_back();
            i = textStart = end + 1;
            continue;
        }
        const qsizetype nameEnd = readName(i + 1);
        const QStringView name = markup.sliced(i + 1, nameEnd - i - 1);
        if (name.isEmpty() ||
            std::any_of(name.begin(), name.end(), [](QChar c) { return c >= u'a' && c <= u'z'; }))
            return fail(u"tag name not in capitals"_s);
        qsizetype k = nameEnd;
        while (k < markup.size() && markup[k] == u' ') {
            ++k;
            const qsizetype attributeStart = k;
            while (k < markup.size() && markup[k] != u'=' && markup[k] != u' ' &&
                   markup[k] != u'>' && markup[k] != u'"')
                ++k;
            if (k == attributeStart)
                return fail(u"empty attribute name"_s);
            if (k < markup.size() && markup[k] == u'=') {
                ++k;
                if (k < markup.size() && markup[k] == u'"') {
                    const qsizetype close = markup.indexOf(u'"', k + 1);
                    if (close < 0)
                        return fail(u"unterminated attribute value"_s);
                    k = close + 1;
                } else {
                    const qsizetype valueStart = k;
                    while (k < markup.size() && !isHtmlSpace(markup[k]) && markup[k] != u'>' &&
                           !QStringView(u"\"'<=`").contains(markup[k]))
                        ++k;
                    if (k == valueStart)
                        return fail(u"empty unquoted value"_s);
                }
            }
        }
        if (k == markup.size() || markup[k] != u'>')
            return fail(u"malformed start tag"_s);
        i = textStart = k + 1;
        if (isVoidElement(name))
            continue;
        pushElement(name);
        if (!isRawTextElement(name))
            continue;
        // Raw text runs to its own end tag (PLAINTEXT to the last one: it takes the rest of the
        // page).
        const QString endTag = u"</"_s + name.toString() + u'>';
        const qsizetype end =
            name == u"PLAINTEXT" ? markup.lastIndexOf(endTag) : markup.indexOf(endTag, i);
        if (end < i)
            return fail(u"unterminated raw text"_s);
        i = textStart = end;
    }
    if (!checkText(i))
        return false;
    if (!open.isEmpty())
        return fail(u"unclosed element "_s + open.back().toString());
    return true;
}

} // namespace ombra::page_text_check
