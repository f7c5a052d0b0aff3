// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
//
// The real program on a virtual desktop against the demo broker, worked only through its
// windows with the platform's keys and clicks, checked by its settings file and by the requests
// the broker saw.
#include "program_on_desktop.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace e2e {
namespace {

using DesktopTest = ProgramOnDesktop;

// Every key a first run saves, with the defaults the window put in place of missing ones; the
// broker keys are kept as the user wrote them.
void expectFirstRunSettings(const SettingsMap& saved)
{
    const QList<std::pair<QString, QString>> expected{
        {QStringLiteral("General/Transparency"), QStringLiteral("255")},
        {QStringLiteral("General/Stock"), QString()},
        {QStringLiteral("General/StockSort"), QStringLiteral("0")},
        {QStringLiteral("General/TF1_Font"), QStringLiteral("ＭＳ ゴシック")},
        {QStringLiteral("General/TF1_Color"), QStringLiteral("12632256")},
        {QStringLiteral("General/TF1_Size"), QStringLiteral("10")},
        {QStringLiteral("General/TF2_Font"), QStringLiteral("ＭＳ Ｐゴシック")},
        {QStringLiteral("General/TF2_Color"), QStringLiteral("0")},
        {QStringLiteral("General/TF2_Size"), QStringLiteral("10")},
        {QStringLiteral("General/AutoRef"), QStringLiteral("0")},
        {QStringLiteral("General/WinPos"), QStringLiteral("0")},
        {QStringLiteral("General/RefTime"), QStringLiteral("10000")},
        {QStringLiteral("General/Title"), QStringLiteral("無題")},
        {QStringLiteral("General/Editファイル"), QString()},
        {QStringLiteral("General/ListList"), QString()},
        {QStringLiteral("General/List1"), QString()},
        {QStringLiteral("General/List2"), QString()},
        {QStringLiteral("General/List3"), QString()},
        {QStringLiteral("General/ListStockName"), QStringLiteral("0")},
    };
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key.toStdString());
        ASSERT_TRUE(saved.contains(key));
        EXPECT_EQ(saved.value(key), value);
    }
    // The window opened at the default place, 3000 3000 twips, 6000 x 5000 outside; the inner
    // size is kept in whole pixels of 15 twips.
    const QStringList position = saved.value(QStringLiteral("General/Position")).split(u' ');
    ASSERT_EQ(position.size(), 4);
    EXPECT_EQ(position[0], QStringLiteral("3000"));
    EXPECT_EQ(position[1], QStringLiteral("3000"));
    EXPECT_NEAR(position[2].toInt(), 6000, 14);
    EXPECT_NEAR(position[3].toInt(), 5000, 14);
    EXPECT_EQ(saved.size(), expected.size() + 3) << "the keys above, Position and the broker's";
}

TEST_F(DesktopTest, FirstRunSavesEverySettingAndASecondRunKeepsThemUnchanged)
{
    startProgram();
    ASSERT_FALSE(main.isEmpty()) << "no main window titled 無題\n"
                                 << program.output().toStdString();
    EXPECT_EQ(mainText(), QStringLiteral("about:blank\n"));
    ASSERT_TRUE(closeWithCloseBox()) << program.output().toStdString();
    const SettingsMap first = program.settings();
    expectFirstRunSettings(first);
    EXPECT_EQ(first.value(QStringLiteral("General/BrokerHost")), broker.address());
    EXPECT_EQ(first.value(QStringLiteral("General/BrokerCA")), QStringLiteral(OMBRA_BROKER_SIM_CA));
    EXPECT_TRUE(broker.requests().isEmpty()) << "nothing is asked of the broker before a login";

    // Nothing is lost or drifts from one run to the next: the window reopens where it was.
    const QByteArray firstBytes = program.settingsBytes();
    ASSERT_FALSE(startProgram().isEmpty());
    ASSERT_TRUE(closeWithCloseBox());
    EXPECT_EQ(program.settingsBytes(), firstBytes);
}

TEST_F(DesktopTest, AReadOnlySettingsFolderIsLeftAsItWasAndTheProgramStillEnds)
{
    const QByteArray before = program.settingsBytes();
    const QString folder = QFileInfo(program.settingsPath()).path();
    const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(program.settingsPath(), readOnly));
    ASSERT_TRUE(QFile::setPermissions(folder, readOnly | QFile::ExeOwner));
    startProgram();
    ASSERT_FALSE(main.isEmpty());
    const bool closed = closeWithCloseBox();
    QFile::setPermissions(folder, readOnly | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(closed);
    EXPECT_EQ(program.settingsBytes(), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Ombra.ini")});
}

} // namespace
} // namespace e2e
