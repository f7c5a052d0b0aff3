// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/code_page_932.h"

#include <gtest/gtest.h>

using namespace ombra;
using namespace Qt::Literals::StringLiterals;

TEST(CodePage932, ACharacterItLacksIsWrittenAsOneQuestionMark)
{
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {u"株価①～"_s, QByteArray::fromHex("8a9489bf87408160")},
        {u"𠮷"_s, "?"},
        {u"a😀b"_s, "a?b"},
        {u"株😀😀式"_s, QByteArray::fromHex("8a94") + "??" + QByteArray::fromHex("8e ae")},
        {u"é"_s, "?"},
        {u"x"_s + QChar(0xD800) + u"y"_s + QChar(0xDC00), "x?y?"}, // lone surrogates
        {u"\x1a\x1c\x7f株"_s, QByteArray("\x1a\x1c\x7f") + QByteArray::fromHex("8a94")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toCodePage932(c.text).toHex(' '), c.bytes.toHex(' ')) << qPrintable(c.text);
    }
}

TEST(CodePage932, BytesThatAreNoCharacterReadAsReplacementCharacters)
{
    const QString r(QChar::ReplacementCharacter);
    const struct {
        QByteArray hex;
        QString text;
        bool invalid;
    } cases[] = {
        {"8a9489bf", u"株価"_s, false},
        {"41b1", u"Aｱ"_s, false},
        {"1a1c7f", u"\x1a\x1c\x7f"_s, false}, // ASCII stays ASCII, control bytes too
        {"80", r, true},
        {"41a042", u"A"_s + r + u"B"_s, true},
        {"fdfeff", r + r + r, true},
        {"8540", r, true},                        // a well-formed pair that names nothing
        {"817f41", r + u"\x7f"_s + u"A"_s, true}, // a lead byte without its second byte
        {"4185", u"A"_s + r, true},               // cut at the end
    };
    for (const auto& c : cases) {
        bool invalid = !c.invalid;
        EXPECT_EQ(fromCodePage932(QByteArray::fromHex(c.hex), &invalid), c.text) << c.hex.data();
        EXPECT_EQ(invalid, c.invalid) << c.hex.data();
    }
}
