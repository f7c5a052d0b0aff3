// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Code page 932, the Japanese ANSI code page the settings file, the dump file and the broker's
// pages are written in.
namespace ombra {

// The first byte of a double-byte character.
constexpr bool isCodePage932LeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The text's bytes; a character the code page cannot hold (an emoji, 𠮷) is written as one "?".
QByteArray toCodePage932(QStringView text);
// The text's bytes, or nothing when the code page cannot hold one of its characters.
std::optional<QByteArray> toCodePage932Exactly(QStringView text);

// The bytes' text; every byte that is not part of a character of the code page reads as
// U+FFFD. hadInvalid, when given, tells whether there was one.
QString fromCodePage932(QByteArrayView bytes, bool* hadInvalid = nullptr);

} // namespace ombra
