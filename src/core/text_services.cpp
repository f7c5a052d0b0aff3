// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/text_services.h"

#include "core/numbers.h"

#include <QSysInfo>

#include <algorithm>
#include <iterator>
#include <optional>

namespace ombra {

namespace {

constexpr QChar IdeographicSpace = u'\u3000';
constexpr QChar FullwidthMinus = u'\uFF0D';

struct WholeNumber final {
    bool negative = false;
    char16_t digits[15]; // without leading zeros
    qsizetype count = 0;
};

// The digits of a whole number as a page or a list writes it ("1234", "-1,128", "+25"), fifteen
// at most, so that the number is exact as a double; nothing for any other text. The "－" that
// stands for no change reads as a zero, as the general rules format it.
std::optional<WholeNumber> readWholeNumber(QStringView text)
{
    WholeNumber number;
    if (text.size() == 1 && text.front() == FullwidthMinus)
        return number;
    qsizetype at = 0;
    number.negative = !text.isEmpty() && text.front() == u'-';
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+'))
        ++at;
    if (at >= text.size() || text[at] < u'0' || text[at] > u'9')
        return std::nullopt;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (c == u',')
            continue;
        if (c < u'0' || c > u'9')
            return std::nullopt;
        if (c == u'0' && number.count == 0)
            continue; // a leading zero
        if (number.count == qsizetype(std::size(number.digits)))
            return std::nullopt;
        number.digits[number.count++] = c;
    }
    return number;
}

// The usual figure formatted in place as the general rules below would: grouped, "+" before a
// positive value when signed, "－" for zero, padded with blanks to the width. Returns false,
// leaving the value alone, for any other text.
bool formatWholeNumber(QString& value, qsizetype columns, bool signed_)
{
    const std::optional<WholeNumber> number = readWholeNumber(value);
    if (!number)
        return false;
    const bool negative = number->negative;
    const char16_t* const digits = number->digits;
    const qsizetype count = number->count;

    if (count == 0) {
        // "－" is drawn two columns wide, so a zero is one character shorter than the width.
        const qsizetype size = columns >= 2 ? columns - 1 : 1;
        value.resize(size);
        std::fill(value.begin(), value.end() - 1, u' ');
        value.back() = FullwidthMinus;
        return true;
    }
    const qsizetype figure = (negative || signed_ ? 1 : 0) + count + (count - 1) / 3;
    value.resize(std::max(figure, columns));
    QChar* out = value.end();
    for (qsizetype i = count - 1, written = 0; i >= 0; --i, ++written) {
        if (written > 0 && written % 3 == 0)
            *--out = u',';
        *--out = digits[i];
    }
    if (negative || signed_)
        *--out = negative ? u'-' : u'+';
    std::fill(value.begin(), out, u' ');
    return true;
}

} // namespace

char16_t Filter_NumKey(char16_t key)
{
    const bool passes = key == 8 || key == 9 || (key >= u'0' && key <= u'9');
    return passes ? key : 0;
}

void padTextField(QString& value, qsizetype columns)
{
    if (value.size() < columns)
        value.resize(columns, IdeographicSpace);
}

void formatNumberField(QString& value, qsizetype columns, bool withSign)
{
    if (formatWholeNumber(value, columns, withSign))
        return;
    value = numbers::format(value, numbers::Pattern::Grouped);
    // The leading number of a grouped figure stops at its first comma: 1,234 reads as 1.
    if (numbers::plainValue(value) == 0)
        value = QString(FullwidthMinus);
    if (withSign && numbers::plainValue(value) > 0)
        value.prepend(u'+');
    if (value.size() < columns)
        value.prepend(QString(columns - value.size(), u' '));
    // "－" is drawn two columns wide, so a zero is one character shorter than the width.
    if (value.contains(FullwidthMinus) && columns >= 2)
        value.remove(0, 1);
}

QString Format_Field(QStringView mode, QStringView width, QString& value, qint16 sign)
{
    // Lengths are counted in UTF-16 units, which is what the columns were laid out in.
    const double wanted = numbers::plainValue(width);
    const qsizetype columns = wanted > 0 ? static_cast<qsizetype>(qMin(wanted, 1.0e6)) : 0;
    if (mode == u"Str")
        padTextField(value, columns);
    else if (mode == u"Num")
        formatNumberField(value, columns, sign == -1);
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
