// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "core/ombra_error.h"

#include <QString>
#include <QStringView>

#include <array>

namespace ombra {

struct QuoteContext;

// The page's text cells by match index, 0 to 999: views into one text (the shown cell list), so
// a page costs no allocation per cell. A page with more cells fills the first ones only; the
// others are empty.
class PageCells final {
public:
    static constexpr qsizetype Size = 1000;

    // Throws OmbraError (subscript out of range) outside 0 to Size - 1.
    QStringView operator[](qsizetype index) const;

    // The next cell is text's [begin, begin + length); the text is given once all are placed.
    // Throws like operator[] when all Size cells are placed.
    void append(qsizetype begin, qsizetype length)
    {
        if (m_count >= Size)
            throw OmbraError::subscriptOutOfRange();
        m_spans[static_cast<std::size_t>(m_count++)] = {begin, length};
    }
    void setText(const QString& text) { m_text = text; }

private:
    struct Span {
        qsizetype begin;
        qsizetype length;
    };

    QString m_text;
    qsizetype m_count = 0;
    std::array<Span, Size> m_spans; // the first m_count are placed
};

// The three readers of a completed page (AppState::LastPageHtml, the browser's serialization of
// the body). They run in this order, each under its own error trap; the second one rewrites the
// market selector in the page so that the third finds the selected market's name as text.

// The first board link of the page as the engine finds patterns::BoardLink in it, found without
// the engine; empty when there is none. A quote page asks for no other pattern that needs the
// engine's backtracking.
QStringView firstBoardLink(QStringView page);

// The board link into QuoteState::KehaiURL. Without one, the old link stays and the stock view
// disables the board button.
void Get_KehaiURL(QuoteContext& context);

// The board form's hidden values, and the bid/ask board as tab-separated rows into BoardText
// (untouched when the page has no board).
void Get_KehaiHTML(QuoteContext& context, QString& BoardText);

// Every text cell into PageCells by match index, the non-empty ones also into CellDump
// ("007<TAB>text" lines) and AppState::QuoteText; QuoteState::ListTotalIndex is the last cell
// reading "リスト合計".
void Get_MainHTML(QuoteContext& context, QString& CellDump, PageCells& PageCells);

} // namespace ombra
