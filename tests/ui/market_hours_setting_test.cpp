// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "settings_dialog_fixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTabBar>

using namespace ombra;

TEST_F(SettingsDialogTest, MarketHoursBoxIsWrittenOnlyOnceTheUserChangesIt)
{
    start(QStringLiteral("[General]\r\nRefTime=10000\r\n"));
    open();
    dialog().TabStrip->setCurrentIndex(1);
    QCheckBox& box = *dialog().ck場中のみ更新;
    EXPECT_FALSE(box.isChecked());
    dialog().btn適用->click();
    EXPECT_TRUE(fileValue("General", "MarketHours").isEmpty());
    EXPECT_TRUE(fileValue("General", "BackOff").isEmpty());

    box.click();
    EXPECT_TRUE(dialog().btn適用->isEnabled());
    dialog().btn適用->click();
    EXPECT_EQ(settings().number(SettingKey::MarketHours), 1);
    EXPECT_EQ(fileValue("General", "MarketHours"), QStringLiteral("1"));
    EXPECT_TRUE(fileValue("General", "BackOff").isEmpty());

    dialog().hide();
    open();
    EXPECT_TRUE(dialog().ck場中のみ更新->isChecked());
}

TEST_F(SettingsDialogTest, BackOffBoxStartsOnAndIsWrittenOnlyOnceTheUserChangesIt)
{
    start(QStringLiteral("[General]\r\nRefTime=10000\r\n"));
    open();
    dialog().TabStrip->setCurrentIndex(1);
    QCheckBox& box = *dialog().ck失敗時延長;
    EXPECT_TRUE(box.isChecked());
    EXPECT_FALSE(dialog().btn適用->isEnabled());
    dialog().btn適用->click();
    EXPECT_TRUE(fileValue("General", "BackOff").isEmpty());

    box.click();
    EXPECT_TRUE(dialog().btn適用->isEnabled());
    dialog().btn適用->click();
    EXPECT_EQ(settings().number(SettingKey::BackOff), 0);
    EXPECT_EQ(fileValue("General", "BackOff"), QStringLiteral("0"));
    EXPECT_TRUE(fileValue("General", "MarketHours").isEmpty());

    dialog().hide();
    open();
    EXPECT_FALSE(dialog().ck失敗時延長->isChecked());
    dialog().ck失敗時延長->click();
    dialog().btn適用->click();
    EXPECT_EQ(fileValue("General", "BackOff"), QStringLiteral("1"));
}
