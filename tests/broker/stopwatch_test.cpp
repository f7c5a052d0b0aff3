// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/transport.h"
#include "broker/web_browser.h"
#include "core/app_state.h"
#include "core/settings.h"
#include "test_clock.h"

#include <gtest/gtest.h>

using namespace ombra;

TEST(Stopwatch, GivesTheSecondsFieldOfTheTimeSinceItsStart)
{
    const struct {
        QTime start; // invalid: never started
        QTime read;
        qint32 seconds;
    } cases[] = {
        {{}, {0, 1, 30}, 30},                  // measured from midnight
        {{10, 0, 0}, {10, 1, 30}, 30},         // 90 seconds
        {{10, 0, 0}, {10, 1, 15}, 15},         // 75 seconds
        {{10, 0, 0, 900}, {10, 0, 1, 100}, 1}, // whole seconds, as the old clock counted
        {{10, 0, 0}, {10, 0, 0, 999}, 0},
        {{23, 59, 59}, {0, 0, 1}, 2}, // over midnight
    };
    for (const auto& c : cases) {
        WebBrowser browser;
        Settings settings;
        AppState state;
        TestClock clock;
        Transport transport(browser, settings, state, clock, [] {});
        if (c.start.isValid()) {
            clock.setTimeOfDay(c.start);
            EXPECT_EQ(transport.Stopwatch(u"Reset"), 0);
        }
        clock.setTimeOfDay(c.read);
        EXPECT_EQ(transport.Stopwatch(u"Read"), c.seconds) << qPrintable(c.read.toString());
        EXPECT_EQ(transport.Stopwatch(u"reset"), c.seconds) << "only \"Reset\" starts it";
    }
}
