// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QColor>
#include <QRect>
#include <QString>

// Window geometry is kept in twips, 15 to a pixel at normal screen resolution; colours as the
// decimal colour numbers of the settings file (blue in the high byte, red in the low one).
namespace ombra::twips {

constexpr int PerPixel = 15;

constexpr int toPixels(int twips)
{
    return twips / PerPixel;
}

constexpr int fromPixels(int pixels)
{
    return pixels * PerPixel;
}

inline QSize toPixels(QSize size)
{
    return {toPixels(size.width()), toPixels(size.height())};
}

inline QRect toPixels(QRect rect)
{
    return {toPixels(rect.x()), toPixels(rect.y()), toPixels(rect.width()),
            toPixels(rect.height())};
}

inline QColor colourFromNumber(const QString& number)
{
    const qint64 value = number.toLongLong();
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

} // namespace ombra::twips
