// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/text_services.h"

#include <gtest/gtest.h>

using namespace ombra;
using namespace Qt::Literals::StringLiterals;

TEST(ComputerName, TheHostNameWholeUpToAZeroAndAnEmptyOneStaysEmpty)
{
    const struct {
        QString host;
        QString name;
    } cases[] = {
        {u"trading-desk-workstation-07.example.org"_s,
         u"trading-desk-workstation-07.example.org"_s},
        {u"PC"_s, u"PC"_s},
        {QString(), QString()},
        {u"desk"_s + QChar(0) + u"rest"_s, u"desk"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(computerNameOf(c.host), c.name) << qPrintable(c.host);
    }
}
