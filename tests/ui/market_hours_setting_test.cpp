// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "settings_dialog_fixture.h"

#include <QCheckBox>
#include <QPushButton>

using namespace ombra;

TEST_F(SettingsDialogTest, MarketHoursBoxIsWrittenOnlyOnceTheUserChangesIt)
{
    start(QStringLiteral("[General]\r\nRefTime=10000\r\n"));
    open();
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
