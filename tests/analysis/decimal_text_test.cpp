// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "analysis/decimal_text.h"

#include <gtest/gtest.h>

using namespace ombra;

TEST(DecimalText, TheShortestFormWithTheOldUpperCaseExponent)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1200, "1200"},
        {-5, "-5"},
        {0.5, "0.5"},
        {1e20, "1E+20"},
        {99999999999999999999.0, "1E+20"},
        {-2.5e16, "-2.5E+16"},
        {1.5e-7, "1.5E-07"},
        {123456789012345, "123456789012345"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decimalText(c.value), QString::fromLatin1(c.text)) << c.text;
}
