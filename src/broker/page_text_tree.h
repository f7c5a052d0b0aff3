// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "broker/page_text_names.h"
#include "broker/page_text_tokenizer.h"
#include "broker/page_text_writer.h"

#include <QString>
#include <QStringView>

#include <array>

namespace ombra::page_text {

// The tree rules: takes the page's tokens in order, keeps only the stack of open elements and
// has the writer write the body as it goes.
class TreeBuilder final {
public:
    static constexpr int kMaxDepth = 256;

    explicit TreeBuilder(QStringView html);
    QString run();

private:
    enum class Phase { BeforeBody, InBody, AfterBody, Frameset };
    enum class Scope { Default, Button, ListItem, Table };
    enum class Outcome { NotHandled, Done, Reprocess };

    struct OpenElement {
        Tag tag;
        unsigned flags;
        qsizetype nameAt; // where its name was written, for the end tag
        qsizetype nameLength;
    };

    // Nesting is cut at kMaxDepth, so the open elements fit in a fixed array: a plain one, as
    // it is indexed on every tag and its size already bounds every index.
    class OpenElements final {
    public:
        std::size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        const OpenElement& back() const { return m_elements[m_size - 1]; }
        const OpenElement& operator[](std::size_t index) const { return m_elements[index]; }
        void push_back(const OpenElement& open) { m_elements[m_size++] = open; }
        void pop_back() { --m_size; }

    private:
        OpenElement m_elements[kMaxDepth];
        std::size_t m_size = 0;
    };

    bool straightTableTag();
    bool straightStartTag(const Token& token);
    void startTag(const Token& token);
    bool headStartTag(const Token& token);
    Outcome selectStartTag(const Token& token, int select);
    Outcome tableStartTag(const Token& token, int context);
    void bodyStartTag(const Token& token);
    void endTag(const Token& token);
    void headEndTag(const Token& token);
    Outcome selectEndTag(const Token& token, int select);
    void bodyEndTag(const Token& token);
    void closeElement(const Token& token);
    void text(const char16_t* from, const char16_t* to, bool plain = false);
    void comment(const char16_t* from, const char16_t* to);
    void doctype(const char16_t* from, const char16_t* to);
    void enterBody();
    void finish();

    // Open elements. The nearest open SELECT or table element sets the mode: while there is
    // one, table and select tags follow their own rules.
    static bool setsMode(const OpenElement& open)
    {
        return open.tag == Tag::Select || (open.flags & TableContext);
    }
    int findInScope(Tag tag, Scope scope) const;
    int findHeadingInScope() const;
    Tag currentTag() const { return m_stack.empty() ? Tag::Html : m_stack.back().tag; }
    bool insert(const Token& token);
    bool insertImplied(Tag tag);
    qsizetype writeStartTag(const Token& token, std::string_view spelling = {});
    void push(Tag tag, qsizetype nameAt, qsizetype nameLength);
    void pop();
    void popThrough(int index);
    void popAbove(int index);
    void closeParagraph();
    bool matches(const OpenElement& open, const Token& token) const;

    Tokenizer m_tokenizer;
    MarkupWriter m_writer;

    OpenElements m_stack; // the body's open elements; BODY itself is not on it
    std::array<int, std::size_t(Tag::Count)> m_openCount{};
    int m_modeElement = -1; // the nearest open SELECT or table element
    int m_preformattedCount = 0;

    Phase m_phase = Phase::BeforeBody;
    bool m_rawKept = false; // the raw content being read belongs to the body
    bool m_afterHead = false;
    bool m_inHeadNoscript = false;
    bool m_firstToken = true;
    bool m_quirks = true;
    bool m_formOpen = false;
};

} // namespace ombra::page_text
