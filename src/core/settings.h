// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QString>

#include <array>
#include <span>

namespace ombra {

// Every key of the settings file's sections General and User that is kept in memory, in the
// order Read_IniFile reads them.
enum class SettingKey : int {
    Debug,
    OutPutText,
    Position,
    Transparency,
    ID_1,
    ID_2,
    Pass,
    Stock,
    StockSort,
    TF1_Font,
    TF1_Color,
    TF1_Size,
    TF2_Font,
    TF2_Color,
    TF2_Size,
    AutoRef,
    WinPos,
    RefTime,
    Title,
    EditFile, // "Editファイル"
    ListList,
    List1,
    List2,
    List3,
    ListStockName,
    BrokerHost,
    BrokerCA,
    MarketHours,
    BackOff,
};

enum class SettingType { Text, Int16, Int32 };

struct SettingSpec final {
    SettingKey key;
    const char16_t* section;
    const char16_t* name;
    SettingType type;
    bool saved; // written back by Save_IniFile
    // Keys the old program did not know: read only when the file holds them, written back only
    // once their value was changed, so an old settings file stays as it was.
    bool onlyWhenSet = false;
    qint32 absentNumber = 0; // the value while the file does not hold the key
};

// The one table of keys: section, name, type and whether Save_IniFile writes it, in read order.
std::span<const SettingSpec> settingTable();
const SettingSpec& settingSpec(SettingKey key);

// The in-memory working copy of the settings, and the settings file's path once it is fixed.
class Settings final {
public:
    Settings();

    QString text(SettingKey key) const;
    void setText(SettingKey key, const QString& value);

    qint32 number(SettingKey key) const;
    void setNumber(SettingKey key, qint32 value);

    // The key's value as the settings file holds it: texts as they are, numbers as plain decimals.
    QString fileText(SettingKey key) const;
    // Whether the key's value ever changed from the one it started with (a key that is written
    // only when set: applying the settings dialog unchanged does not set it).
    bool isSet(SettingKey key) const { return m_set[static_cast<std::size_t>(key)]; }

    const QString& iniPath() const { return m_iniPath; }
    void setIniPath(const QString& path) { m_iniPath = path; }

private:
    static constexpr std::size_t KeyCount = static_cast<std::size_t>(SettingKey::BackOff) + 1;
    std::array<QString, KeyCount> m_texts;
    std::array<qint32, KeyCount> m_numbers{};
    std::array<bool, KeyCount> m_set{};
    QString m_iniPath;
};

} // namespace ombra
