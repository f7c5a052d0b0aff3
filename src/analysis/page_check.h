// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QString>

namespace ombra {

struct QuoteContext;

// What every completed page runs: the page becomes LastPageHtml, the quote text builder reads
// it, and Text1 shows either the login's progress, a one-line status for a login, maintenance,
// no-data or time-out page, or the quote text. Nothing happens in the editor view but the
// page being kept.
void Check_Page(QuoteContext& context, const QString& bodyHtml);

} // namespace ombra
