// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/app_state.h"
#include "core/settings.h"
#include "core/settings_file.h"
#include "profile_test_util.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ombra;
using namespace ombra::test;
using enum SettingKey;

namespace {

// MarketHours and BackOff, which the old program's settings files never held.
class SettingsNewerKeysTest : public ::testing::Test {
protected:
    SettingsNewerKeysTest() { QDir(m_dir.path()).mkpath(QStringLiteral("program")); }

    QString iniPath() const { return m_dir.filePath(QStringLiteral("program/ombra.ini")); }
    Settings read() const
    {
        Settings settings;
        AppState state;
        Read_IniFile(settings, state,
                     {m_dir.filePath(QStringLiteral("none.ini")),
                      m_dir.filePath(QStringLiteral("program")), QStringLiteral("ombra")});
        return settings;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(SettingsNewerKeysTest, AnOldFileStaysAsItWasWithTheDefaults)
{
    writeBytes(iniPath(), "[General]\r\nRefTime=5000\r\n");
    Save_IniFile(read()); // the old program's own keys, all written back
    const QByteArray old = readBytes(iniPath());

    const Settings settings = read();
    EXPECT_EQ(settings.number(MarketHours), 0);
    EXPECT_EQ(settings.number(BackOff), 1);
    Save_IniFile(settings);
    EXPECT_EQ(readBytes(iniPath()), old);
}

TEST_F(SettingsNewerKeysTest, ReadWhenTheFileHoldsThemAndWrittenOnceSet)
{
    writeBytes(iniPath(), "[General]\r\nMarketHours=1\r\nBackOff=0\r\n");
    Settings settings = read();
    EXPECT_EQ(settings.number(MarketHours), 1);
    EXPECT_EQ(settings.number(BackOff), 0);
    settings.setNumber(MarketHours, 0);
    Save_IniFile(settings);
    const QByteArray saved = readBytes(iniPath());
    EXPECT_TRUE(saved.contains("MarketHours=0\r\n"));
    EXPECT_TRUE(saved.contains("BackOff=0\r\n"));

    writeBytes(iniPath(), "[General]\r\n");
    settings = read();
    settings.setNumber(MarketHours, 1);
    Save_IniFile(settings);
    EXPECT_TRUE(readBytes(iniPath()).contains("MarketHours=1\r\n"));
    EXPECT_FALSE(readBytes(iniPath()).contains("BackOff"));
}
