// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/text_services.h"

#include "core/numbers.h"

#include <QSysInfo>

namespace ombra {

namespace {
constexpr QChar IdeographicSpace = u'\u3000';
constexpr QChar FullwidthMinus = u'\uFF0D';
} // namespace

char16_t Filter_NumKey(char16_t key)
{
    const bool passes = key == 8 || key == 9 || (key >= u'0' && key <= u'9');
    return passes ? key : 0;
}

QString Format_Field(QStringView mode, QStringView width, QString& value, qint16 sign)
{
    // Lengths are counted in UTF-16 units, which is what the columns were laid out in.
    const double wanted = numbers::plainValue(width);
    const qsizetype columns = wanted > 0 ? static_cast<qsizetype>(qMin(wanted, 1.0e6)) : 0;
    if (mode == u"Str") {
        if (value.size() < columns)
            value.append(QString(columns - value.size(), IdeographicSpace));
    } else if (mode == u"Num") {
        value = numbers::format(value, numbers::Pattern::Grouped);
        // The leading number of a grouped figure stops at its first comma: 1,234 reads as 1.
        if (numbers::plainValue(value) == 0)
            value = QString(FullwidthMinus);
        if (sign == -1 && numbers::plainValue(value) > 0)
            value.prepend(u'+');
        if (value.size() < columns)
            value.prepend(QString(columns - value.size(), u' '));
        // "－" is drawn two columns wide, so a zero is one character shorter than the width.
        if (value.contains(FullwidthMinus) && columns >= 2)
            value.remove(0, 1);
    }
    return value;
}

QString Get_ComputerName()
{
    return computerNameOf(QSysInfo::machineHostName());
}

QString computerNameOf(QStringView hostName)
{
    const qsizetype zero = hostName.indexOf(QChar(0));
    return (zero < 0 ? hostName : hostName.first(zero)).toString();
}

} // namespace ombra
