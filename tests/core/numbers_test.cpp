// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/numbers.h"
#include "core/ombra_error.h"
#include "core/text_services.h"

#include <gtest/gtest.h>

using namespace ombra;
using namespace ombra::numbers;

TEST(Numbers, PlainValueReadsTheLeadingNumber)
{
    const struct {
        const char16_t* text;
        double value;
    } cases[] = {
        {u"200", 200}, {u"200.5", 200.5}, {u"12abc", 12},     {u"abc", 0}, {u"", 0},
        {u"1,234", 1}, {u"-1,234", -1},   {u"  -3.5x", -3.5}, {u"+7", 7},  {u"1.2.3", 1.2},
        {u".5", 0.5},  {u"-", 0},         {u"－", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(plainValue(QString::fromUtf16(c.text)), c.value)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(Numbers, FigureValueAllowsSeparatorsSignAndBlanks)
{
    const struct {
        const char16_t* text;
        double value;
    } cases[] = {
        {u"1,234", 1234}, {u" +1,234 ", 1234},
        {u"-50", -50},    {u"- 50", -50},
        {u"2.5", 2},      {u"3.5", 4},
        {u"－", 0},       {u"", 0},
        {u"12abc", 0},    {u"1,234,567", 1234567},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(figureValue(QString::fromUtf16(c.text)), c.value)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(Numbers, IntegerConversionRoundsHalvesToEvenAndChecksTheRange)
{
    EXPECT_EQ(toInt16(2.5), 2);
    EXPECT_EQ(toInt16(3.5), 4);
    EXPECT_EQ(toInt16(-2.5), -2);
    EXPECT_EQ(toInt16(32767.4), 32767);
    EXPECT_EQ(toInt16(-32768), -32768);
    EXPECT_THROW(toInt16(32767.5), OmbraError);
    EXPECT_THROW(toInt16(-32769), OmbraError);
    EXPECT_EQ(toInt32(2147483647), 2147483647);
    EXPECT_THROW(toInt32(2147483647.5), OmbraError);
    EXPECT_THROW(toInt32(1e300), OmbraError);
    try {
        toInt16(40000);
    } catch (const OmbraError& e) {
        EXPECT_EQ(e.state().number, Overflow);
    }
}

TEST(Numbers, FormatsRoundHalvesAwayFromZero)
{
    const struct {
        const char16_t* text;
        Pattern pattern;
        const char16_t* formatted;
    } cases[] = {
        {u"1234", Pattern::Grouped, u"1,234"},
        {u"1234567", Pattern::Grouped, u"1,234,567"},
        {u"-1234", Pattern::Grouped, u"-1,234"},
        {u"2.5", Pattern::Grouped, u"3"},
        {u"-2.5", Pattern::Grouped, u"-3"},
        {u"1,234", Pattern::Grouped, u"1,234"},
        {u"0", Pattern::Grouped, u"0"},
        {u"-0.4", Pattern::Grouped, u"0"},
        {u"－", Pattern::Grouped, u"－"},
        {u"abc", Pattern::Grouped, u"abc"},
        {u"", Pattern::Grouped, u""},
        {u"7", Pattern::ThreeDigits, u"007"},
        {u"1000", Pattern::ThreeDigits, u"1000"},
        {u"42", Pattern::SixDigits, u"000042"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format(QString::fromUtf16(c.text), c.pattern), QString::fromUtf16(c.formatted))
            << QString::fromUtf16(c.text).toStdString();
    EXPECT_EQ(format(999.5, Pattern::ThreeDigits), QStringLiteral("1000"));
}

TEST(TextServices, FormatFieldModes)
{
    const struct {
        const char16_t* mode;
        const char16_t* width;
        const char16_t* value;
        qint16 sign;
        const char16_t* result;
    } cases[] = {
        {u"Num", u"07", u"1234", 0, u"  1,234"},
        {u"Num", u"07", u"1234", -1, u" +1,234"},
        {u"Num", u"07", u"0", 0, u"     －"},
        {u"Num", u"07", u"0", -1, u"     －"},
        {u"Num", u"07", u"-50", -1, u"    -50"},
        {u"Num", u"07", u"abc", 0, u"     －"},
        {u"Num", u"1", u"0", 0, u"－"},
        {u"Num", u"3", u"1234567", 0, u"1,234,567"},
        {u"Num", u"07", u"1,234", 1, u"  1,234"},
        {u"Num", u"10", u"007", 0, u"         7"},
        {u"Num", u"9", u"-000", -1, u"       －"},
        {u"Num", u"07", u"+12,3", -1, u"   +123"},
        {u"Num", u"07", u"12,", 0, u"     12"},
        {u"Num", u"3", u"999999999999999", -1, u"+999,999,999,999,999"},
        {u"Num", u"3", u"-1000000000000000", 0, u"-1,000,000,000,000,000"},
        {u"Num", u"07", u"-", 0, u"     －"},
        // The "－" a figure without change reads, at any width.
        {u"Num", u"07", u"－", -1, u"     －"},
        {u"Num", u"1", u"－", 0, u"－"},
        {u"Num", u"0", u"－", -1, u"－"},
        {u"Num", u"07", u"－－", 0, u"     －"},
        {u"Num", u"07", u" 1 ", -1, u"     +1"},
        {u"Num", u"07", u"2.5", 0, u"      3"},
        {u"Num", u"07", u"12a", 0, u"    12a"},
        {u"Str", u"03", u"株", 0, u"株　　"},
        {u"Str", u"02", u"東証一部", 0, u"東証一部"},
        {u"Str", u"x", u"a", 0, u"a"},
        {u"num", u"07", u"1234", 0, u"1234"},
        {u"Other", u"07", u"1234", 0, u"1234"},
    };
    for (const auto& c : cases) {
        QString value = QString::fromUtf16(c.value);
        const QString result =
            Format_Field(QString::fromUtf16(c.mode), QString::fromUtf16(c.width), value, c.sign);
        EXPECT_EQ(result, QString::fromUtf16(c.result))
            << QString::fromUtf16(c.mode).toStdString() << " "
            << QString::fromUtf16(c.value).toStdString();
        EXPECT_EQ(value, result) << "the result is also left in the value";
    }
}

TEST(TextServices, FilterNumKeyPassesDigitsBackspaceAndTab)
{
    const struct {
        char16_t key;
        char16_t result;
    } cases[] = {{u'5', u'5'}, {u'0', u'0'}, {u'9', u'9'}, {8, 8},    {9, 9},    {u'a', 0},
                 {u'-', 0},    {u',', 0},    {13, 0},      {u'/', 0}, {u':', 0}, {u'５', 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Filter_NumKey(c.key), c.result) << int(c.key);
}
