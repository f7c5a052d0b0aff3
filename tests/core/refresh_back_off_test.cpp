// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/refresh_back_off.h"

#include <gtest/gtest.h>

using namespace ombra;

TEST(RefreshBackOff, DoublesFromTheThirdFailureInARowUpToAMinute)
{
    const struct {
        int setInterval;
        int failures;
        int interval;
    } cases[] = {
        {10000, 0, 10000}, {10000, 1, 10000}, {10000, 2, 10000},  {10000, 3, 20000},
        {10000, 4, 40000}, {10000, 5, 60000}, {10000, 40, 60000}, {45000, 3, 60000},
        {90000, 3, 90000}, // a set interval above a minute is never shortened
        {1000, 3, 2000},
    };
    for (const auto& c : cases) {
        RefreshBackOff backOff;
        for (int i = 0; i < c.failures; ++i)
            backOff.refreshFailed();
        EXPECT_EQ(backOff.interval(c.setInterval), c.interval)
            << c.setInterval << " after " << c.failures;
        EXPECT_EQ(backOff.isBackingOff(), c.failures >= 3);
        backOff.refreshSucceeded();
        EXPECT_EQ(backOff.interval(c.setInterval), c.setInterval) << "a good page restores it";
    }
}

TEST(RefreshBackOff, StatusSaysWhenTheNextTryComes)
{
    RefreshBackOff backOff;
    for (int i = 0; i < 4; ++i)
        backOff.refreshFailed();
    EXPECT_EQ(backOff.statusText(10000), QStringLiteral("応答なし: 再試行 40 秒後"));
}
