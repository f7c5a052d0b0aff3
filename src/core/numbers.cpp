// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/numbers.h"

#include "core/ombra_error.h"

#include <cmath>
#include <limits>
#include <optional>

namespace ombra::numbers {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Parses "[blanks][sign]digits[.digits]" from the start; grouped allows commas between digits
// and requires the whole text (blanks aside) to be the number.
std::optional<double> parse(QStringView text, bool grouped)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
        if (grouped)
            while (i < n && isBlank(text[i]))
                ++i;
    }
    double value = 0;
    bool anyDigit = false;
    for (; i < n; ++i) {
        if (isDigit(text[i])) {
            value = value * 10 + (text[i].unicode() - u'0');
            anyDigit = true;
        } else if (!(grouped && anyDigit && text[i] == u',')) {
            break;
        }
    }
    if (i < n && text[i] == u'.') {
        double scale = 0.1;
        for (++i; i < n && isDigit(text[i]); ++i, scale /= 10) {
            value += (text[i].unicode() - u'0') * scale;
            anyDigit = true;
        }
    }
    if (grouped) {
        while (i < n && isBlank(text[i]))
            ++i;
        if (i != n || !anyDigit)
            return std::nullopt;
    }
    if (!anyDigit)
        return grouped ? std::nullopt : std::optional<double>(0.0);
    return negative ? -value : value;
}

template <typename Int> Int toInteger(double value)
{
    const double rounded = std::nearbyint(value); // the default rounding mode: halves to even
    if (!(rounded >= std::numeric_limits<Int>::min() && rounded <= std::numeric_limits<Int>::max()))
        throw OmbraError::overflow();
    return static_cast<Int>(rounded);
}

QString grouped(double whole)
{
    QString digits = QString::number(std::fabs(whole), 'f', 0);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return whole < 0 ? u'-' + digits : digits;
}

QString zeroPadded(double whole, int width)
{
    const QString digits = QString::number(std::fabs(whole), 'f', 0).rightJustified(width, u'0');
    return whole < 0 ? u'-' + digits : digits;
}

} // namespace

double plainValue(QStringView text)
{
    return *parse(text, false);
}

double figureValue(QStringView text)
{
    return std::nearbyint(parse(text, true).value_or(0.0));
}

qint16 toInt16(double value)
{
    return toInteger<qint16>(value);
}

qint32 toInt32(double value)
{
    return toInteger<qint32>(value);
}

QString format(double value, Pattern pattern)
{
    double whole = std::round(value); // the old formatting rounds halves away from zero
    if (whole == 0)
        whole = 0; // no "-0"
    switch (pattern) {
    case Pattern::Grouped:
        return grouped(whole);
    case Pattern::ThreeDigits:
        return zeroPadded(whole, 3);
    case Pattern::SixDigits:
        return zeroPadded(whole, 6);
    }
    return {};
}

QString format(QStringView text, Pattern pattern)
{
    const std::optional<double> value = parse(text, true);
    return value ? format(*value, pattern) : text.toString();
}

} // namespace ombra::numbers
