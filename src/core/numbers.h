// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QString>
#include <QStringView>

// The number readings and formats the whole program shares.
namespace ombra::numbers {

// The decimal number at the start of a text (blanks, an optional sign, digits and one
// decimal point), 0 when there is none: "12abc" is 12, "1,234" is 1, "-3.5x" is -3.5.
double plainValue(QStringView text);

// A shown figure: thousands separators, blanks and a sign allowed, rounded half to even
// to a whole number; 0 for a text that is not a number, such as "－".
double figureValue(QStringView text);

// Conversion to the 16- and 32-bit integers, rounding halves to the even neighbour;
// a result outside the range throws OmbraError::overflow (so 32767.5 is out of range).
qint16 toInt16(double value);
qint32 toInt32(double value);

// The old formatting's patterns. Halves round away from zero (2.5 gives "3"); a text that
// is not a number is returned unchanged.
enum class Pattern {
    Grouped,     // "#,##0"
    ThreeDigits, // "000"
    SixDigits,   // "000000"
};
QString format(QStringView text, Pattern pattern);
QString format(double value, Pattern pattern);

} // namespace ombra::numbers
