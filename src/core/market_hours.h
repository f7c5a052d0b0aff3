// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QDate>
#include <QDateTime>

namespace ombra {

// The Tokyo exchange's trading hours, in Japan time (UTC+9 all year) whatever the computer's
// time zone: sessions 9:00 to 11:30 and 12:30 to 15:30 (each end itself outside), on every day
// that is not a Saturday, a Sunday, a Japanese public holiday or December 31 to January 3.

// A public holiday under the holiday law as it has stood since 2022: the national holidays,
// substitute holidays and the days sandwiched between two national holidays. Computed by the
// law's rules, the equinox days by the standard formula (good for 1980 to 2150).
bool isJapanesePublicHoliday(QDate date);

// A day (in Japan) on which the exchange does not trade.
bool isExchangeHoliday(QDate date);

// Whether a session is in progress at the given moment (in any time zone; read in Japan time).
bool isMarketOpen(const QDateTime& now);

// The moment itself (in UTC) while a session is in progress, else the start of the next session.
QDateTime nextMarketOpening(const QDateTime& now);

} // namespace ombra
