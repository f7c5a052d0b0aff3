// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "core/ombra_error.h"

#include <QString>

namespace ombra {

struct QuoteContext;

// How the builder recognised the page, by fixed cell positions.
enum class PageKind {
    NotAnalysed,  // the login sequence or the list retrieval was loading pages of its own
    Stock,        // a stock's quote page
    Board,        // a stock's bid/ask board
    List,         // a registered-list page
    Unrecognised, // none of these: auto refresh is switched off
};

// What a run made besides the shown text.
struct QuoteRun final {
    PageKind kind = PageKind::NotAnalysed;
    QString CellDump;  // the dump file's lines: three-digit cell index, TAB, text
    QString BoardText; // the board's rows
    ErrorState error;  // the builder's own trap, not its readers'
};

// Turns the completed page (AppState::LastPageHtml) into AppState::QuoteText: a stock's or its
// board's few lines with the changes since the previous refresh, or one line per stock of a
// registered list; runs the alarms and remembers the stock's name. With General/OutPutText 1
// the page's cells also go to "受信データ.txt" in the program's folder.
QuoteRun データ抽出(QuoteContext& context);

} // namespace ombra
