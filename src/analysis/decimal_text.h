// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QString>

#include <cmath>

namespace ombra {

// A number in the shortest decimal form the old program wrote into texts: "1200", "-5", "0.5";
// fifteen significant digits at most.
inline QString decimalText(double value)
{
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

} // namespace ombra
