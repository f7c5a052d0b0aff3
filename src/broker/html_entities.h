// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QStringView>

#include <span>
#include <string_view>

namespace ombra::html {

// One of HTML 4's named character references, the set the old browser engine knew.
struct NamedCharacter {
    std::string_view name;
    char16_t character;
};

std::span<const NamedCharacter> html4NamedCharacters();

// A character reference read from the text that follows an '&'.
struct CharacterReference {
    qsizetype length = 0; // characters consumed after the '&'; 0 when the '&' stands for itself
    char16_t units[2] = {};
    qsizetype unitCount = 0;

    QStringView text() const { return {units, unitCount}; }
};

// Decodes "&name;", "&#123;" or "&#x7b;" by the HTML parsing rules: a semicolon may be left out
// after the Latin-1 names, and inside an attribute value such an unterminated name followed by
// a letter, a digit or '=' is left as written (so "?a=1&copy=2" keeps its "&copy").
CharacterReference decodeCharacterReference(QStringView afterAmpersand, bool inAttribute);

} // namespace ombra::html
