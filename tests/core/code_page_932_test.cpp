// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/code_page_932.h"

#include <QList>
#include <QStringDecoder>

#include <gtest/gtest.h>

using namespace ombra;
using namespace Qt::Literals::StringLiterals;

TEST(CodePage932, ACharacterItLacksIsWrittenAsOneQuestionMark)
{
    // exact: whether the code page holds every character, so that the bytes read back as the
    // text (a form field must not be sent as another one).
    const struct {
        QString text;
        QByteArray bytes;
        bool exact;
    } cases[] = {
        {u"株価①～"_s, QByteArray::fromHex("8a9489bf87408160"), true},
        {u"𠮷"_s, "?", false},
        {u"a😀b"_s, "a?b", false},
        {u"a?b"_s, "a?b", true},
        {u"株😀😀式"_s, QByteArray::fromHex("8a94") + "??" + QByteArray::fromHex("8e ae"), false},
        {u"é"_s, "?", false},
        {u"x"_s + QChar(0xD800) + u"y"_s + QChar(0xDC00), "x?y?", false}, // lone surrogates
        {u"\x1a\x1c\x7f株"_s, QByteArray("\x1a\x1c\x7f") + QByteArray::fromHex("8a94"), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toCodePage932(c.text).toHex(' '), c.bytes.toHex(' ')) << qPrintable(c.text);
        const std::optional<QByteArray> exact = toCodePage932Exactly(c.text);
        EXPECT_EQ(exact.has_value(), c.exact) << qPrintable(c.text);
        if (exact) {
            EXPECT_EQ(exact->toHex(' '), c.bytes.toHex(' ')) << qPrintable(c.text);
        }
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
    // Alone, as a settings value is read, and at the end of a page-long text, read another way.
    const QByteArray page(4096, 'x');
    for (const auto& c : cases) {
        for (const QByteArray& before : {QByteArray(), page}) {
            bool invalid = !c.invalid;
            EXPECT_EQ(fromCodePage932(before + QByteArray::fromHex(c.hex), &invalid),
                      QString::fromLatin1(before) + c.text)
                << c.hex.data() << " after " << before.size();
            EXPECT_EQ(invalid, c.invalid) << c.hex.data() << " after " << before.size();
        }
    }
}

// Every character of the code page, alone and in one long run, reads as the system's converter
// reads it.
TEST(CodePage932, ReadsEveryCharacterAsTheSystemsConverterDoes)
{
    QStringDecoder decoder("windows-31j", QStringConverter::Flag::Stateless);
    QList<QByteArray> characters;
    for (int c = 0x20; c <= 0xDF; ++c) {
        if (c < 0x7F || c >= 0xA1)
            characters << QByteArray(1, char(c));
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isCodePage932LeadByte(static_cast<unsigned char>(lead)))
            continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F)
                continue;
            QByteArray pair(2, char(lead));
            pair[1] = char(trail);
            characters << pair;
        }
    }
    QByteArray all;
    QString expected;
    for (const QByteArray& character : characters) {
        const QString reference = decoder.decode(character);
        ASSERT_EQ(fromCodePage932(character), reference) << character.toHex().constData();
        all += character;
        expected += reference;
    }
    EXPECT_EQ(fromCodePage932(all), expected);
}

// ASCII runs of every length before and after the other characters, so that each of them falls
// at every place of an eight-byte group, the last ones cut short at the end; in short texts and
// after a page-long one, read another way.
TEST(CodePage932, AsciiRunsOfAnyLengthReadAroundTheOtherCharacters)
{
    const QString r(QChar::ReplacementCharacter);
    const QByteArray page(4096, 'x');
    for (int length = 0; length <= 17; ++length) {
        const QByteArray run(length, 'a');
        const QString text = QString::fromLatin1(run);
        const struct {
            QByteArray bytes;
            QString read;
            bool invalid;
        } cases[] = {
            {run + QByteArray::fromHex("8a94") + run, text + u"株"_s + text, false},
            {run + QByteArray::fromHex("b1") + run + "\x1a", text + u"ｱ"_s + text + u"\x1a"_s,
             false},
            {run + QByteArray::fromHex("80") + run, text + r + text, true},
            {run + QByteArray::fromHex("8a"), text + r, true},
        };
        for (const auto& c : cases) {
            for (const QByteArray& before : {QByteArray(), page}) {
                bool invalid = !c.invalid;
                EXPECT_EQ(fromCodePage932(before + c.bytes, &invalid),
                          QString::fromLatin1(before) + c.read)
                    << c.bytes.toHex().constData() << " after " << before.size();
                EXPECT_EQ(invalid, c.invalid)
                    << c.bytes.toHex().constData() << " after " << before.size();
            }
        }
    }
}
