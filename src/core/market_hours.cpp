// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/market_hours.h"

#include <array>

namespace ombra {

namespace {

constexpr int JapanOffsetSeconds = 9 * 3600;

struct Session {
    QTime open;
    QTime close; // the first moment outside the session
};
const std::array<Session, 2> Sessions = {{
    {QTime(9, 0), QTime(11, 30)},
    {QTime(12, 30), QTime(15, 30)},
}};

// The day of the month of the month's nth Monday.
int nthMonday(int year, int month, int n)
{
    const int firstDay = QDate(year, month, 1).dayOfWeek(); // 1 Monday .. 7 Sunday
    return 1 + (8 - firstDay) % 7 + 7 * (n - 1);
}

// The standard formula for the equinox days, in millionths of a day so no rounding of
// floating point can move a day: floor(base + 0.242194 (year - 1980) - floor((year - 1980) / 4)).
int equinoxDay(int year, qint64 base1980, qint64 base2100)
{
    const qint64 years = year - 1980;
    const qint64 base = year < 2100 ? base1980 : base2100;
    return int((base + 242194 * years - 1000000 * (years / 4)) / 1000000);
}

int vernalEquinoxDay(int year)
{
    return equinoxDay(year, 20843100, 21851000);
}

int autumnalEquinoxDay(int year)
{
    return equinoxDay(year, 23248800, 24248800);
}

// A day the holiday law names: fixed dates, the "Happy Monday" days and the equinox days.
bool isNationalHoliday(QDate date)
{
    const int year = date.year();
    const int day = date.day();
    switch (date.month()) {
    case 1:
        return day == 1 || day == nthMonday(year, 1, 2); // 元日, 成人の日
    case 2:
        return day == 11 || day == 23; // 建国記念の日, 天皇誕生日
    case 3:
        return day == vernalEquinoxDay(year); // 春分の日
    case 4:
        return day == 29; // 昭和の日
    case 5:
        return day >= 3 && day <= 5; // 憲法記念日, みどりの日, こどもの日
    case 7:
        return day == nthMonday(year, 7, 3); // 海の日
    case 8:
        return day == 11; // 山の日
    case 9:
        return day == nthMonday(year, 9, 3) ||
               day == autumnalEquinoxDay(year); // 敬老の日, 秋分の日
    case 10:
        return day == nthMonday(year, 10, 2); // スポーツの日
    case 11:
        return day == 3 || day == 23; // 文化の日, 勤労感謝の日
    default:
        return false;
    }
}

// 振替休日: a national holiday on a Sunday moves to the next day that is not one itself.
bool isSubstituteHoliday(QDate date)
{
    if (isNationalHoliday(date))
        return false;
    for (QDate before = date.addDays(-1); isNationalHoliday(before); before = before.addDays(-1)) {
        if (before.dayOfWeek() == Qt::Sunday)
            return true;
    }
    return false;
}

// 国民の休日: a day that is not a national holiday itself, between two national holidays.
bool isCitizensHoliday(QDate date)
{
    return !isNationalHoliday(date) && isNationalHoliday(date.addDays(-1)) &&
           isNationalHoliday(date.addDays(1));
}

QDateTime japanTime(const QDateTime& moment)
{
    return moment.toOffsetFromUtc(JapanOffsetSeconds);
}

} // namespace

bool isJapanesePublicHoliday(QDate date)
{
    return isNationalHoliday(date) || isSubstituteHoliday(date) || isCitizensHoliday(date);
}

bool isExchangeHoliday(QDate date)
{
    const bool yearEnd =
        (date.month() == 12 && date.day() == 31) || (date.month() == 1 && date.day() <= 3);
    return date.dayOfWeek() >= Qt::Saturday || yearEnd || isJapanesePublicHoliday(date);
}

bool isMarketOpen(const QDateTime& now)
{
    const QDateTime japan = japanTime(now);
    if (isExchangeHoliday(japan.date()))
        return false;
    const QTime time = japan.time();
    return std::any_of(Sessions.begin(), Sessions.end(),
                       [&](const Session& s) { return time >= s.open && time < s.close; });
}

QDateTime nextMarketOpening(const QDateTime& now)
{
    if (isMarketOpen(now))
        return now.toUTC();
    const QDateTime japan = japanTime(now);
    // A week never passes without a trading day, so the search ends within days.
    for (QDate day = japan.date();; day = day.addDays(1)) {
        if (isExchangeHoliday(day))
            continue;
        for (const Session& session : Sessions) {
            const QDateTime opening(day, session.open, Qt::OffsetFromUTC, JapanOffsetSeconds);
            if (opening > japan)
                return opening.toUTC();
        }
    }
}

} // namespace ombra
