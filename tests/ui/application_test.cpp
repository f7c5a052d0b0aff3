// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/profile_file.h"
#include "ui/login/dlog_user.h"
#include "ui/main/browser_area.h"
#include "ui/main/form1.h"
#include "ui/mini/form2.h"
#include "ui/ombra_application.h"
#include "ui/settings/dlog_config.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace ombra;
using enum SettingKey;

namespace {

class ApplicationTest : public ::testing::Test {
protected:
    ProgramLocation location() const
    {
        return {m_dir.filePath(QStringLiteral("no-such/Ombra.ini")), m_dir.path(),
                QStringLiteral("ombra")};
    }
    QString iniPath() const { return m_dir.filePath(QStringLiteral("ombra.ini")); }
    QString general(const char* key) const
    {
        return Read_IniString(iniPath(), QStringLiteral("General"), QString::fromLatin1(key));
    }
    void writeIni(const QByteArray& bytes) const
    {
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ApplicationTest, StartsWithDefaultsAndCreatesItsSettingsFileOnClose)
{
    OmbraApplication app(location());
    app.start();
    ASSERT_TRUE(app.form1());
    EXPECT_TRUE(app.form1()->isVisible());
    EXPECT_FALSE(app.form2()->isVisible());
    EXPECT_FALSE(app.dlogConfig()->isVisible());
    EXPECT_FALSE(app.dlogUser()->isVisible());
    EXPECT_TRUE(app.state().LoginState);
    EXPECT_EQ(app.form1()->windowTitle(), QStringLiteral("無題"));
    EXPECT_EQ(app.form1()->Timer1.interval(), 10000);
    EXPECT_EQ(app.settings().number(Transparency), 255);
    EXPECT_EQ(app.state().ComputerName, QSysInfo::machineHostName());
    EXPECT_EQ(app.browser().ReadyState(), WebBrowser::ReadyStateComplete) << "about:blank";
    EXPECT_FALSE(app.form1()->WebBrowser1->pageView()) << "no page engine for monitoring";

    app.form1()->close();
    EXPECT_FALSE(app.form1()) << "the main window's reference is cleared";
    EXPECT_FALSE(app.form2());
    EXPECT_FALSE(app.dlogConfig());
    EXPECT_FALSE(app.dlogUser());

    QFile file(iniPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(
        bytes.startsWith("[General]\r\nPosition=3000 3000 6000 4995\r\nTransparency=255\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), 21) << "the section and the 20 General keys";
    QStringDecoder decoder("windows-31j");
    const QString text = decoder(bytes);
    EXPECT_FALSE(decoder.hasError());
    EXPECT_TRUE(text.contains(QStringLiteral("TF1_Font=ＭＳ ゴシック\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Title=無題\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("RefTime=10000\r\n")));
}

TEST_F(ApplicationTest, ShutdownRecordsPlaceAndCodes)
{
    writeIni("[General]\r\nPosition=1500 1200 4020 3000\r\nStock=1234 5678 9984\r\nAutoRef=1\r\n");
    {
        OmbraApplication app(location());
        app.start();
        EXPECT_EQ(app.form1()->StockCB->count(), 3);
        EXPECT_TRUE(app.form1()->ck自動更新->isChecked());
        app.form1()->move(200, 100);
        app.form1()->close();
    }
    EXPECT_EQ(general("Position"), QStringLiteral("3000 1500 4020 3000"));
    EXPECT_EQ(general("Stock"), QStringLiteral("1234 5678 9984"));
    EXPECT_EQ(general("AutoRef"), QStringLiteral("1"));

    {
        OmbraApplication app(location());
        app.start();
        app.form1()->StockCB->clear();
        app.form1()->showMinimized();
        app.form1()->move(0, 0);
        app.form1()->close();
    }
    EXPECT_EQ(general("Position"), QStringLiteral("3000 1500 4020 3000"))
        << "minimised keeps Position";
    EXPECT_EQ(general("Stock"), QString());
}

TEST_F(ApplicationTest, ABrokenPositionEndsTheSetUpButNotTheStartUp)
{
    writeIni("[General]\r\nPosition=1 2\r\nTitle=\x83\x81\x83\x82\r\n"); // メモ in code page 932
    OmbraApplication app(location());
    app.start();
    EXPECT_TRUE(app.form1()->isVisible());
    EXPECT_EQ(app.form1()->windowTitle(), QStringLiteral("Form1")) << "set-up stopped at the place";
    app.form1()->close();
    EXPECT_EQ(general("Title"), QStringLiteral("メモ"));
}
