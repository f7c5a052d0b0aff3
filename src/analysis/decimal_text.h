// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QString>

#include <cmath>
#include <iterator>

namespace ombra {

// Appends a number in the shortest decimal form the old program wrote into texts: "1200", "-5",
// "0.5", "1E+20"; fifteen significant digits at most. A whole number, the usual case, needs no
// text of its own. Text is a QString or a buffer of QChar with the same append.
template <typename Text> void appendDecimalText(Text& text, double value)
{
    if (value != std::trunc(value) || std::fabs(value) >= 1e15) {
        const QString written = QString::number(value, 'g', 15).replace(u'e', u'E');
        text.append(written.constData(), written.size());
        return;
    }
    auto whole = static_cast<qint64>(value);
    char16_t digits[20];
    char16_t* const end = std::end(digits);
    char16_t* first = end;
    const bool negative = whole < 0;
    do {
        *--first = static_cast<char16_t>(u'0' + (negative ? -(whole % 10) : whole % 10));
        whole /= 10;
    } while (whole != 0);
    if (negative)
        *--first = u'-';
    text.append(reinterpret_cast<const QChar*>(first), end - first);
}

inline QString decimalText(double value)
{
    QString text;
    appendDecimalText(text, value);
    return text;
}

} // namespace ombra
