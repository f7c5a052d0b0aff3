// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QtGlobal>

namespace ombra {

class AlarmRecords;
struct QuoteContext;

// A stock's alarm record: "on volume-switch volume high-switch high low-switch low name", the
// name being everything after the seventh space. A new record is "1 0 0 0 0 0 0 " and the name.

// Evaluates the stock's alarms against the quote just read (QuoteState's StockName, PriceText
// and VolumeDiffText). The high- and low-price alarms fire once: their switch is then turned off
// in the record. Sets AppState::AlarmFlag when one fired, and returns whether one did.
bool Check_警報(QuoteContext& context, AlarmRecords& records, qint32 code);

// Stores the stock's current name in its record, creating the record when there is none, and
// shows it as the code box's tool tip when the box holds that code.
void Save_銘柄名(QuoteContext& context, AlarmRecords& records, qint32 code);

} // namespace ombra
