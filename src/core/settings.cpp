// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/settings.h"

namespace ombra {

namespace {

using enum SettingKey;
using enum SettingType;

constexpr const char16_t* General = u"General";
constexpr const char16_t* User = u"User";

// In the order Read_IniFile reads them; Save_IniFile writes the saved ones in the same order.
constexpr std::array<SettingSpec, 29> Table{{
    {Debug, General, u"Debug", Int16, false},
    {OutPutText, General, u"OutPutText", Int16, false},
    {Position, General, u"Position", Text, true},
    {Transparency, General, u"Transparency", Int32, true},
    {ID_1, User, u"ID_1", Text, false},
    {ID_2, User, u"ID_2", Text, false},
    {Pass, User, u"Pass", Text, false},
    {Stock, General, u"Stock", Text, true},
    {StockSort, General, u"StockSort", Int16, true},
    {TF1_Font, General, u"TF1_Font", Text, true},
    {TF1_Color, General, u"TF1_Color", Text, true},
    {TF1_Size, General, u"TF1_Size", Int32, true},
    {TF2_Font, General, u"TF2_Font", Text, true},
    {TF2_Color, General, u"TF2_Color", Text, true},
    {TF2_Size, General, u"TF2_Size", Int32, true},
    {AutoRef, General, u"AutoRef", Int16, true},
    {WinPos, General, u"WinPos", Int16, true},
    {RefTime, General, u"RefTime", Int32, true},
    {Title, General, u"Title", Text, true},
    {EditFile, General, u"Editファイル", Text, true},
    {ListList, General, u"ListList", Text, true},
    {List1, General, u"List1", Text, true},
    {List2, General, u"List2", Text, true},
    {List3, General, u"List3", Text, true},
    {ListStockName, General, u"ListStockName", Int16, true},
    // The broker connection: set by editing the file, like Debug, never written back.
    {BrokerHost, General, u"BrokerHost", Text, false},
    {BrokerCA, General, u"BrokerCA", Text, false},
    // Auto refresh rests outside the exchange's sessions (off unless set) and backs off from a
    // failing broker (on unless set).
    {MarketHours, General, u"MarketHours", Int16, true, true, 0},
    {BackOff, General, u"BackOff", Int16, true, true, 1},
}};

constexpr bool tableInKeyOrder()
{
    for (std::size_t i = 0; i < Table.size(); ++i)
        if (static_cast<std::size_t>(Table[i].key) != i)
            return false;
    return true;
}
static_assert(tableInKeyOrder(), "the settings table lists every key once, in SettingKey order");

std::size_t indexOf(SettingKey key)
{
    return static_cast<std::size_t>(key);
}

} // namespace

std::span<const SettingSpec> settingTable()
{
    return Table;
}

const SettingSpec& settingSpec(SettingKey key)
{
    return Table[indexOf(key)];
}

Settings::Settings()
{
    for (const SettingSpec& entry : Table)
        m_numbers[indexOf(entry.key)] = entry.absentNumber;
}

QString Settings::text(SettingKey key) const
{
    return m_texts[indexOf(key)];
}

void Settings::setText(SettingKey key, const QString& value)
{
    m_set[indexOf(key)] = m_set[indexOf(key)] || value != m_texts[indexOf(key)];
    m_texts[indexOf(key)] = value;
}

qint32 Settings::number(SettingKey key) const
{
    return m_numbers[indexOf(key)];
}

void Settings::setNumber(SettingKey key, qint32 value)
{
    m_set[indexOf(key)] = m_set[indexOf(key)] || value != m_numbers[indexOf(key)];
    m_numbers[indexOf(key)] = value;
}

QString Settings::fileText(SettingKey key) const
{
    return settingSpec(key).type == Text ? text(key) : QString::number(number(key));
}

} // namespace ombra
