// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/market_hours.h"

#include <QSet>
#include <gtest/gtest.h>

#include <ctime>

using namespace ombra;

namespace {

// The public holidays of the Cabinet Office's calendar; 2028 to 2030 with the equinox days the
// national observatory forecasts (it proclaims them a year ahead).
const char* const OfficialHolidays[] = {
    // 2025
    "2025-01-01",
    "2025-01-13",
    "2025-02-11",
    "2025-02-23",
    "2025-02-24",
    "2025-03-20",
    "2025-04-29",
    "2025-05-03",
    "2025-05-04",
    "2025-05-05",
    "2025-05-06",
    "2025-07-21",
    "2025-08-11",
    "2025-09-15",
    "2025-09-23",
    "2025-10-13",
    "2025-11-03",
    "2025-11-23",
    "2025-11-24",
    // 2026: September 22 lies between 敬老の日 and 秋分の日
    "2026-01-01",
    "2026-01-12",
    "2026-02-11",
    "2026-02-23",
    "2026-03-20",
    "2026-04-29",
    "2026-05-03",
    "2026-05-04",
    "2026-05-05",
    "2026-05-06",
    "2026-07-20",
    "2026-08-11",
    "2026-09-21",
    "2026-09-22",
    "2026-09-23",
    "2026-10-12",
    "2026-11-03",
    "2026-11-23",
    // 2027
    "2027-01-01",
    "2027-01-11",
    "2027-02-11",
    "2027-02-23",
    "2027-03-21",
    "2027-03-22",
    "2027-04-29",
    "2027-05-03",
    "2027-05-04",
    "2027-05-05",
    "2027-07-19",
    "2027-08-11",
    "2027-09-20",
    "2027-09-23",
    "2027-10-11",
    "2027-11-03",
    "2027-11-23",
    // 2028
    "2028-01-01",
    "2028-01-10",
    "2028-02-11",
    "2028-02-23",
    "2028-03-20",
    "2028-04-29",
    "2028-05-03",
    "2028-05-04",
    "2028-05-05",
    "2028-07-17",
    "2028-08-11",
    "2028-09-18",
    "2028-09-22",
    "2028-10-09",
    "2028-11-03",
    "2028-11-23",
    // 2029
    "2029-01-01",
    "2029-01-08",
    "2029-02-11",
    "2029-02-12",
    "2029-02-23",
    "2029-03-20",
    "2029-04-29",
    "2029-04-30",
    "2029-05-03",
    "2029-05-04",
    "2029-05-05",
    "2029-07-16",
    "2029-08-11",
    "2029-09-17",
    "2029-09-23",
    "2029-09-24",
    "2029-10-08",
    "2029-11-03",
    "2029-11-23",
    // 2030
    "2030-01-01",
    "2030-01-14",
    "2030-02-11",
    "2030-02-23",
    "2030-03-20",
    "2030-04-29",
    "2030-05-03",
    "2030-05-04",
    "2030-05-05",
    "2030-05-06",
    "2030-07-15",
    "2030-08-11",
    "2030-08-12",
    "2030-09-16",
    "2030-09-23",
    "2030-10-14",
    "2030-11-03",
    "2030-11-04",
    "2030-11-23",
};

QDate date(const char* text)
{
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// A moment given as Japan time, held in UTC.
QDateTime japan(const char* text)
{
    QDateTime moment = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    moment.setOffsetFromUtc(9 * 3600);
    return moment.toUTC();
}

// The computer's own time zone set elsewhere for the test's length.
class ForeignTimeZone final {
public:
    explicit ForeignTimeZone(const char* zone)
        : m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ForeignTimeZone()
    {
        if (m_previous.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_previous);
        tzset();
    }

private:
    QByteArray m_previous;
};

const char* const ForeignZones[] = {"America/New_York", "Europe/London", "Pacific/Kiritimati"};

} // namespace

TEST(MarketHours, PublicHolidaysOf2025To2030AreTheOfficialOnes)
{
    QSet<QDate> official;
    for (const char* day : OfficialHolidays)
        official.insert(date(day));
    for (QDate day(2025, 1, 1); day.year() <= 2030; day = day.addDays(1))
        EXPECT_EQ(isJapanesePublicHoliday(day), official.contains(day))
            << day.toString(Qt::ISODate).toStdString();
}

TEST(MarketHours, SessionsInJapanTimeWhateverTheComputersZone)
{
    const struct {
        const char* japanTime;
        bool open;
    } cases[] = {
        {"2026-01-05T08:59:59", false}, // the first trading day of the year
        {"2026-01-05T09:00:00", true},  {"2026-01-05T11:29:59", true},
        {"2026-01-05T11:30:00", false}, {"2026-01-05T12:29:59", false},
        {"2026-01-05T12:30:00", true},  {"2026-01-05T15:29:59", true},
        {"2026-01-05T15:30:00", false}, {"2026-01-05T23:59:59", false},
        {"2026-01-09T10:00:00", true},  // Friday
        {"2026-01-10T10:00:00", false}, // Saturday
        {"2026-01-11T10:00:00", false}, // Sunday
        {"2026-01-12T10:00:00", false}, // 成人の日
        {"2025-11-24T10:00:00", false}, // substitute for 勤労感謝の日 on a Sunday
        {"2026-09-22T10:00:00", false}, // between 敬老の日 and 秋分の日
        {"2025-12-30T10:00:00", true},  {"2025-12-31T10:00:00", false},
        {"2029-01-02T10:00:00", false}, {"2029-01-03T14:00:00", false},
        {"2029-01-04T09:00:00", true},
    };
    for (const char* zone : ForeignZones) {
        const ForeignTimeZone foreign(zone);
        ASSERT_NE(QDateTime::currentDateTime().offsetFromUtc(), 9 * 3600) << zone;
        for (const auto& c : cases) {
            const QDateTime utc = japan(c.japanTime);
            EXPECT_EQ(isMarketOpen(utc), c.open) << zone << " " << c.japanTime;
            // The same moment handed over in the computer's own time.
            EXPECT_EQ(isMarketOpen(utc.toLocalTime()), c.open) << zone << " " << c.japanTime;
        }
    }
}

TEST(MarketHours, NextOpeningIsTheNextSessionStart)
{
    const ForeignTimeZone foreign("America/Los_Angeles");
    const struct {
        const char* japanTime;
        const char* opening;
    } cases[] = {
        {"2026-01-05T10:15:00", "2026-01-05T10:15:00"}, // in a session: now
        {"2026-01-05T08:00:00", "2026-01-05T09:00:00"},
        {"2026-01-05T11:30:00", "2026-01-05T12:30:00"},
        {"2026-01-05T15:30:00", "2026-01-06T09:00:00"},
        {"2026-01-09T16:00:00", "2026-01-13T09:00:00"}, // over the weekend and 成人の日
        {"2025-12-30T15:45:00", "2026-01-05T09:00:00"}, // over the new year
        {"2026-05-01T15:30:00", "2026-05-07T09:00:00"}, // over the Golden Week
    };
    for (const auto& c : cases) {
        const QDateTime opening = nextMarketOpening(japan(c.japanTime));
        EXPECT_EQ(opening, japan(c.opening)) << c.japanTime;
        EXPECT_EQ(opening.timeSpec(), Qt::UTC);
        EXPECT_TRUE(isMarketOpen(opening)) << c.japanTime;
    }
}
